// The report engine paints with fonts, so its tests run inside a (windowless) Qt application.
// Every print job goes to a PDF in a private folder unless a test chooses otherwise, so that
// no test depends on the printers of the machine it runs on.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "report/Printing.h"

namespace reporttest {
namespace {
QTemporaryDir* strayJobs = nullptr;
}
void useTestSink()
{
    rt::printing::usePdfSink((strayJobs->path() + "/stray.pdf").toStdString());
}
} // namespace reporttest

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir strayJobs;
    reporttest::strayJobs = &strayJobs;
    reporttest::useTestSink();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
