#pragma once
// The font families the definitions name are those of the desktop the program was designed
// on; the metric-compatible families installed here take their place, so texts keep their
// widths on screen and on paper.

#include <string>
#include <string_view>

namespace rt {

// "Arial" → "Liberation Sans", "Times New Roman" → "Liberation Serif", "Courier New" →
// "Liberation Mono" (in any letter case); any other name is its own family.
std::string installedFamily(std::string_view name);

} // namespace rt
