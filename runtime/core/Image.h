#pragma once
// The image control's picture and its own ("natural") size.
//
// Page images are the report engine's files of one page each; their natural size is the page
// at 96 pixels per inch, in the dialog units of the window that shows them. The model does not
// read them itself: the layer that writes them installs a page measure at start-up.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

struct Control;

struct PictureSize {
    int w = 0; // dialog units
    int h = 0;
};

struct PageMils {
    int w = 0; // thousandths of an inch
    int h = 0;
};

// Reads the page size of the page image `file`; nullopt when it is none.
using PageMeasure = std::function<std::optional<PageMils>(const std::string& file)>;
// Installs the page measure for the run (before any procedure runs). Without one, no file
// has a natural size.
void setPageMeasure(PageMeasure measure);

// The natural size of the picture in `file` (trailing blanks ignored) for a window whose
// dialog unit is `duX` by `duY` pixels; 0 x 0 when the file cannot be read as a page image.
PictureSize pictureSize(std::string_view file, double duX, double duY);

// Gives an image control its picture: the file name without trailing blanks, its natural
// size, and, while the control still has the default size, that size as its own.
void setPicture(Control& control, std::string_view file, double duX, double duY);

} // namespace rt
