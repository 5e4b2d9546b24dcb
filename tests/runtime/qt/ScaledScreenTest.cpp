// On a screen scaled by two (QT_SCALE_FACTOR=2, set by the test's entry), icons and cursors are
// drawn from their SVG sources at the screen's pixel density, not enlarged from small bitmaps.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "qt/Resources.h"

namespace {

// The source drawn afresh at `size` device pixels: what a sharp picture must equal.
QImage drawnAt(const QString& svg, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(svg).render(&painter);
    return image;
}

TEST(ScaledScreen, IconsAndCursorsAreDrawnAtTheScreensDensity)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";

    const QPixmap icon = rt::qt::iconFor("WIDTH.ICO").pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              drawnAt(":/icons/WIDTH.svg", QSize(32, 32)));

    const std::optional<QCursor> cursor = rt::qt::cursorFor("~ZoomOn.CUR");
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->pixmap().devicePixelRatio(), 2.0);
    EXPECT_EQ(cursor->pixmap().size(), QSize(64, 64)); // 32 points, two pixels each
    EXPECT_EQ(cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              drawnAt(":/cursors/ZOOMON.svg", QSize(64, 64)));
}

} // namespace
