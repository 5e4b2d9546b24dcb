#pragma once
// The image control's picture and its own ("natural") size.
//
// Page images are QPicture files whose bounding rect is the whole page in thousandths of an
// inch. Their natural size is the page at 96 pixels per inch, in the dialog units of the
// window that shows them.

#include <string_view>

namespace rt {

struct Control;

struct PictureSize {
    int w = 0; // dialog units
    int h = 0;
};

// The natural size of the picture in `file` (trailing blanks ignored) for a window whose
// dialog unit is `duX` by `duY` pixels; 0 x 0 when the file cannot be read as a page image.
PictureSize pictureSize(std::string_view file, double duX, double duY);

// Gives an image control its picture: the file name without trailing blanks, its natural
// size, and, while the control still has the default size, that size as its own.
void setPicture(Control& control, std::string_view file, double duX, double duY);

} // namespace rt
