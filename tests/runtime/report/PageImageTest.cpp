#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <gtest/gtest.h>

#include "report/PageImage.h"
#include "ReportTestSupport.h"

using namespace rt;

namespace {

const QSize letter(8500, 11000);

// A black one-inch square an inch from the page's corner, and a caption beside it.
void inchSquare(QPainter& p)
{
    p.fillRect(QRect(1000, 1000, 1000, 1000), Qt::black);
    QFont font("Liberation Sans");
    font.setPixelSize(139);
    p.setFont(font);
    p.drawText(QPointF(3000, 1500), "One inch square");
}

} // namespace

TEST(PageImageFolder, IsPrivateAndGoesWithItsFiles)
{
    std::string folderPath, page;
    {
        pageimage::Folder folder;
        folderPath = folder.path();
        EXPECT_EQ(QFileInfo(QString::fromStdString(folderPath)).permissions() & 0x0077, 0)
            << "no rights for group or others";
        page = folder.write(1, letter, inchSquare);
        EXPECT_LE(page.size(), sizeof(PageImageEntry::name));
        EXPECT_EQ(QFileInfo(QString::fromStdString(page)).absolutePath().toStdString(), folderPath);
        EXPECT_TRUE(pageimage::isPageImage(page));
        EXPECT_TRUE(pageimage::isPageImage(pageimage::pathOf(pageimage::entryFor(page))));
        const PageImageEntry entry = pageimage::entryFor(page);
        EXPECT_TRUE(pageimage::isPageImage(std::string(entry.name, sizeof entry.name))) << "the blank-padded entry as it stands";
        EXPECT_NE(folder.write(2, letter, inchSquare), page);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folderPath)));
    EXPECT_FALSE(pageimage::isPageImage(page));
}

TEST(PageImageFolder, OnlyFilesOfALiveFolderArePageImages)
{
    pageimage::Folder folder;
    QTemporaryDir elsewhere;
    const QString stranger = elsewhere.filePath("page0001.pic");
    QFile::copy(QString::fromStdString(folder.write(1, letter, inchSquare)), stranger);
    EXPECT_FALSE(pageimage::isPageImage(stranger.toStdString()));
    EXPECT_FALSE(pageimage::isPageImage(folder.path())) << "the folder itself is no page";
    EXPECT_FALSE(pageimage::isPageImage(folder.path() + "/../" + QFileInfo(stranger).fileName().toStdString()));
    const QString link = QString::fromStdString(folder.path()) + "/link.pic";
    ASSERT_TRUE(QFile::link(stranger, link));
    EXPECT_FALSE(pageimage::isPageImage(link.toStdString())) << "a link out of the folder";
}

TEST(PageImageFile, ItsBoundingRectIsTheWholePage)
{
    pageimage::Folder folder;
    // Drawing that reaches past the page must not change the page's size.
    const std::string path = folder.write(1, QSize(11000, 8500), [](QPainter& p) {
        p.setPen(QPen(Qt::black, 50));
        p.drawRect(10500, 8000, 1000, 1000);
        p.drawRect(-200, -200, 400, 400);
    });
    QPicture picture;
    QSize page;
    ASSERT_TRUE(pageimage::load(path, picture, page));
    EXPECT_EQ(page, QSize(11000, 8500));
    EXPECT_EQ(picture.boundingRect(), QRect(0, 0, 11000, 8500));
}

