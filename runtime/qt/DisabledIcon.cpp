/*
 * Wraps an icon in an engine that forwards requests to it and changes only what is drawn in
 * disabled mode. Both pixmap() and paint() go through scaledPixmap(), which takes the icon's
 * normal picture for that mode and hands it to faded(). A null icon is returned unwrapped.
 */
#include "DisabledIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace rt::qt {

namespace {
// Grey from the disabled text colour (for black) up to white (for white), alpha kept.
QPixmap faded(const QPixmap& normal)
{
    // ARGB32 stores each pixel as one QRgb with the colour not multiplied by alpha, so the loop
    // can replace the colour and leave the alpha alone.
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    const int darkest = qGray(QGuiApplication::palette().color(QPalette::Disabled, QPalette::WindowText).rgb());
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // With a disabled text grey of 120, black gives 120, a grey of 128 gives 120 + 128 *
            // 135 / 255 = 187, and white gives 255.
            const int g = darkest + qGray(line[x]) * (255 - darkest) / 255;
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(normal.devicePixelRatio());
    return out;
}

class TextLikeDisabledEngine : public QIconEngine {
public:
    explicit TextLikeDisabledEngine(QIcon icon) : icon_(std::move(icon)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The normal picture is asked for, so the fade starts from the icon's own colours and not
        // from a look already greyed.
        if (mode == QIcon::Disabled)
            return faded(icon_.pixmap(size, scale, QIcon::Normal, state));
        return icon_.pixmap(size, scale, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon_.actualSize(size, mode, state);
    }
    QIconEngine* clone() const override { return new TextLikeDisabledEngine(icon_); }
    bool isNull() override { return icon_.isNull(); }

private:
    QIcon icon_;
};
} // namespace

QIcon withTextLikeDisabledLook(const QIcon& icon)
{
    return icon.isNull() ? icon : QIcon(new TextLikeDisabledEngine(icon));
}

} // namespace rt::qt
