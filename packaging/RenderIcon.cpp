// zavo-render-icon SOURCE.svg SIZE OUT.png
// Draws an SVG icon as a square PNG of SIZE pixels, for icon themes that want bitmaps beside
// the scalable source. Run by the build, so the bitmaps never drift from the source.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zavo-render-icon SOURCE.svg SIZE OUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen"); // a build machine has no display
    QGuiApplication app(argc, argv);
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
    QSvgRenderer source(QString::fromLocal8Bit(argv[1]));
    if (!sizeOk || size <= 0 || !source.isValid()) {
        std::fprintf(stderr, "zavo-render-icon: cannot draw %s at size %s\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    source.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "zavo-render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
