#pragma once
// Fixed-width, blank-padded text fields as the records hold them. Text is UTF-8. A field's
// width counts characters of any script; a value longer than the field is cut after its last
// whole character that fits, never inside a character.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace rt {

// The most bytes one character takes in UTF-8.
inline constexpr std::size_t MaxCharacterBytes = 4;

inline bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Number of characters in `text` (its bytes that do not continue a character).
inline std::size_t characterCount(std::string_view text)
{
    std::size_t n = 0;
    for (char c : text)
        n += isContinuationByte(c) ? 0 : 1;
    return n;
}

// Number of bytes of `text` that fit in `bytes` bytes and `characters` characters without
// splitting a character.
inline std::size_t fittingBytes(std::string_view text, std::size_t bytes, std::size_t characters)
{
    std::size_t n = 0, seen = 0;
    for (; n < text.size(); ++n) {
        if (!isContinuationByte(text[n]) && seen++ == characters)
            break;
    }
    if (n > bytes) {
        n = bytes;
        while (n > 0 && isContinuationByte(text[n]))
            --n;
    }
    return n;
}

// Stores `text` into `field` (`bytes` bytes that hold at most `characters` characters): cut to
// fit, then padded with blanks.
inline void assignText(char* field, std::size_t bytes, std::size_t characters, std::string_view text)
{
    const std::size_t n = fittingBytes(text, bytes, characters);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, ' ', bytes - n);
}

// A field of `width` bytes (file names, buffers of the runtime's own).
inline void assignText(char* field, std::size_t width, std::string_view text)
{
    assignText(field, width, width, text);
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

// A text field of `Width` characters in a record: room for that many characters of any script
// in UTF-8, blank padded. Equal texts are equal bytes (one encoding, one padding), so records
// compare byte for byte.
template <std::size_t Width>
struct TextField {
    static constexpr std::size_t width = Width;
    static constexpr std::size_t bytes = Width * MaxCharacterBytes;
    char data[bytes];
};

template <std::size_t W>
inline void assignText(TextField<W>& field, std::string_view text)
{
    assignText(field.data, TextField<W>::bytes, W, text);
}

template <std::size_t W>
inline std::string clippedText(const TextField<W>& field)
{
    return clippedText(field.data, TextField<W>::bytes);
}

// Trailing blanks removed from any text.
inline std::string clip(std::string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
        --n;
    return std::string(text.substr(0, n));
}

// `text` cut or blank padded to exactly `width` characters.
inline std::string padded(std::string_view text, std::size_t width)
{
    const std::size_t n = fittingBytes(text, text.size(), width);
    return std::string(text.substr(0, n)) + std::string(width - characterCount(text.substr(0, n)), ' ');
}

} // namespace rt
