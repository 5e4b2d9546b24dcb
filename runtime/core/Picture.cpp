#include "Picture.h"

#include <algorithm>
#include <cctype>

#include "FixedText.h"

namespace rt {

namespace {
// A picture's count of positions; a longer run of digits than any field has stays at the most.
int positions(std::string_view& p)
{
    constexpr int most = 255;
    int n = 0;
    while (!p.empty() && std::isdigit(static_cast<unsigned char>(p.front()))) {
        n = std::min(n * 10 + (p.front() - '0'), most);
        p.remove_prefix(1);
    }
    return n;
}
} // namespace

Picture Picture::parse(std::string_view p)
{
    Picture pic;
    if (!p.empty() && p.front() == '@')
        p.remove_prefix(1);
    if (p.empty())
        return pic;
    const char k = static_cast<char>(std::tolower(static_cast<unsigned char>(p.front())));
    p.remove_prefix(1);
    const int width = positions(p);
    int places = 0;
    if (!p.empty() && p.front() == '.') {
        p.remove_prefix(1);
        places = positions(p);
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
        if (units > 99999999999999LL)
            break; // more digits than any picture holds
        units = units * 10 + (c - '0');
        if (point)
            ++places;
    }
    return Dec(negative ? -units : units, places);
}

} // namespace rt
