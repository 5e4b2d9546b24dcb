/*
 * Turns numbers and texts into the fixed-width form a picture asks for, and reads typed numbers
 * back. Both formatting functions parse the picture string afresh on each call and return the
 * plain value when its kind does not suit them. Reading back takes no picture: the decimals come
 * from the typed text itself.
 */
#include "Picture.h"

#include <cctype>
#include <charconv>

#include "FixedText.h"

namespace rt {

namespace {
// Reads the digits at the front of `p` and drops them; no digits read as 0, and so does a run
// too long for an int (a picture that wide would be nonsense, not a reason to overflow).
int takeNumber(std::string_view& p)
{
    if (p.empty() || !std::isdigit(static_cast<unsigned char>(p.front())))
        return 0;
    int value = 0;
    // On overflow from_chars still moves its end past the whole run of digits, so the caller goes
    // on at the character after it.
    const auto [end, error] = std::from_chars(p.data(), p.data() + p.size(), value);
    p.remove_prefix(static_cast<std::size_t>(end - p.data()));
    return error == std::errc() ? value : 0;
}
} // namespace

Picture Picture::parse(std::string_view p)
{
    Picture pic;
    if (!p.empty() && p.front() == '@')
        p.remove_prefix(1);
    if (p.empty())
        return pic;
    // With "@N5.1" the kind is n, the width 5 and the places 1. An unknown letter leaves the kind
    // None, though width and places are still filled in.
    const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(p.front())));
    p.remove_prefix(1);
    const int width = takeNumber(p);
    int places = 0;
    if (!p.empty() && p.front() == '.') {
        p.remove_prefix(1);
        places = takeNumber(p);
    }
    if (k == 's')
        pic.kind = Kind::Text;
    else if (k == 'n')
        pic.kind = Kind::Number;
    pic.width = width;
    pic.places = places;
    return pic;
}

std::string format(Dec value, std::string_view picture)
{
    const Picture pic = Picture::parse(picture);
    if (pic.kind != Picture::Kind::Number)
        return value.text();
    // Rescaling comes before measuring because the point and decimals take up positions too: with
    // "N5.1", 100.0 just fits, while 1000.0 needs six and becomes "#####".
    std::string digits = value.rescaled(pic.places).text();
    if (pic.width <= 0)
        return digits;
    if (static_cast<int>(digits.size()) > pic.width)
        return std::string(pic.width, '#');
    return std::string(pic.width - digits.size(), ' ') + digits;
}

std::string formatText(std::string_view text, std::string_view picture)
{
    const Picture pic = Picture::parse(picture);
    if (pic.kind != Picture::Kind::Text || pic.width <= 0)
        return std::string(text);
    return padded(text, static_cast<std::size_t>(pic.width));
}

Dec deformat(std::string_view t)
{
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ')
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    std::int64_t units = 0;
    int places = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // Tested before the multiplication, so units stays below 10^15 and cannot overflow its 64
        // bits.
        if (units > 99999999999999LL)
            break; // more digits than any picture holds
        // Digits gather as one integer and places counts those after the point: "-12.50" ends as
        // 1250 with 2 places, negated last. A second point ends the number.
        units = units * 10 + (c - '0');
        if (point)
            ++places;
    }
    return Dec(negative ? -units : units, places);
}

} // namespace rt
