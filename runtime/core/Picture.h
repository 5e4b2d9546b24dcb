#pragma once
// Display pictures as the definitions store them: "s25" text of 25 characters; "n3"/"N3" a
// whole number in three positions; "N5.1" a number in five positions with one decimal place,
// right-aligned with leading blanks (" 45.3", "100.0"). A number too wide for its picture
// shows as '#' in every position.

#include <string>
#include <string_view>

#include "Decimal.h"

namespace rt {

struct Picture {
    enum class Kind { Text, Number, None };
    Kind kind = Kind::None;
    int width = 0;  // positions
    int places = 0; // decimals of a number picture

    static Picture parse(std::string_view picture);
};

// Formats a number with a numeric picture (a text picture shows the plain number).
std::string format(Dec value, std::string_view picture);
// Formats a text with a text picture (cut or blank padded to the width).
std::string formatText(std::string_view text, std::string_view picture);
// Reads the number a user typed for a numeric picture: its leading sign and digits, "." and
// decimals; anything else ends it. Empty or non-numeric text gives 0.
Dec deformat(std::string_view text);

} // namespace rt
