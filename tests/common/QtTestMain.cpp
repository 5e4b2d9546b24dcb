// The main of every test program that needs Qt: an offscreen application unless the caller
// chose a platform (the real-window tests run under a virtual display).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    // Listing the tests at build time needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