TEST(PageImageFile, UnreadableFilesDoNotLoad)
{
    QTemporaryDir dir;
    QFile text(dir.filePath("text.pic"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    QPicture picture;
    QSize page;
    EXPECT_FALSE(pageimage::load(text.fileName().toStdString(), picture, page));
    EXPECT_FALSE(pageimage::load(dir.filePath("missing.pic").toStdString(), picture, page));
    EXPECT_FALSE(pageimage::load("", picture, page));
}

// ---- replaying: one page unit is one thousandth of an inch on every target

struct ImageTarget {
    const char* name;
    int dpi;        // the image's own resolution: QPicture would scale by it
    double scale;   // pixels per mil of the target rectangle
};

void PrintTo(const ImageTarget& t, std::ostream* os)
{
    *os << t.name << " (" << t.dpi << " dpi, " << t.scale << " px/mil)";
}

class ReplayIntoImage : public ::testing::TestWithParam<ImageTarget> {};

TEST_P(ReplayIntoImage, AnInchIsTheTargetsInch)
{
    const ImageTarget t = GetParam();
    pageimage::Folder folder;
    QPicture picture;
    QSize page;
    ASSERT_TRUE(pageimage::load(folder.write(1, letter, inchSquare), picture, page));
    QImage image(qRound(3000 * t.scale), qRound(3000 * t.scale), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(t.dpi / 0.0254));
    image.setDotsPerMeterY(qRound(t.dpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        pageimage::replay(p, picture, page, QRectF(0, 0, page.width() * t.scale, page.height() * t.scale));
    }
    const reporttest::Extent across = reporttest::darkAlongRow(image, qRound(1200 * t.scale));
    const reporttest::Extent down = reporttest::darkAlongColumn(image, qRound(1500 * t.scale));
    EXPECT_NEAR(across.first, 1000 * t.scale, 1.5);
    EXPECT_NEAR(across.length(), 1000 * t.scale, 1.5);
    EXPECT_NEAR(down.first, 1000 * t.scale, 1.5);
    EXPECT_NEAR(down.length(), 1000 * t.scale, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplayIntoImage,
                         ::testing::Values(ImageTarget{"screen", 96, 0.096}, ImageTarget{"printer300", 300, 0.3},
                                           ImageTarget{"zoom250", 96, 0.24}, ImageTarget{"fine72", 72, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, StaysInsideThePaintersClip)
{
    pageimage::Folder folder;
    QPicture picture;
    QSize page;
    ASSERT_TRUE(pageimage::load(folder.write(1, letter, inchSquare), picture, page));
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setClipRect(0, 0, 150, 300); // a preview showing the page's left part only
        pageimage::replay(p, picture, page, QRectF(0, 0, 850, 1100));
    }
    EXPECT_EQ(reporttest::darkAlongRow(image, 150).first, 100);
    EXPECT_EQ(reporttest::darkAlongRow(image, 150).last, 149);
    EXPECT_EQ(reporttest::darkAlongRow(image, 120).last, 149) << "the caption is cut at the clip too";
}

// PDF devices: a 1200-dpi QPdfWriter and a high-resolution QPrinter writing a PDF.
enum class PdfDevice { Writer, Printer };
void PrintTo(PdfDevice d, std::ostream* os)
{
    *os << (d == PdfDevice::Writer ? "QPdfWriter" : "QPrinter");
}

class ReplayIntoPdf : public ::testing::TestWithParam<PdfDevice> {};

TEST_P(ReplayIntoPdf, PutsTheInchSquareAnInchInAndKeepsTextAsText)
{
    REQUIRE_POPPLER();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    pageimage::Folder folder;
    QPicture picture;
    QSize page;
    ASSERT_TRUE(pageimage::load(folder.write(1, letter, inchSquare), picture, page));
    {
        std::unique_ptr<QPagedPaintDevice> device;
        if (GetParam() == PdfDevice::Writer) {
            auto writer = std::make_unique<QPdfWriter>(pdf);
            writer->setResolution(1200);
            device = std::move(writer);
        } else {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            printer->setFullPage(true);
            device = std::move(printer);
        }
        device->setPageSize(QPageSize(QPageSize::Letter));
        device->setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(device.get());
        pageimage::replay(p, picture, page, QRectF(0, 0, device->width(), device->height()));
    }
    const std::string pdfPath = pdf.toStdString();
    EXPECT_EQ(reporttest::pdfInfo(pdfPath).pageSize, "612 x 792 pts (letter)");
    EXPECT_NE(reporttest::pdfText(pdfPath).find("One inch square"), std::string::npos);
    const QImage raster = reporttest::pdfPage(pdfPath, 1, 100, dir.path());
    ASSERT_FALSE(raster.isNull());
    const reporttest::Extent across = reporttest::darkAlongRow(raster, 120);
    EXPECT_NEAR(across.first, 100, 1.5);
    EXPECT_NEAR(across.length(), 100, 1.5) << "1000 mils are 100 pixels at 100 dpi";
    EXPECT_NEAR(reporttest::darkAlongColumn(raster, 150).length(), 100, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Devices, ReplayIntoPdf, ::testing::Values(PdfDevice::Writer, PdfDevice::Printer),
                         [](const auto& info) { return info.param == PdfDevice::Writer ? "QPdfWriter" : "QPrinter"; });
