/*
 * Turns a list's format string into columns and formats cell text with a column's picture. The
 * reader walks the string once from left to right, with one position shared by its methods, and
 * the first fault ends the parse with an exception, so no partial list is returned.
 */
#include "ListFormat.h"

#include <algorithm>
#include <cctype>

#include "Definitions.h"
#include "FixedText.h"
#include "Picture.h"

namespace rt {

namespace {
class FormatReader {
public:
    // Keeps only a view, so the format text must outlive the reader.
    explicit FormatReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }

    // The parts are read in a fixed order. "100L(1)|~NAME~@s25@" gives width 100, left, indent 1,
    // a right line, header NAME and picture s25; the reader then stands on the next column's
    // width.
    ListColumn column()
    {
        ListColumn c;
        c.width = number("a column width");
        c.align = alignment();
        if (peek('(')) {
            ++pos_;
            c.indent = number("an indent");
            expect(')');
        }
        while (peek('|')) {
            c.rightLine = true;
            ++pos_;
        }
        if (peek('~'))
            c.header = delimited('~');
        c.picture = delimited('@');
        if (c.picture.empty())
            fail("an empty picture");
        return c;
    }

private:
    bool peek(char ch) const { return !atEnd() && text_[pos_] == ch; }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw DefinitionError("list format \"" + std::string(text_) + "\": " + what + " at position " +
                              std::to_string(pos_ + 1));
    }

    void expect(char ch)
    {
        if (!peek(ch))
            fail(std::string("'") + ch + "' expected");
        ++pos_;
    }

    int number(const char* what)
    {
        const std::size_t start = pos_;
        int value = 0;
        // Five digits at most keep the value well inside an int. A sixth is left unread: "123456L"
        // fails in alignment() at position 6.
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[pos_])) && pos_ - start < 5)
            value = value * 10 + (text_[pos_++] - '0');
        if (pos_ == start)
            fail(std::string(what) + " expected");
        return value;
    }

    Align alignment()
    {
        if (atEnd())
            fail("an alignment (L, R or C) expected");
        switch (std::toupper(static_cast<unsigned char>(text_[pos_++]))) {
        case 'L':
            return Align::Left;
        case 'R':
            return Align::Right;
        case 'C':
            return Align::Center;
        default:
            // Steps back so that the reported position is that of the wrong character, not the one
            // after it.
            --pos_;
            fail("an alignment (L, R or C) expected");
        }
    }

    std::string delimited(char mark)
    {
        expect(mark);
        // The mark has no escape, so a header cannot contain '~' nor a picture '@'.
        const std::size_t end = text_.find(mark, pos_);
        if (end == std::string_view::npos)
            fail(std::string("closing '") + mark + "' missing");
        std::string inner(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return inner;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};
} // namespace

std::vector<ListColumn> parseListFormat(std::string_view format)
{
    std::vector<ListColumn> columns;
    FormatReader reader(format);
    while (!reader.atEnd())
        columns.push_back(reader.column());
    return columns;
}

std::string showCell(const ListColumn& column, std::string_view cell)
{
    const Picture p = Picture::parse(column.picture);
    if (p.kind == Picture::Kind::Number) {
        const std::string shown = clip(format(deformat(cell), column.picture));
        // Drops the leading blanks a number picture pads with. For an all-blank result the search
        // gives npos, and min() turns that into the length, so substr() returns an empty string
        // instead of throwing.
        return shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));
    }
    return clip(formatText(cell, column.picture));
}

} // namespace rt
