#pragma once
// Texts typed into a field of a given width in characters, in scripts whose characters take
// one to four bytes of UTF-8, at one below, at and one above the width; and what the field
// keeps of each.

#include <cstddef>
#include <string>
#include <vector>

namespace testing_texts {

struct TextWidthCase {
    std::string name;  // "3-byte, above"
    std::string typed; // what the user types
    std::string kept;  // what the field stores and shows again
};

inline std::string repeated(const std::string& character, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += character;
    return out;
}

inline std::vector<TextWidthCase> textWidthCases(std::size_t width)
{
    struct Script {
        const char* name;
        const char* character;
    };
    const Script scripts[] = {{"ASCII", "a"},
                              {"2-byte", "\xC3\x85"},          // Å
                              {"3-byte", "\xE6\xBC\xA2"},      // 漢
                              {"4-byte", "\xF0\x9F\x98\x80"}}; // 😀, two UTF-16 units
    std::vector<TextWidthCase> cases;
    for (const Script& s : scripts) {
        const std::string c = s.character;
        cases.push_back({std::string(s.name) + ", below", repeated(c, width - 1), repeated(c, width - 1)});
        cases.push_back({std::string(s.name) + ", at", repeated(c, width), repeated(c, width)});
        cases.push_back({std::string(s.name) + ", above", repeated(c, width + 1), repeated(c, width)});
    }
    // Mixed widths: the cut falls after the last whole character that fits.
    const char* mixed[] = {"x", "\xC3\x85", "\xE6\xBC\xA2", "\xF0\x9F\x98\x80"};
    std::string typed, kept;
    for (std::size_t i = 0; i < width + 3; ++i) {
        typed += mixed[i % 4];
        if (i < width)
            kept += mixed[i % 4];
    }
    cases.push_back({"mixed, above", typed, kept});
    return cases;
}

} // namespace testing_texts
