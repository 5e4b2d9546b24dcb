#pragma once
// The print preview: the pages of a finished report, one at a time, fitted, zoomed, paged
// through, and printed in whole or in part.

#include <cstdint>

#include "report/PageImage.h"

// Shows the pages of `list` (entry 1 is page 1) and answers 1 to print the pages the list then
// holds, or 2 to print nothing. Print with a page selection removes the other pages from the
// list and deletes their image files. `zoom` is the caller's zoom percentage; from 502 up it
// becomes the zoom of a click in the page. An empty list opens no window and answers 2.
std::int32_t PRINTPREVIEW(rt::PageImageList& list, std::int16_t zoom);
