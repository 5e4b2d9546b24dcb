// Window and control fonts from their definitions: the designed families are replaced by the
// installed metric-compatible ones, "System" is the desktop's font, and an empty name keeps
// what the window or control would have anyway.

#include <gtest/gtest.h>

#include <QApplication>

#include "qt/Resources.h"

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
