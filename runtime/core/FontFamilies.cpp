/*
 * Replaces three known font family names by their metric-compatible counterparts and returns any
 * other name unchanged.
 */
#include "FontFamilies.h"

#include <algorithm>
#include <cctype>

namespace rt {

namespace {
bool sameLetters(std::string_view a, std::string_view b)
{
    // With both ends given, std::equal also compares lengths, so "Arial Black" does not match
    // "Arial".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: tolower is undefined for negative char values.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}
} // namespace

std::string installedFamily(std::string_view name)
{
    static constexpr std::pair<std::string_view, std::string_view> replaced[] = {
        {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
    for (const auto& [designed, installed] : replaced)
        if (sameLetters(name, designed))
            return std::string(installed);
    return std::string(name);
}

} // namespace rt
