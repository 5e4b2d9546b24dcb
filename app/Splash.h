#pragma once
// SPLASH, the logo window shown for five seconds when the frame opens.

#include "fields/zavod008.h"

// Shows the logo picture and closes itself at its first timer event.
void SPLASH();

namespace zavo {

inline constexpr char SplashModuleKey[] = "ZAVODEMO$zavod008";
inline constexpr char SplashStructure[] = "SPLASH$WINDOW";

// Field numbers of SPLASH$WINDOW's controls (made from its definition by the build).
namespace SplashWindow = fields::zavod008::SPLASH_WINDOW;

} // namespace zavo
