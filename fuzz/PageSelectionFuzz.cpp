// "Pages to Print": the program's reading of the entry against an oracle that follows the
// written steps one by one (trim, "ALL", the character check, the segment-by-segment parse,
// the range check), on previews of 1 to 255 pages. Input: one byte for the page count, then
// up to 32 characters of entry. Any difference in what would print aborts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "preview/PageSelection.h"

namespace {

struct Expected {
    bool invalid = false;
    std::set<long long> pages; // empty: every page
};

// The number a text begins with (its leading digits); 0 when it begins with none. Held at a
// value above any page count, so a long run of digits stays "too big".
long long leadingNumber(const std::string& text)
{
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        n = std::min(n * 10 + (c - '0'), 1000000LL);
    }
    return n;
}

Expected oracle(std::string text, int pageCount)
{
    Expected e;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::string upper = text;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (upper == "ALL")
        return e;
    for (char c : text)
        if (std::string("0123456789,-").find(c) == std::string::npos) {
            e.invalid = true;
            return e;
        }
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t comma = text.find(',', i);
        const std::size_t c = comma == std::string::npos ? n - i : comma - i + 1;
        const std::string segment = text.substr(i, c);
        const long long first = leadingNumber(segment);
        long long last = first;
        const std::size_t hyphen = segment.find('-');
        if (hyphen != std::string::npos)
            last = leadingNumber(segment.substr(hyphen + 1));
        if (last < first)
            last = first;
        if (first == 0 || last == 0 || first > pageCount || last > pageCount) {
            e.invalid = true;
            e.pages.clear();
            return e;
        }
        for (long long p = first; p <= last; ++p)
            e.pages.insert(p);
        i += c;
    }
    return e;
}

std::set<long long> everyPage(int pageCount)
{
    std::set<long long> pages;
    for (int p = 1; p <= pageCount; ++p)
        pages.insert(p);
    return pages;
}

// What Print leaves to print: with no range every page, else what the ranges do not drop.
std::set<long long> printed(const preview::ReadEntry& entry, int pageCount)
{
    std::set<long long> pages = everyPage(pageCount);
    if (entry.verdict == preview::EntryVerdict::AllPages || entry.ranges.empty())
        return pages;
    for (int dropped : preview::pagesNotChosen(entry.ranges, pageCount))
        pages.erase(dropped);
    return pages;
}

[[noreturn]] void differ(const std::string& entry, int pageCount, const char* what)
{
    std::fprintf(stderr, "entry \"%s\" on %d pages: %s\n", entry.c_str(), pageCount, what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 33)
        return 0;
    const int pageCount = 1 + data[0] % 255;
    const std::string entry(reinterpret_cast<const char*>(data + 1), size - 1);
    if (entry.find('\0') != std::string::npos)
        return 0; // an entry cannot hold one
    const Expected expected = oracle(entry, pageCount);
    const preview::ReadEntry got = preview::readEntry(entry, pageCount);
    if ((got.verdict == preview::EntryVerdict::Invalid) != expected.invalid)
        differ(entry, pageCount, expected.invalid ? "accepted, but it is invalid" : "refused, but it is valid");
    if (expected.invalid)
        return 0;
    const std::set<long long> want = expected.pages.empty() ? everyPage(pageCount) : expected.pages;
    if (printed(got, pageCount) != want)
        differ(entry, pageCount, "prints other pages");
    return 0;
}
