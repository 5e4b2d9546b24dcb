// The main of every test program that needs Qt: an offscreen application unless the caller
// chose a platform (the real-window tests run under a virtual display), whose image controls
// measure page images as the program's do.
#include <gtest/gtest.h>

#include <QApplication>

#include "report/PageImage.h"

int main(int argc, char** argv)
{
    // Listing the tests at build time needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rt::pageimage::installPageMeasure();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
