// The preview's tests draw page images with text, which needs a GUI application (offscreen).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "report/PageImage.h"

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    rt::pageimage::installPageMeasure();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
