// The shell's artwork and help as the program embeds them.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cstdint>
#include <set>

namespace {
// A file that cannot be opened gives an empty array, so callers check size or emptiness before
// reading bytes.
QByteArray resource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Reads four bytes, lowest first: D6 EA 00 00 gives 0xEAD6, or 60118. Going through uint8_t keeps
// a byte above 7F from being sign-extended over the higher ones. The caller must make sure that at
// + 3 is inside the array.
std::uint32_t u32(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t u16(const QByteArray& b, int at) { return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8); }
} // namespace

TEST(ShellResources, SplashPictureIsALengthThenAWhole16ColourBitmap)
{
    const QByteArray res = resource(":/splash/ZAVOLOGO_BMP.res");
    // Must stop the test on failure, since the header reads below index the bytes without a bounds
    // check.
    ASSERT_EQ(res.size(), 4 + 60118);
    EXPECT_EQ(u32(res, 0), 60118u);
    const QByteArray bmp = res.mid(4);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(u32(bmp, 2), 60118u);       // file size
    // The palette takes 16 entries of 4 bytes, so pixels start at 118, and 118 + 60000 gives the
    // 60118 above.
    EXPECT_EQ(u32(bmp, 10), 14u + 40 + 64); // pixels follow the 16-entry palette
    EXPECT_EQ(u32(bmp, 14), 40u);          // information header
    EXPECT_EQ(u32(bmp, 18), 400u);
    EXPECT_EQ(u32(bmp, 22), 300u);         // positive: rows bottom-up
    EXPECT_EQ(u16(bmp, 26), 1u);           // planes
    EXPECT_EQ(u16(bmp, 28), 4u);           // bits per pixel
    EXPECT_EQ(u32(bmp, 30), 0u);           // uncompressed
    // 400 pixels at 4 bits fill 200 bytes, already a multiple of four, so rows carry no padding.
    EXPECT_EQ(u32(bmp, 34), 60000u);       // 300 rows of 200 bytes
    EXPECT_EQ(u32(bmp, 46), 16u);          // colours

    const QImage image = QImage::fromData(bmp, "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_EQ(image.colorCount(), 16);
    // A drawn logo, not a blank: most of the palette is used.
    std::set<int> used;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            used.insert(image.pixelIndex(x, y));
    EXPECT_GE(used.size(), 10u);
}

TEST(ShellResources, FrameIconIsAValidPicture)
{
    QSvgRenderer icon(QStringLiteral(":/icons/ZEDIRO.svg"));
    EXPECT_TRUE(icon.isValid());
}

// Every link of the help pages leads to a page and a subject that exist.
TEST(ShellResources, HelpLinksResolve)
{
    const QStringList pages = {"index.html", "search.html", "howto.html"};
    int links = 0;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString html = QString::fromUtf8(resource(":/help/" + page));
        ASSERT_FALSE(html.isEmpty());
        // Group 1 is the page and group 2 the subject after '#'. A link that starts with '#'
        // leaves group 1 empty and means the current page. An outside address would be looked up
        // under :/help/ too, and fail.
        const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(?:#([^\"]*))?\""));
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            const QString targetHtml = QString::fromUtf8(resource(":/help/" + target));
            EXPECT_FALSE(targetHtml.isEmpty()) << "no page " << target.toStdString();
            if (!m.captured(2).isEmpty()) {
                // Only a name attribute counts as a subject; an id alone does not match.
                EXPECT_TRUE(targetHtml.contains("name=\"" + m.captured(2) + "\""))
                    << target.toStdString() << " has no subject " << m.captured(2).toStdString();
            }
            ++links;
        }
    }
    // Without a minimum, a pattern that matched nothing would let the test pass unchecked.
    EXPECT_GT(links, 40);
}
