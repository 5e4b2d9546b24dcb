// The page-image reader: any bytes are refused or read as a page that replays in bounded time.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>

#include "report/PageReader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv); // fonts for the texts of a page
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    rt::Page page;
    if (!page.read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))))
        return 0;
    if (page.mils().isEmpty())
        std::abort(); // a page that reads has a size
    QImage image(96, 128, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    page.replay(painter, QRectF(0, 0, 96, 128));
    // And at a printer's 1200 dots an inch (the corner of it), where texts reach the font
    // engine at the sizes printing gives them.
    page.replay(painter, QRectF(0, 0, page.mils().width() * 1.2, page.mils().height() * 1.2));
    return 0;
}
