/*
 * Works out the natural size of a page image and gives a control its picture with that size. An
 * installed function supplies the page in mils, which become pixels and then the window's dialog
 * units.
 */
#include "Image.h"

#include <cmath>

#include "FixedText.h"
#include "Model.h"

namespace rt {

namespace {
constexpr double pixelsPerInch = 96.0;
constexpr double milsPerInch = 1000.0;

PageMeasure& pageMeasure()
{
    static PageMeasure measure;
    return measure;
}

// 8500 mils at 1.5 pixels a unit are 8.5 inches, 816 pixels, 544 units.
int toDialogUnits(int mils, double pixelsPerUnit)
{
    if (mils <= 0 || pixelsPerUnit <= 0)
        return 0;
    return static_cast<int>(std::lround(mils / milsPerInch * pixelsPerInch / pixelsPerUnit));
}
} // namespace

void setPageMeasure(PageMeasure measure) { pageMeasure() = std::move(measure); }

PictureSize pictureSize(std::string_view file, double duX, double duY)
{
    const std::string name = clip(file);
    if (name.empty() || !pageMeasure())
        return {};
    const std::optional<PageMils> page = pageMeasure()(name);
    if (!page)
        return {};
    return {toDialogUnits(page->w, duX), toDialogUnits(page->h, duY)};
}

void setPicture(Control& control, std::string_view file, double duX, double duY)
{
    control.imageFile = clip(file);
    const PictureSize size = pictureSize(control.imageFile, duX, duY);
    control.naturalW = size.w;
    control.naturalH = size.h;
    // Width and height are filled separately, so one that is already set (0 or more) is kept.
    if (control.at.w < 0)
        control.at.w = size.w;
    if (control.at.h < 0)
        control.at.h = size.h;
}

} // namespace rt
