// Costs of a report page: recording it as a page image, replaying the image into a PDF, and
// drawing it at 250 % for the preview, each beside the same page painted with bare QPainter
// calls (no layout, no page image) in the same run.

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/FixedText.h"
#include "report/PageImage.h"
#include "report/PageLayout.h"
#include "report/PageRenderer.h"
#include "report/Report.h"

namespace {

// One listing page is laid out and recorded a single time, and the benchmarks then work from that
// result in pairs. The runtime's side draws the kept layout into a new page image, or replays the
// stored image into a PDF or a raster. The bare side paints the texts of the same layout at the
// same places, so both sides of a pair draw the same listing. Two shared templates set up the PDF
// and zoomed targets, so that a pair differs in its paint callback.
constexpr int lines = 30;
const QSize landscape(11000, 8500);

// The laid-out page: thirty lines of a people listing.
struct Page {
    // The report is bound to these buffers and reads them at print time, so they must stay at the
    // same address while it is in use.
    char name[25], addr1[25], addr2[25], addr3[25];
    rt::PageImageList list;
    std::unique_ptr<rt::Report> report;
    rt::PageLayout layout;
    rt::Page image;

    Page()
    {
        report = rt::Report::build("BENCH$benchrep", "LINES$REPORT",
                                   {{"?NAME", rt::bindText(name)}, {"?ADDR1", rt::bindText(addr1)},
                                    {"?ADDR2", rt::bindText(addr2)}, {"?ADDR3", rt::bindText(addr3)}});
        report->setPageLayouts(rt::Report::PageLayouts::Keep); // the benchmark draws the laid-out page itself
        report->open();
        report->setPreview(&list);
        for (int i = 1; i <= lines; ++i) {
            rt::assignText(name, "Person number " + std::to_string(i));
            rt::assignText(addr1, std::to_string(i) + " Long Main Street");
            rt::assignText(addr2, "Springfield Heights");
            rt::assignText(addr3, "Region of the North");
            report->print("?LINE");
        }
        // Ends the page so that its layout and its entry in the list can be fetched below; both
        // count from 1.
        report->endPage();
        layout = report->page(1);
        rt::pageimage::load(rt::pageimage::pathOf(list.at(1)), image);
    }
};

Page& page()
{
    static Page p;
    return p;
}

// The same page with bare painter calls: every text at its place, the frame.
void paintBare(QPainter& p)
{
    QFont font("Liberation Sans");
    font.setPixelSize(139);
    p.setFont(font);
    p.setPen(QPen(Qt::black, 10));
    // The 10-unit stroke is centred on the path, so 505 with a width of 9990 inks from 500 to
    // 10500.
    p.drawRect(505, 505, 9990, 7490);
    for (const rt::PlacedBand& band : page().layout.bands)
        for (const rt::PlacedControl& c : band.controls)
            if (!c.text.empty())
                p.drawText(QRectF(c.at), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(c.text));
}

void BM_RecordPageImage(benchmark::State& state)
{
    rt::pageimage::Folder folder;
    const rt::PageLayout& layout = page().layout;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = folder.write(1, landscape, [&](QPainter& p) { rt::drawPage(p, layout); });
        bytes = QFileInfo(QString::fromStdString(file)).size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RecordPageImage)->Unit(benchmark::kMillisecond);

void BM_RecordBareQPicture(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("bare.pic");
    for (auto _ : state) {
        QPicture picture;
        {
            // The inner block destroys the painter before the save, because the picture is
            // complete only once painting has ended.
            QPainter p(&picture);
            paintBare(p);
        }
        picture.save(file);
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}
BENCHMARK(BM_RecordBareQPicture)->Unit(benchmark::kMillisecond);

// PDF pages: one writer for the run, a new page per iteration, into memory.
template <typename Paint>
void pdfPages(benchmark::State& state, Paint paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageOrientation(QPageLayout::Landscape);
    // Without margins the writer's size is the whole sheet: 11 x 8.5 inches at 1200 dpi gives
    // 13200 x 10200.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    bool first = true;
    for (auto _ : state) {
        // The painter has already opened the first page, so a new page there would leave a blank
        // one.
        if (!first)
            writer.newPage();
        first = false;
        paint(painter, writer);
    }
    // Ending the painter finishes the document, so the size must be read after it; data shared by
    // the pages is spread over the iterations.
    painter.end();
    state.counters["bytes/page"] = benchmark::Counter(static_cast<double>(buffer.size()) / state.iterations());
}

void BM_ReplayIntoPdf(benchmark::State& state)
{
    pdfPages(state, [](QPainter& p, QPdfWriter& w) {
        rt::pageimage::replay(p, page().image, QRectF(0, 0, w.width(), w.height()));
    });
}
BENCHMARK(BM_ReplayIntoPdf)->Unit(benchmark::kMillisecond);

void BM_BarePainterIntoPdf(benchmark::State& state)
{
    pdfPages(state, [](QPainter& p, QPdfWriter& w) {
        // The painter lives on across pages, so an unrestored scale would compound: 13200 / 11000
        // = 1.2, then 1.44 on the second page.
        p.save();
        p.scale(w.width() / 11000.0, w.height() / 8500.0);
        paintBare(p);
        p.restore();
    });
}
BENCHMARK(BM_BarePainterIntoPdf)->Unit(benchmark::kMillisecond);

// The preview at 250 %: the page at 96 dpi, two and a half times.
template <typename Paint>
void zoomed(benchmark::State& state, Paint paint)
{
    // 0.24 pixels per unit, which makes the image 2640 x 2040.
    const double scale = 96 * 2.5 / 1000.0;
    QImage image(qRound(11000 * scale), qRound(8500 * scale), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        paint(p, QRectF(0, 0, image.width(), image.height()));
    }
}

void BM_ReplayAt250Percent(benchmark::State& state)
{
    zoomed(state, [](QPainter& p, const QRectF& target) { rt::pageimage::replay(p, page().image, target); });
}
BENCHMARK(BM_ReplayAt250Percent)->Unit(benchmark::kMillisecond);

void BM_BarePainterAt250Percent(benchmark::State& state)
{
    zoomed(state, [](QPainter& p, const QRectF& target) {
        p.scale(target.width() / 11000.0, target.height() / 8500.0);
        paintBare(p);
    });
}
BENCHMARK(BM_BarePainterAt250Percent)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin on construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the shared page before the runs, so that its cost falls outside the timed loops, and
    // after the application, which text drawing needs.
    page();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
