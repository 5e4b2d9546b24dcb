#pragma once
// "Pages to Print": the entry's syntax, its checks, and the ranges it names.
//
//   entry    := "All" (any case) | blank | range { "," range } [ "," ]
//   range    := number [ "-" [ number ] ]
//
// A range whose last page is missing or below its first prints its first page only. Only the
// digits, "," and "-" are allowed; a blank anywhere before the last character is an error.

#include <string_view>
#include <vector>

namespace preview {

struct PageRange {
    int first = 0;
    int last = 0; // never below first
};

// The ranges of an accepted entry; an empty list means every page.
using RangeList = std::vector<PageRange>;

enum class EntryVerdict { AllPages, Ranges, Invalid };

struct ReadEntry {
    EntryVerdict verdict = EntryVerdict::AllPages;
    RangeList ranges; // for EntryVerdict::Ranges, in the reverse order of the text
};

// Reads the entry (trailing blanks ignored) for a preview of `pageCount` pages.
ReadEntry readEntry(std::string_view entry, int pageCount);

// True when every character is a digit, a comma or a hyphen.
bool onlySelectionCharacters(std::string_view text);
// The ranges of `text`, one per comma-separated segment, the last segment first. Numbers are
// read at their full value (held to INT_MAX), so no number wraps round to a valid page.
RangeList parseRanges(std::string_view text);
// True when every page of every range lies in 1..pageCount.
bool rangesFit(const RangeList& ranges, int pageCount);

// The pages of 1..pageCount that no range names, from the last to the first (the order in
// which they can be removed from the page-image list without renumbering those still to come).
std::vector<int> pagesNotChosen(const RangeList& ranges, int pageCount);

} // namespace preview
