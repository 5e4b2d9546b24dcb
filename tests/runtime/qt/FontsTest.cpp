// Window and control fonts from their definitions: the designed families are replaced by the
// installed metric-compatible ones, "System" is the desktop's font, and an empty name keeps
// what the window or control would have anyway.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "qt/Resources.h"
#include "report/FontFallback.h"

using rt::Font;

TEST(Fonts, DesignedFamiliesBecomeTheInstalledOnes)
{
    const QString desktop = QApplication::font().family();
    QFont window = QApplication::font();
    window.setFamily("Liberation Serif");
    struct Case {
        const char* name;
        QString windowFamily, controlFamily; // in a window whose font is Liberation Serif
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans", "Liberation Sans"},
        {"ARIAL   ", "Liberation Sans", "Liberation Sans"}, // any case, blank padded
        {"Courier New", "Liberation Mono", "Liberation Mono"},
        {"System", desktop, desktop},
        {"", desktop, "Liberation Serif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rt::qt::windowFont(Font{c.name, 0, 0}).family(), c.windowFamily);
        EXPECT_EQ(rt::qt::controlFont(Font{c.name, 0, 0}, window).family(), c.controlFamily);
    }
}

namespace {
// The families the letters from..from+length of `text` are drawn from in `font`.
QStringList familiesDrawing(const QString& text, const QFont& font, int from, int length)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns(from, length))
        families << run.rawFont().familyName();
    return families;
}
} // namespace

// The desktop's default family is often a name fontconfig stands in for ("Sans Serif"): its
// Latin letters stay the desktop's, only the letters it lacks come from the CJK font.
TEST(Fonts, TheDesktopFontFallsBackOnlyForTheLettersItLacks)
{
    rt::installFontFallbacks();
    QFont font = QApplication::font();
    font.setPointSize(29); // a size no other test has made, so its engine is made here
    const QString text = QString::fromUtf8("Name \u738b\u5c0f\u660e");
    const QStringList latin = familiesDrawing(text, font, 0, 4);
    ASSERT_FALSE(latin.isEmpty());
    EXPECT_FALSE(latin.contains("Noto Sans CJK SC", Qt::CaseInsensitive)) << latin.join(", ").toStdString();
    const QStringList cjk = familiesDrawing(text, font, 5, 3);
    EXPECT_TRUE(cjk.contains("Noto Sans CJK SC", Qt::CaseInsensitive)) << cjk.join(", ").toStdString();
}
