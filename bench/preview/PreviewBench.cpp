// Costs of the preview: opening it on a long report beside a one-page one (only the page shown
// is read), and drawing a page at 250 % as the image control does (read, check, replay) beside
// a bare QPicture of the same page loaded and drawn into an image of the same size.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "core/Runtime.h"
#include "preview/Preview.h"
#include "report/PageImage.h"
#include "testing/Headless.h"

namespace {

const QSize letter(8500, 11000); // mils
constexpr int zoomPercent = 250;

// A report page: a frame and thirty lines of a people listing, in page units (mils).
void drawListingPage(QPainter& p, int page)
{
    p.fillRect(QRect(QPoint(0, 0), letter), Qt::white);
    p.setPen(QPen(Qt::black, 10));
    p.drawRect(500, 500, 7500, 10000);
    QFont font("Liberation Sans");
    font.setPixelSize(139); // 10 points
    p.setFont(font);
    for (int line = 1; line <= 30; ++line) {
        const int y = 700 + line * 300;
        p.drawText(QRect(700, y, 2600, 250), Qt::AlignLeft, QString("Person number %1 of page %2").arg(line).arg(page));
        p.drawText(QRect(3400, y, 2200, 250), Qt::AlignLeft, QString("%1 Long Main Street").arg(line));
        p.drawText(QRect(5700, y, 2200, 250), Qt::AlignLeft, "Springfield Heights");
    }
}

// Page-image lists, written once per length.
class Lists {
public:
    rt::PageImageList& of(int pages)
    {
        auto& list = lists_[pages];
        if (list.count() == 0)
            for (int page = 1; page <= pages; ++page)
                list.add(rt::pageimage::entryFor(folder_.write(page, letter, [page](QPainter& p) { drawListingPage(p, page); })));
        return list;
    }
    std::string firstFile() { return rt::pageimage::pathOf(of(1).at(1)); }
    // The same first page as Qt's own picture file.
    QString bareFile()
    {
        const QString file = QString::fromStdString(folder_.path()) + "/bare.pic";
        QPicture picture;
        {
            QPainter p(&picture);
            drawListingPage(p, 1);
        }
        picture.setBoundingRect(QRect(QPoint(0, 0), letter));
        picture.save(file);
        return file;
    }

private:
    rt::pageimage::Folder folder_;
    std::map<int, rt::PageImageList> lists_;
};

Lists& lists()
{
    static Lists l;
    return l;
}

// Opening the preview and closing it again, as a user who only looks at page 1.
void BM_OpenPreview(benchmark::State& state)
{
    rt::testing::Headless ui;
    rt::PageImageList& list = lists().of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ui.start([&list] { benchmark::DoNotOptimize(PRINTPREVIEW(list, 150)); });
        rt::Window* preview = ui.window("PRINTPREVIEW$PREVIEWWINDOW");
        ui.press(*preview, preview->fieldOf("?CLOSE"));
    }
    state.counters["pages"] = static_cast<double>(list.count());
}
BENCHMARK(BM_OpenPreview)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The page's size at 250 % under the headless dialog units: 544 x 650 units at 1.5 x 1.625
// pixels each.
QSize zoomedPixels()
{
    const double w = 544 * zoomPercent / 100.0 * 1.5, h = 650 * zoomPercent / 100.0 * 1.625;
    return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

// What the image control does for a page: read the file, replay it into the zoomed rectangle.
void BM_ShowPageZoomed(benchmark::State& state)
{
    const std::string file = lists().firstFile();
    const QSize size = zoomedPixels();
    for (auto _ : state) {
        rt::Page page;
        rt::pageimage::load(file, page);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        rt::pageimage::replay(painter, page, QRectF(QPointF(0, 0), QSizeF(size)));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pixels"] = static_cast<double>(size.width()) * size.height();
}
BENCHMARK(BM_ShowPageZoomed)->Unit(benchmark::kMillisecond);

// The raw equivalent: QPicture::load and a bare drawPicture scaled to the same image.
void BM_BareDrawPictureZoomed(benchmark::State& state)
{
    const QString file = lists().bareFile();
    const QSize size = zoomedPixels();
    for (auto _ : state) {
        QPicture picture;
        picture.load(file);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QRect page = picture.boundingRect();
        painter.scale(double(size.width()) / page.width(), double(size.height()) / page.height());
        painter.drawPicture(0, 0, picture);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["pixels"] = static_cast<double>(size.width()) * size.height();
}
BENCHMARK(BM_BareDrawPictureZoomed)->Unit(benchmark::kMillisecond);

// What the user waits for in the preview: the part of the 250 % page that the window shows
// (1000 x 700 pixels, scrolled down and right), painted as the image control paints it (white
// paper, antialiased, clipped to what is exposed). Beside it, the bare equivalent: a QPicture
// of the same page drawn with the same painter.
constexpr QRect windowOntoPage(500, 800, 1000, 700);

// Paints the window onto the zoomed page of `size` as the image control's paint event does;
// `draw` draws the page into the whole zoomed rectangle.
void paintWindow(QImage& window, QSize size, const std::function<void(QPainter&)>& draw)
{
    QPainter painter(&window);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-windowOntoPage.topLeft());
    painter.setClipRect(windowOntoPage);
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    draw(painter);
    painter.end();
    benchmark::DoNotOptimize(window.constBits());
}

void BM_ShowPageZoomedInAWindow(benchmark::State& state)
{
    const QSize size = zoomedPixels();
    rt::Page page;
    rt::pageimage::load(lists().firstFile(), page);
    QImage window(windowOntoPage.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintWindow(window, size, [&](QPainter& p) { rt::pageimage::replay(p, page, QRectF(QPointF(0, 0), QSizeF(size))); });
}
BENCHMARK(BM_ShowPageZoomedInAWindow)->Unit(benchmark::kMillisecond);

void BM_BareDrawPictureZoomedInAWindow(benchmark::State& state)
{
    const QSize size = zoomedPixels();
    QPicture picture;
    picture.load(lists().bareFile());
    const QRect bounds = picture.boundingRect();
    QImage window(windowOntoPage.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintWindow(window, size, [&](QPainter& p) {
            p.scale(double(size.width()) / bounds.width(), double(size.height()) / bounds.height());
            p.drawPicture(0, 0, picture);
        });
}
BENCHMARK(BM_BareDrawPictureZoomedInAWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    rt::pageimage::installPageMeasure();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
