#pragma once
// The column format of a list control, as the definitions store it:
//
//     100L(1)|~NAME~@s25@100L(1)|~ADDR1~@s25@      80L(1)~Relation~@s20@
//
// Each column is: its width in dialog units, its alignment (L, R or C), an optional indent in
// dialog units in parentheses, optional modifiers ('|' draws a line at the column's right
// edge), an optional header between '~', and the picture of its cells between '@'.

#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace rt {

struct ListColumn {
    int width = 0;          // dialog units
    Align align = Align::Left;
    int indent = 0;         // dialog units from the aligned edge
    bool rightLine = false; // a vertical line at the right edge
    std::string header;     // empty: no header text
    std::string picture;    // "s25"
};

// Parses `format`; throws rt::DefinitionError naming the fault and its position.
std::vector<ListColumn> parseListFormat(std::string_view format);

// A cell's text as its column shows it: formatted with the column's picture, trailing blanks
// removed (alignment is the painter's business).
std::string showCell(const ListColumn& column, std::string_view cell);

} // namespace rt
