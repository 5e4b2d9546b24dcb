// The real preview on five generated pages, to look at: the program's frame, and the preview
// of a five-page report opened in it.
//
//     preview_demo                    the windows, for a person to use
//     preview_demo --shots DIR        writes DIR/preview-full-width.png, clicks the page's top
//                                     right corner and writes DIR/preview-zoomed-corner.png,
//                                     then fits the page to the height: preview-full-height.png
//
// Run it under Xvfb (xvfb-run) or with QT_QPA_PLATFORM=offscreen.

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "PageImages.h"
#include "globals/Globals.h"
#include "core/Events.h"
#include "core/Window.h"
#include "preview/Preview.h"
#include "qt/Application.h"
#include "qttesting/TestSession.h"
#include "report/PageImage.h"

namespace {

// The demo stops, saying what it saw, when the program does not settle.
bool settled(rt::qt::TestSession& qt)
{
    if (qt.settle())
        return true;
    std::fprintf(stderr, "preview demo: the program did not settle, %s\n", qt.seen().c_str());
    return false;
}

void REPORTPREVIEW()
{
    preview_test::PageImages pages(5);
    PRINTPREVIEW(pages.list(), 150);
}

void DEMOMAIN()
{
    auto frame = rt::Window::build("ZAVODEMO$zavod005", "MAIN$APPFRAME",
                                   {{"?GLO:PREVIEWREQ", rt::bindInteger(GLO::PREVIEWREQ)}});
    frame->open();
    while (frame->accept())
        if (frame->event() == rt::Event::OpenWindow)
            rt::start(REPORTPREVIEW);
}

bool save(QWidget* frame, const QString& path)
{
    const bool ok = frame->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

int takeShots(int argc, char** argv, const QString& dir)
{
    QApplication app(argc, argv);
    rt::qt::TestSession qt;
    qt.start(DEMOMAIN);
    constexpr char preview[] = "PRINTPREVIEW$PREVIEWWINDOW";
    if (!qt.waitUntil([&] { return qt.control(preview, "?IMAGEREGION") != nullptr; }) || !settled(qt))
        return 1;
    QWidget* frame = qt.window("MAIN$APPFRAME");
    QDir().mkpath(dir);
    if (!save(frame, dir + "/preview-full-width.png"))
        return 1;
    // The top right corner of the page, a little inside it.
    QWidget* region = qt.control(preview, "?IMAGEREGION");
    QWidget* page = qt.control(preview, "?ZOOMEDIMAGE");
    const QPoint corner = page->geometry().topRight() + QPoint(-8, 8) - region->pos();
    QTest::mouseClick(region, Qt::LeftButton, {}, corner);
    if (!settled(qt))
        return 1;
    QScrollArea* body = qt.window(preview)->findChild<QScrollArea*>("ZavoScrollArea");
    std::printf("scrolled to %d of %d across, %d of %d down\n", body->horizontalScrollBar()->value(),
                body->horizontalScrollBar()->maximum(), body->verticalScrollBar()->value(),
                body->verticalScrollBar()->maximum());
    if (!save(frame, dir + "/preview-zoomed-corner.png"))
        return 1;
    QTest::mouseClick(qt.control(preview, "?FULLHEIGHT"), Qt::LeftButton);
    if (!settled(qt))
        return 1;
    return save(frame, dir + "/preview-full-height.png") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    rt::pageimage::installPageMeasure();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shots") == 0)
            return takeShots(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    return rt::qt::runApplication(argc, argv, DEMOMAIN);
}
