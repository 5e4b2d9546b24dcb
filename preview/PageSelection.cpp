/*
 * Turns the typed page selection into ranges, and those into the pages to drop. readEntry checks
 * the characters before parsing, because the number reader just stops at a stray one, and checks
 * the page bounds afterwards. pagesNotChosen then inverts the ranges.
 */
#include "preview/PageSelection.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "core/FixedText.h"

namespace preview {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number `text` begins with (0 when it begins with no digit), held to INT_MAX.
int leadingNumber(std::string_view text)
{
    long long n = 0;
    for (char c : text) {
        if (!isDigit(c))
            break;
        // Capping at every digit keeps n * 10 within long long, however long the row of digits.
        n = std::min<long long>(n * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(n);
}

bool saysAll(std::string_view text)
{
    const std::string clipped = rt::clip(text);
    return clipped.size() == 3 && std::toupper(static_cast<unsigned char>(clipped[0])) == 'A' &&
           std::toupper(static_cast<unsigned char>(clipped[1])) == 'L' &&
           std::toupper(static_cast<unsigned char>(clipped[2])) == 'L';
}

// One segment: up to and including its comma, or the rest of the text.
PageRange readSegment(std::string_view segment)
{
    PageRange r;
    r.first = leadingNumber(segment);
    r.last = r.first;
    if (const auto hyphen = segment.find('-'); hyphen != std::string_view::npos)
        r.last = leadingNumber(segment.substr(hyphen + 1));
    // "5-" reads its last page as 0 and "7-3" as 3; both collapse to the first page.
    if (r.last < r.first)
        r.last = r.first;
    return r;
}
} // namespace

bool onlySelectionCharacters(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == ',' || c == '-'; });
}

RangeList parseRanges(std::string_view text)
{
    RangeList ranges;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto comma = text.find(',', i);
        // The length takes in the comma, so "1,3," splits into "1," and "3," with no empty segment
        // at the end.
        const std::size_t length = comma == std::string_view::npos ? text.size() - i : comma - i + 1;
        ranges.insert(ranges.begin(), readSegment(text.substr(i, length)));
        i += length;
    }
    return ranges;
}

bool rangesFit(const RangeList& ranges, int pageCount)
{
    return std::all_of(ranges.begin(), ranges.end(), [pageCount](const PageRange& r) {
        // A segment with no leading number starts at 0, so "1,,3" and "-4" fail here.
        return r.first >= 1 && r.last >= 1 && r.first <= pageCount && r.last <= pageCount;
    });
}

ReadEntry readEntry(std::string_view entry, int pageCount)
{
    if (saysAll(entry))
        return {EntryVerdict::AllPages, {}};
    const std::string text = rt::clip(entry);
    if (!onlySelectionCharacters(text))
        return {EntryVerdict::Invalid, {}};
    RangeList ranges = parseRanges(text);
    if (!rangesFit(ranges, pageCount))
        return {EntryVerdict::Invalid, {}};
    // Empty text passes both checks with no ranges, and so means every page.
    if (ranges.empty())
        return {EntryVerdict::AllPages, {}};
    return {EntryVerdict::Ranges, std::move(ranges)};
}

std::vector<int> pagesNotChosen(const RangeList& ranges, int pageCount)
{
    std::vector<bool> chosen(static_cast<std::size_t>(std::max(pageCount, 0)), false);
    // Clamping to 1..pageCount keeps the index valid for ranges that never went through rangesFit;
    // overlapping ranges just mark a page twice.
    for (const PageRange& r : ranges)
        for (int page = std::max(r.first, 1); page <= std::min(r.last, pageCount); ++page)
            chosen[static_cast<std::size_t>(page - 1)] = true;
    std::vector<int> dropped;
    // With 5 pages and the range 2-3 this yields 5, 4, 1.
    for (int page = pageCount; page >= 1; --page)
        if (!chosen[static_cast<std::size_t>(page - 1)])
            dropped.push_back(page);
    return dropped;
}

} // namespace preview
