#pragma once
// Fixed-width, blank-padded text fields as the records hold them. Text is UTF-8; a value
// longer than the field is cut at a character boundary, never inside a character.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace rt {

// Number of bytes of `text` that fit in `width` bytes without splitting a UTF-8 character.
inline std::size_t fittingBytes(std::string_view text, std::size_t width)
{
    if (text.size() <= width)
        return text.size();
    std::size_t n = width;
    // Step back over continuation bytes (10xxxxxx) so the cut lands on a lead byte.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Stores `text` into `field` (`width` bytes): cut to fit, then padded with blanks.
inline void assignText(char* field, std::size_t width, std::string_view text)
{
    const std::size_t n = fittingBytes(text, width);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', width - n);
}

template <std::size_t N>
inline void assignText(char (&field)[N], std::string_view text)
{
    assignText(field, N, text);
}

// The field's text with trailing blanks removed.
inline std::string clippedText(const char* field, std::size_t width)
{
    std::size_t n = width;
    while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0'))
        --n;
    return std::string(field, n);
}

template <std::size_t N>
inline std::string clippedText(const char (&field)[N])
{
    return clippedText(field, N);
}

// Trailing blanks removed from any text.
inline std::string clip(std::string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
        --n;
    return std::string(text.substr(0, n));
}

// `text` cut or blank padded to exactly `width` bytes.
inline std::string padded(std::string_view text, std::size_t width)
{
    std::string out(width, ' ');
    assignText(out.data(), width, text);
    return out;
}

} // namespace rt
