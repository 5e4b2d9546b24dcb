#pragma once
// Fonts, dialog units, icons, cursors and pictures as the definitions name them.

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
#include <string_view>

#include "core/Model.h"
#include "report/PageReader.h"

class QPainter;

namespace rt::qt {

// A window's font from its definition: "System" is the desktop's own UI font, a designed family
// its installed one (rt::installedFamily); size 0 and weight 0 keep the default's.
QFont windowFont(const Font& definition);
// A control's own font, or the window's when the definition gives none.
QFont controlFont(const Font& definition, const QFont& windowFont);

// Pixels per dialog unit, from a font's average character width / 4 and height / 8.
class DialogUnits {
public:
    DialogUnits() = default;
    DialogUnits(double x, double y) : x_(x), y_(y) {}
    static DialogUnits of(const QFont& font);

    double x() const { return x_; }
    double y() const { return y_; }
    int toPixelsX(int du) const { return static_cast<int>(du * x_ + 0.5); }
    int toPixelsY(int du) const { return static_cast<int>(du * y_ + 0.5); }
    // Pixels back to whole dialog units (the unit the pixel lies in).
    int toUnitsX(int px) const { return static_cast<int>(px / x_); }
    int toUnitsY(int px) const { return static_cast<int>(px / y_); }

private:
    double x_ = 1.5, y_ = 1.625;
};

// "PREVPAGE.ICO" → ":/icons/PREVPAGE.svg" (or .png); the stock first/last designators →
// ":/icons/STOCK_FIRST.svg" / ":/icons/STOCK_LAST.svg". A null icon when there is none.
QIcon iconFor(std::string_view designator);
// The icon in `path` (null when there is no such file), read once while the application lives:
// the program's own icon and the windows and buttons that show it share one.
QIcon iconAt(const QString& path);
// True when `designator` names an icon rather than a caption.
bool isIconName(std::string_view designator);

// "~ZoomOn.CUR" / "ZOOMON.CUR" → the cursor drawn in ":/cursors/ZOOMON.svg" with its hotspot
// in the centre; the stock wait designator → the hourglass. Empty for the normal cursor, and
// for a cursor the program does not have.
std::optional<QCursor> cursorFor(std::string_view designator);

// The picture an image control shows: a page image written by the report engine, a bitmap
// resource of the program ("LOGO.BMP"), or an image file.
class ShownPicture {
public:
    static ShownPicture load(std::string_view name);

    bool isNull() const { return !page_ && image_.isNull(); }
    QSize size() const; // its own size in pixels
    // Draws it scaled into `target`.
    void paint(QPainter& painter, const QRect& target) const;

private:
    QImage image_;
    std::shared_ptr<Page> page_;
};

} // namespace rt::qt
