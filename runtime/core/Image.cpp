#include "Image.h"

#include <QFile>
#include <QPicture>
#include <cmath>

#include "FixedText.h"
#include "Model.h"

namespace rt {

namespace {
constexpr double pixelsPerInch = 96.0;
constexpr double milsPerInch = 1000.0;

// QPicture files begin with this tag; checking it first keeps QPicture from warning about
// every file that is not one.
bool looksLikePicture(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == "QPIC";
}

int toDialogUnits(int mils, double pixelsPerUnit)
{
    if (mils <= 0 || pixelsPerUnit <= 0)
        return 0;
    return static_cast<int>(std::lround(mils / milsPerInch * pixelsPerInch / pixelsPerUnit));
}
} // namespace

PictureSize pictureSize(std::string_view file, double duX, double duY)
{
    const std::string name = clip(file);
    const QString path = QString::fromUtf8(name.data(), static_cast<int>(name.size()));
    if (path.isEmpty() || !looksLikePicture(path))
        return {};
    QPicture picture;
    if (!picture.load(path))
        return {};
    const QRect page = picture.boundingRect();
    return {toDialogUnits(page.width(), duX), toDialogUnits(page.height(), duY)};
}

void setPicture(Control& control, std::string_view file, double duX, double duY)
{
    control.imageFile = clip(file);
    const PictureSize size = pictureSize(control.imageFile, duX, duY);
    control.naturalW = size.w;
    control.naturalH = size.h;
    if (control.at.w < 0)
        control.at.w = size.w;
    if (control.at.h < 0)
        control.at.h = size.h;
}

} // namespace rt
