/*
 * Checks the files that hold a report's drawn pages, from the temporary folder that owns them,
 * through the reader, to the replay onto images and PDFs. The drawing tests share one path: a
 * Folder records a drawing function into a file, load turns that file into a Page, and replay
 * paints the page into a target rectangle whose pixels are then measured. A folder must stay alive
 * while its files are in use, because they are removed with it. The later tests go round the
 * writer: PageBytes builds files byte by byte, which must be refused with a fitting reason or, at
 * the heaviest allowed, replay in time.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <gtest/gtest.h>

#include "report/PageImage.h"
#include "ReportTestSupport.h"

using namespace rt;

namespace {

// Page sizes and drawing coordinates are in mils, thousandths of an inch, so this is 8.5 by 11
// inches.
const QSize letter(8500, 11000);

// A black one-inch square an inch from the page's corner, and a caption beside it.
void inchSquare(QPainter& p)
{
    // The square covers 1000 to 2000 mils both ways. At 0.3 pixels a mil it must therefore start
    // at pixel 300 and be 300 long, which the tests measure along a row and a column that cross
    // it.
    p.fillRect(QRect(1000, 1000, 1000, 1000), Qt::black);
    QFont font("Liberation Sans");
    font.setPixelSize(139);
    p.setFont(font);
    p.drawText(QPointF(3000, 1500), "One inch square");
}

} // namespace

TEST(PageImageFolder, IsPrivateAndGoesWithItsFiles)
{
    // These outlive the folder, so that the same paths can be tried again once it has been
    // destroyed.
    std::string folderPath, page;
    {
        pageimage::Folder folder;
        folderPath = folder.path();
        // Qt keeps one hex digit of permission bits for each class of user, the last two being
        // group and others. The mask 0x0077 picks out exactly those two, so any right given to
        // either makes the result nonzero.
        EXPECT_EQ(QFileInfo(QString::fromStdString(folderPath)).permissions() & 0x0077, 0)
            << "no rights for group or others";
        page = folder.write(1, letter, inchSquare);
        // An entry holds the path in a character array of fixed size. A longer path could not
        // survive the round trip through entryFor and pathOf that is checked below.
        EXPECT_LE(page.size(), sizeof(PageImageEntry::name));
        EXPECT_EQ(QFileInfo(QString::fromStdString(page)).absolutePath().toStdString(), folderPath);
        EXPECT_TRUE(pageimage::isPageImage(page));
        EXPECT_TRUE(pageimage::isPageImage(pageimage::pathOf(pageimage::entryFor(page))));
        const PageImageEntry entry = pageimage::entryFor(page);
        // The string is built from the whole array, padding included, so isPageImage has to accept
        // a path with blanks behind it.
        EXPECT_TRUE(pageimage::isPageImage(std::string(entry.name, sizeof entry.name))) << "the blank-padded entry as it stands";
        EXPECT_NE(folder.write(2, letter, inchSquare), page);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folderPath)));
    // The very path that was accepted inside the block is refused now: the answer depends on a
    // living folder, not on how the path looks.
    EXPECT_FALSE(pageimage::isPageImage(page));
}

TEST(PageImageFolder, OnlyFilesOfALiveFolderArePageImages)
{
    pageimage::Folder folder;
    QTemporaryDir elsewhere;
    const QString stranger = elsewhere.filePath("page0001.pic");
    // The copy has the content of a real page and a name in the same style, so only its place can
    // be the reason for refusing it.
    QFile::copy(QString::fromStdString(folder.write(1, letter, inchSquare)), stranger);
    EXPECT_FALSE(pageimage::isPageImage(stranger.toStdString()));
    EXPECT_FALSE(pageimage::isPageImage(folder.path())) << "the folder itself is no page";
    // This path begins with the folder's own path and then climbs out of it, so comparing the
    // beginnings of the two strings would not be enough.
    EXPECT_FALSE(pageimage::isPageImage(folder.path() + "/../" + QFileInfo(stranger).fileName().toStdString()));
    const QString link = QString::fromStdString(folder.path()) + "/link.pic";
    // The link itself lies in the folder and only its target lies outside, so the check has to
    // follow links before it judges the place. If the link could not be made, the check after it
    // would prove nothing.
    ASSERT_TRUE(QFile::link(stranger, link));
    EXPECT_FALSE(pageimage::isPageImage(link.toStdString())) << "a link out of the folder";
}

TEST(PageImageFile, ItsBoundingRectIsTheWholePage)
{
    pageimage::Folder folder;
    // Drawing that reaches past the page must not change the page's size.
    const std::string path = folder.write(1, QSize(11000, 8500), [](QPainter& p) {
        // The first rectangle runs to 11500 by 9000 mils and the second starts at -200, so both
        // cross the page's edge. A size taken from what was drawn would come out larger than the
        // 11000 by 8500 given to write.
        p.setPen(QPen(Qt::black, 50));
        p.drawRect(10500, 8000, 1000, 1000);
        p.drawRect(-200, -200, 400, 400);
    });
    Page page;
    ASSERT_TRUE(pageimage::load(path, page));
    EXPECT_EQ(page.mils(), QSize(11000, 8500));
}

TEST(PageImageFile, UnreadableFilesDoNotLoad)
{
    QTemporaryDir dir;
    // Three ways to have no page: a file with other content, a path with no file behind it, and an
    // empty path. Each must give false from load.
    QFile text(dir.filePath("text.pic"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    Page page;
    EXPECT_FALSE(pageimage::load(text.fileName().toStdString(), page));
    EXPECT_FALSE(pageimage::load(dir.filePath("missing.pic").toStdString(), page));
    EXPECT_FALSE(pageimage::load("", page));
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

// Each target pairs a resolution with a scale, and in two of them these disagree: zoom250 has 96
// dpi, which would be 0.096 pixels a mil, but asks for 0.24. Only a replay that goes by the target
// rectangle passes all four.
class ReplayIntoImage : public ::testing::TestWithParam<ImageTarget> {};

TEST_P(ReplayIntoImage, AnInchIsTheTargetsInch)
{
    const ImageTarget t = GetParam();
    pageimage::Folder folder;
    Page picture;
    ASSERT_TRUE(pageimage::load(folder.write(1, letter, inchSquare), picture));
    const QSize page = picture.mils();
    // Three inches each way are enough to hold the square, which ends at 2000 mils, with white
    // after it, so that both of its edges can be found.
    QImage image(qRound(3000 * t.scale), qRound(3000 * t.scale), QImage::Format_RGB32);
    // QImage takes its resolution in dots per metre, and an inch is 0.0254 metres: 96 dpi becomes
    // 3780.
    image.setDotsPerMeterX(qRound(t.dpi / 0.0254));
    image.setDotsPerMeterY(qRound(t.dpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // The rectangle is that of the whole page and reaches past the image. Its size alone sets
        // the scale, and what falls outside the image is cut off.
        pageimage::replay(p, picture, QRectF(0, 0, page.width() * t.scale, page.height() * t.scale));
    }
    // Row 1200 and column 1500 are given in mils and scaled like the drawing. For zoom250 they are
    // pixels 288 and 360, and the square is expected at 240 with a length of 240, give or take 1.5
    // pixels for rounding at the edges.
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
    Page picture;
    ASSERT_TRUE(pageimage::load(folder.write(1, letter, inchSquare), picture));
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setClipRect(0, 0, 150, 300); // a preview showing the page's left part only
        // An 850 pixel wide target makes 0.1 pixels a mil, so the square would cover columns 100
        // to 199. The clip ends before column 150, which leaves 100 to 149. A replay that replaced
        // the painter's clip with its own would paint on to 199.
        pageimage::replay(p, picture, QRectF(0, 0, 850, 1100));
    }
    EXPECT_EQ(reporttest::darkAlongRow(image, 150).first, 100);
    EXPECT_EQ(reporttest::darkAlongRow(image, 150).last, 149);
    EXPECT_EQ(reporttest::darkAlongRow(image, 120).last, 149) << "the caption is cut at the clip too";
}

// A part of a zoomed page (the window onto it, at a scroll offset) is drawn only where it can
// be seen, and there exactly as the whole page is drawn: the texts, lines and boxes that reach
// into it from outside included.
TEST(Replay, ThePartInViewLooksAsTheWholePageDoesThere)
{
    pageimage::Folder folder;
    const std::string path = folder.write(1, letter, [](QPainter& p) {
        p.setFont(QFont("DejaVu Sans", 14));
        // Text and a full-width line every 250 mils put something that starts outside the view
        // into nearly any part of the page that is cut out below.
        for (int y = 300; y < 10800; y += 250) {
            p.drawText(QPointF(500, y), QString("Person %1 on a long line of text that runs far").arg(y));
            p.drawLine(QPointF(200, y + 40), QPointF(8300, y + 40));
        }
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(3000, 4000, 2500, 2500));
        // The rotation comes after everything but the last rectangle, so only that one is slanted.
        // Its bounds on the page differ from its own coordinates, which tests the choice of what
        // lies in view.
        p.rotate(30);
        p.drawRect(QRectF(4000, 1000, 3000, 400));
    });
    Page page;
    ASSERT_TRUE(pageimage::load(path, page));
    const QRectF zoomed(0, 0, 8500 * 0.24, 11000 * 0.24); // 250 % on a 96-dpi screen
    // The reference picture: the page replayed once with no clip, 2040 by 2640 pixels. Each view
    // is compared with the same part of it.
    const QImage whole = [&] {
        QImage image(zoomed.size().toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        pageimage::replay(p, page, zoomed);
        return image;
    }();
    // A part across the ellipse, the page's top left corner, its bottom right corner (1500 + 540
    // is 2040, the full width), and a strip only three pixels wide.
    const QRect views[] = {{700, 900, 640, 480}, {0, 0, 300, 200}, {1500, 2300, 540, 340}, {1020, 1000, 3, 400}};
    for (const QRect& view : views) {
        QImage part(view.size(), QImage::Format_RGB32);
        part.fill(Qt::white);
        {
            QPainter p(&part);
            p.setRenderHint(QPainter::Antialiasing);
            // The shift must come before the clip, because setClipRect takes the painter's current
            // coordinates. After it the view's corner falls on pixel 0,0 and the clip covers the
            // whole part; set first, a clip at 700,900 would lie outside a 640 by 480 image.
            p.translate(-view.topLeft());
            p.setClipRect(view);
            pageimage::replay(p, page, zoomed);
        }
        // The raster engine may shade an edge a little otherwise under a clip; nothing more.
        const QImage expected = whole.copy(view);
        // Counts the pixels whose grey differs by more than 48 of 255 and keeps the place of the
        // first, so that a failure says where to look.
        int differ = 0, fx = -1, fy = -1;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (std::abs(qGray(part.pixel(x, y)) - qGray(expected.pixel(x, y))) > 48 && differ++ == 0) {
                    fx = x;
                    fy = y;
                }
        EXPECT_EQ(differ, 0) << "view at " << view.x() << "," << view.y() << ": first at " << fx << "," << fy;
    }
}

// PDF devices: a 1200-dpi QPdfWriter and a high-resolution QPrinter writing a PDF.
enum class PdfDevice { Writer, Printer };
void PrintTo(PdfDevice d, std::ostream* os)
{
    *os << (d == PdfDevice::Writer ? "QPdfWriter" : "QPrinter");
}

// Runs the same check on both devices, which share the base class QPagedPaintDevice and so one way
// of being set up and painted on.
class ReplayIntoPdf : public ::testing::TestWithParam<PdfDevice> {};

TEST_P(ReplayIntoPdf, PutsTheInchSquareAnInchInAndKeepsTextAsText)
{
    REQUIRE_POPPLER();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    pageimage::Folder folder;
    Page picture;
    ASSERT_TRUE(pageimage::load(folder.write(1, letter, inchSquare), picture));
    {
        // The device is declared before the painter, so the painter is destroyed first and ends
        // the document. The block closes before the file is read, as the PDF is complete only
        // then.
        std::unique_ptr<QPagedPaintDevice> device;
        if (GetParam() == PdfDevice::Writer) {
            auto writer = std::make_unique<QPdfWriter>(pdf);
            writer->setResolution(1200);
            device = std::move(writer);
        } else {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            // Puts the origin at the paper's corner. Otherwise it would be the corner of the
            // printable area, and the square would no longer be an inch in.
            printer->setFullPage(true);
            device = std::move(printer);
        }
        device->setPageSize(QPageSize(QPageSize::Letter));
        device->setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(device.get());
        // The rectangle is the full page in the device's own dots. For the writer at 1200 dpi that
        // is 10200 wide, or 1.2 dots a mil.
        pageimage::replay(p, picture, QRectF(0, 0, device->width(), device->height()));
    }
    const std::string pdfPath = pdf.toStdString();
    // A point is 1/72 inch: 8.5 inches are 612 points and 11 inches are 792.
    EXPECT_EQ(reporttest::pdfInfo(pdfPath).pageSize, "612 x 792 pts (letter)");
    // The caption is found only if it went into the PDF as characters. Drawn as outlines or as a
    // picture it would look the same and be missing here.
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

// ---- reading back a damaged or hostile file: never a crash, a hang or a huge allocation

namespace {

// The command numbers as they stand in the file. They have to agree with the reader, or the cases
// below would be refused for another reason than the one they test.
constexpr std::uint8_t opBrush = 2, opFont = 3, opTransform = 4, opRects = 6, opText = 12;

// Writes page-image files by hand, to say exactly what is wrong with them.
class PageBytes {
public:
    // The header is 16 bytes: a four-byte mark, the width, the height and the number of commands.
    // The number is passed in and not counted, so that a case can claim more or fewer commands
    // than it writes.
    PageBytes(std::uint32_t w, std::uint32_t h, std::uint32_t commands)
    {
        bytes_.append("ZPG1", 4);
        u32(w).u32(h).u32(commands);
    }
    PageBytes& u8(std::uint8_t v) { bytes_.append(static_cast<char>(v)); return *this; }
    PageBytes& u32(std::uint32_t v) { return raw(&v, sizeof v); }
    PageBytes& f64(double v) { return raw(&v, sizeof v); }
    PageBytes& rect(double x, double y, double w, double h) { return f64(x).f64(y).f64(w).f64(h); }
    // Writes the four factors of the matrix and then two zeros for the shift, which no case here
    // needs.
    PageBytes& transform(double m11, double m12, double m21, double m22)
    {
        return u8(opTransform).f64(m11).f64(m12).f64(m21).f64(m22).f64(0).f64(0);
    }
    // The family goes in with a 16-bit length before it, then the size, the weight and two zero
    // bytes. Text, below, has a 32-bit length instead.
    PageBytes& font(const QByteArray& family, double pixels)
    {
        const std::uint16_t n = static_cast<std::uint16_t>(family.size());
        u8(opFont).raw(&n, sizeof n).raw(family.constData(), family.size()).f64(pixels);
        const std::uint16_t weight = 400;
        return raw(&weight, sizeof weight).u8(0).u8(0);
    }
    PageBytes& text(double x, double y, const QByteArray& text)
    {
        return u8(opText).f64(x).f64(y).u32(static_cast<std::uint32_t>(text.size())).raw(text.constData(), text.size());
    }
    QByteArray bytes() const { return bytes_; }

private:
    // Appends the value's bytes as they lie in memory, so numbers go out in the byte order of the
    // machine the test runs on.
    PageBytes& raw(const void* v, std::size_t n)
    {
        bytes_.append(static_cast<const char*>(v), static_cast<qsizetype>(n));
        return *this;
    }
    QByteArray bytes_;
};

struct HostileCase {
    const char* name;
    QByteArray bytes;
    const char* why; // what the reader says is wrong
};

// Without this, GoogleTest would print the parameter as a dump of its raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::vector<HostileCase> hostileCases()
{
    // Well formed throughout, and refused only for its total: a hundred rectangles, each as large
    // as the page. Sixty of them are accepted in heaviestCases, so the limit lies between the two.
    PageBytes inkBomb(8500, 11000, 2);
    inkBomb.u8(opBrush).u32(0xff000000).u8(1).u8(opRects).u32(100);
    for (int i = 0; i < 100; ++i)
        inkBomb.rect(0, 0, 8500, 11000);
    // Texts before any font are drawn in the page's start font, and cost as much.
    PageBytes unfontedText(8500, 11000, 100);
    // A hundred texts of 4096 characters each; heaviestCases has fifty such texts, which must
    // load.
    for (int i = 0; i < 100; ++i)
        unfontedText.text(100, 200 + i * 100, QByteArray(4096, 'x'));
    // Each case breaks one rule. The first claims 0x7fffffff rectangles and holds one; a mile is
    // 63360 inches, hence 63360000 mils. In the sheared case the matrix of four ones flattens the
    // text onto a line but doubles lengths along it, so a font of 6000 counts as 12000, above the
    // 10000 that heaviestCases shows to be allowed.
    return {
        {"rect_count_beyond_the_file", PageBytes(8500, 11000, 1).u8(opRects).u32(0x7fffffff).rect(0, 0, 1, 1).bytes(), "count beyond the file"},
        {"command_count_beyond_the_file", PageBytes(8500, 11000, 0xffffffff).u8(opRects).u32(0).bytes(), "more commands"},
        {"text_length_beyond_the_file", PageBytes(8500, 11000, 1).u8(opText).f64(0).f64(0).u32(0xfffffff0).bytes(), "text beyond the file"},
        {"not_a_number", PageBytes(8500, 11000, 1).u8(opRects).u32(1).rect(std::nan(""), 0, 1, 1).bytes(), "not finite"},
        {"coordinate_far_off_the_page", PageBytes(8500, 11000, 1).u8(opRects).u32(1).rect(0, 0, 1e300, 1).bytes(), "far off the page"},
        {"unknown_command", PageBytes(8500, 11000, 1).u8(200).bytes(), "unknown command"},
        {"bytes_after_the_last_command", PageBytes(8500, 11000, 0).u8(opRects).bytes(), "after the last command"},
        {"empty_page", PageBytes(0, 11000, 0).bytes(), "page size"},
        {"page_of_a_mile", PageBytes(8500, 63360000, 0).bytes(), "page size"},
        {"full_page_filled_a_hundred_times", inkBomb.bytes(), "more drawing than a page holds"},
        {"text_before_any_font_a_hundred_times", unfontedText.bytes(), "more drawing than a page holds"},
        // A transform that squashes one way to nothing stretches the other way a thousand times.
        {"huge_font_squashed_flat", PageBytes(8500, 11000, 3).transform(1000, 0, 0, 0).font("DejaVu Sans", 10000).text(0, 5000, "Hello").bytes(),
         "larger than the largest font"},
        {"huge_font_sheared_flat", PageBytes(8500, 11000, 3).transform(1, 1, 1, 1).font("DejaVu Sans", 6000).text(0, 5000, "Hi").bytes(),
         "larger than the largest font"},
    };
}

// The file is closed, and so written out, when f goes out of scope on return, before the caller
// loads it. The name is fixed, so a second call for the same directory replaces the first file.
QString fileWith(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("page.pic");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

} // namespace

class HostilePage : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePage, IsRefusedWithAReason)
{
    QTemporaryDir dir;
    Page page;
    std::string why;
    EXPECT_FALSE(pageimage::load(fileWith(dir, GetParam().bytes).toStdString(), page, &why));
    // Looks for a part of the message, so that a file refused for the wrong reason fails too.
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    // A refused load must leave an empty page, not one that is partly read.
    EXPECT_TRUE(page.mils().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePage, ::testing::ValuesIn(hostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Files kept from runs that crashed or hung the old reader (Qt's picture loader), and from
// fuzzing this one.
TEST(HostilePage, KeptInputsAreRefused)
{
    const QDir kept(ZAVO_PAGE_FIXTURES);
    const QStringList files = kept.entryList(QDir::Files);
    // With a wrong directory the loop would have no files to go through, and the test would pass
    // without checking anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        Page page;
        EXPECT_FALSE(pageimage::load(kept.filePath(name).toStdString(), page)) << name.toStdString();
    }
}

// Every cut of a real page and every single-bit change of it either loads as a page and
// replays, or is refused: none crashes (the sanitizer build runs this too).
TEST(HostilePage, CutsAndFlippedBitsOfARealPage)
{
    pageimage::Folder folder;
    QFile real(QString::fromStdString(folder.write(1, letter, inchSquare)));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray bytes = real.readAll();
    ASSERT_GT(bytes.size(), 100);
    QImage image(85, 110, QImage::Format_RGB32);
    int refused = 0;
    // Every shorter beginning of the file, from no bytes to all but the last, must be refused: the
    // command count in its header promises more than is there.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        Page page;
        EXPECT_FALSE(page.read(bytes.left(n))) << "cut at " << n;
    }
    for (qsizetype at = 0; at < bytes.size(); ++at)
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray changed = bytes;
            // Flips one bit. A changed coordinate or colour can still make a valid page, so both
            // outcomes are allowed, but a page that loads must also replay.
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            Page page;
            if (!page.read(changed)) {
                ++refused;
                continue;
            }
            QPainter p(&image);
            page.replay(p, QRectF(0, 0, 85, 110));
        }
    // Makes sure the loop met damage that the reader noticed.
    EXPECT_GT(refused, 0);
}

// The most a page may draw, at the printer's scale (1200 dots an inch), replays in two seconds.
struct HeaviestCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const HeaviestCase& c, std::ostream* os) { *os << c.name; }

std::vector<HeaviestCase> heaviestCases()
{
    PageBytes unfonted(8500, 11000, 50);
    for (int i = 0; i < 50; ++i)
        unfonted.text(100, 200 + i * 200, QByteArray(4096, 'x'));
    PageBytes filled(8500, 11000, 2);
    filled.u8(opBrush).u32(0xff000000).u8(1).u8(opRects).u32(60);
    for (int i = 0; i < 60; ++i)
        filled.rect(0, 0, 8500, 11000);
    // The turned case has the matrix 0.6, 0.8, -0.8, 0.6, a pure rotation as 0.36 + 0.64 is 1. It
    // leaves lengths alone, so a font of 10000 stays 10000 and is allowed, unlike the squashed and
    // sheared ones.
    return {
        {"text_before_any_font", unfonted.bytes()},
        {"the_largest_font", PageBytes(8500, 11000, 2).font("DejaVu Sans", 10000).text(0, 10000, QByteArray(59, 'W')).bytes()},
        {"the_largest_font_turned", PageBytes(8500, 11000, 3).transform(0.6, 0.8, -0.8, 0.6).font("DejaVu Sans", 10000).text(0, 10000, QByteArray(59, 'W')).bytes()},
        {"the_page_filled_sixty_times", filled.bytes()},
    };
}

class HeaviestPage : public ::testing::TestWithParam<HeaviestCase> {};

TEST_P(HeaviestPage, ReplaysAtThePrintersScaleInTwoSeconds)
{
    Page page;
    std::string why;
    ASSERT_TRUE(page.read(GetParam().bytes, &why)) << why;
    // A tenth of the target rectangle each way. The page is scaled as for 1200 dpi, 10200 by
    // 13200, while the image holds only its top left part and stays small.
    QImage image(1020, 1320, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Started after the page has been read, so the limit of 2000 milliseconds covers the replay
    // and the end of the painter, not the reading.
    QElapsedTimer timer;
    timer.start();
    {
        QPainter p(&image);
        page.replay(p, QRectF(0, 0, 10200, 13200));
    }
    EXPECT_LT(timer.elapsed(), 2000);
}

INSTANTIATE_TEST_SUITE_P(Pages, HeaviestPage, ::testing::ValuesIn(heaviestCases()),
                         [](const auto& info) { return std::string(info.param.name); });
