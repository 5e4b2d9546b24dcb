#pragma once
// Names may be written in any script, but the report and window fonts (Liberation) have Latin,
// Greek and Cyrillic letters only. Where they lack a glyph (Chinese, Japanese, Korean) the text
// is drawn with the Noto CJK family of the same style, which the package recommends, on screen
// and on paper alike; without it installed, Qt's own fallback chooses.

namespace rt {

// Sets up the fallbacks for the Liberation families and the application's default family.
// Needs the Qt GUI application; more calls change nothing.
void installFontFallbacks();

} // namespace rt
