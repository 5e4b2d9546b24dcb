// The preview's Qt tests run the real widgets offscreen.
#include <gtest/gtest.h>

#include <QApplication>

#include "report/PageImage.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rt::pageimage::installPageMeasure();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
