// The image control's natural size: a page image's page at 96 pixels per inch, in the dialog
// units of the window that shows it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "PageImages.h"
#include "core/Image.h"
#include "core/Model.h"

using namespace preview_test;

TEST(ImageSize, PageImagesMeasureTheirPage)
{
    struct Case {
        QSize pageMils;
        double duX, duY;
        int w, h;
    };
    const Case cases[] = {
        {letterPortrait, 1.5, 1.625, 544, 650},  // 816 x 1056 pixels
        {QSize(11000, 8500), 1.5, 1.625, 704, 502},
        {letterPortrait, 2.0, 2.0, 408, 528},
        {QSize(9500, 4125), 1.75, 1.875, 521, 211}, // a #10 envelope
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageMils.width()) + " x " + std::to_string(c.pageMils.height()));
        PageImages page(1, c.pageMils);
        const rt::PictureSize size = rt::pictureSize(page.file(1) + "      ", c.duX, c.duY); // as a list entry pads it
        EXPECT_EQ(size.w, c.w);
        EXPECT_EQ(size.h, c.h);
    }
}

TEST(ImageSize, UnreadableFilesHaveNoSize)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt"), truncated = dir.filePath("cut.pic");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    {
        PageImages page(1);
        QFile whole(QString::fromStdString(page.file(1)));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile cut(truncated);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(10));
    }
    for (const QString& path : {text, truncated, dir.filePath("missing.pic"), QString()}) {
        SCOPED_TRACE(path.toStdString());
        const rt::PictureSize size = rt::pictureSize(path.toStdString(), 1.5, 1.625);
        EXPECT_EQ(size.w, 0);
        EXPECT_EQ(size.h, 0);
    }
}

TEST(ImageSize, ControlOfDefaultSizeTakesItsPicturesSize)
{
    PageImages pages(1);
    PageImages landscape(1, QSize(11000, 8500));
    rt::Control image;
    image.type = rt::ControlType::Image;
    image.at = {1, 1, -1, -1};
    rt::setPicture(image, pages.file(1) + "   ", 1.5, 1.625);
    EXPECT_EQ(image.imageFile, pages.file(1));
    EXPECT_EQ((std::vector<int>{image.naturalW, image.naturalH, image.at.w, image.at.h}),
              (std::vector<int>{544, 650, 544, 650}));
    // Once it has a size of its own, a picture of another size keeps to it.
    rt::setPicture(image, landscape.file(1), 1.5, 1.625);
    EXPECT_EQ((std::vector<int>{image.naturalW, image.naturalH, image.at.w, image.at.h}),
              (std::vector<int>{704, 502, 544, 650}));
}
