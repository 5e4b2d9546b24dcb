#pragma once
// SPLASH, the logo window shown for five seconds when the frame opens.

// Shows the logo picture and closes itself at its first timer event.
void SPLASH();

namespace zavo {

inline constexpr char SplashModuleKey[] = "ZAVODEMO$zavod008";
inline constexpr char SplashStructure[] = "SPLASH$WINDOW";

// Field numbers of SPLASH$WINDOW's controls.
namespace SplashWindow {
constexpr int IMAGE1 = 1;
}

} // namespace zavo
