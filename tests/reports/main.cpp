#include <gtest/gtest.h>

#include <QGuiApplication>

#include "report/PageImage.h"

// Pages are painted with real fonts, which need a GUI application (no screen: offscreen).
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    rt::pageimage::installPageMeasure();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
