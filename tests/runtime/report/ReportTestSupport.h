#pragma once
// Shared by the report engine's tests: sample people, a PDF sink in a fresh folder per test,
// and reading printed PDFs back with poppler's command-line tools.

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/Binding.h"
#include "core/FixedText.h"
#include "report/Printing.h"

namespace reporttest {

// Sends print jobs to the test program's own folder of stray jobs (the default in these tests).
void useTestSink();

// A people record buffer as the reports bind it.
struct PersonBuffer {
    char name[25];
    char addr1[25];
    char addr2[25];
    char addr3[25];
    char childName[20];

    void set(const std::string& n, const std::string& a1 = "", const std::string& a2 = "", const std::string& a3 = "")
    {
        rt::assignText(name, n);
        rt::assignText(addr1, a1);
        rt::assignText(addr2, a2);
        rt::assignText(addr3, a3);
    }
    rt::Bindings personBindings()
    {
        return {{"?NPD:NAME", rt::bindText(name)},
                {"?NPD:ADDR1", rt::bindText(addr1)},
                {"?NPD:ADDR2", rt::bindText(addr2)},
                {"?NPD:ADDR3", rt::bindText(addr3)}};
    }
    rt::Bindings allBindings()
    {
        rt::Bindings b = personBindings();
        b.push_back({"?CHI:CHILDNAME", rt::bindText(childName)});
        return b;
    }
};

struct SamplePerson {
    std::string name, addr1, addr2, addr3;
};

// "Person 01", "Street 01", ... for bulk layouts.
inline SamplePerson numberedPerson(int n)
{
    const std::string k = (n < 10 ? "0" : "") + std::to_string(n);
    return {"Person " + k, k + " Main Street", "Springfield " + k, "Region " + k};
}

inline bool haveTool(const char* tool)
{
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

inline std::string run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput().toStdString();
}

inline std::string pdfText(const std::string& pdf, int page = 0)
{
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    args << QString::fromStdString(pdf) << "-";
    return run("pdftotext", args);
}

// pdfinfo's "Pages:" and "Page size:" lines.
struct PdfInfo {
    int pages = 0;
    std::string pageSize;   // e.g. "792 x 612 pts (letter)"
    std::string title;
};

inline PdfInfo pdfInfo(const std::string& pdf)
{
    PdfInfo info;
    const QString out = QString::fromStdString(run("pdfinfo", {QString::fromStdString(pdf)}));
    for (const QString& line : out.split('\n')) {
        if (line.startsWith("Pages:"))
            info.pages = line.mid(6).trimmed().toInt();
        if (line.startsWith("Page size:"))
            info.pageSize = line.mid(10).trimmed().toStdString();
        if (line.startsWith("Title:"))
            info.title = line.mid(6).trimmed().toStdString();
    }
    return info;
}

// Page `page` of the PDF as an image at `dpi`.
inline QImage pdfPage(const std::string& pdf, int page, int dpi, const QString& folder)
{
    const QString prefix = folder + "/raster";
    run("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l", QString::number(page),
                     "-singlefile", QString::fromStdString(pdf), prefix});
    return QImage(prefix + ".png");
}

// The dark pixels' extent along one row or column of an image.
struct Extent {
    int first = -1, last = -1;
    int length() const { return first < 0 ? 0 : last - first + 1; }
};

inline Extent darkAlongRow(const QImage& image, int y)
{
    Extent e;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) {
            if (e.first < 0)
                e.first = x;
            e.last = x;
        }
    return e;
}

inline Extent darkAlongColumn(const QImage& image, int x)
{
    Extent e;
    for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) < 128) {
            if (e.first < 0)
                e.first = y;
            e.last = y;
        }
    return e;
}

#define REQUIRE_POPPLER()                                                                       \
    do {                                                                                        \
        if (!reporttest::haveTool("pdftotext") || !reporttest::haveTool("pdfinfo") ||           \
            !reporttest::haveTool("pdftoppm"))                                                  \
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdftoppm) are not installed";  \
    } while (0)

// Every print job of the test goes to numbered PDFs in a fresh folder.
class PdfSinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        rt::printing::usePdfSink(pdf(1));
        jobsBefore = rt::printing::jobsPrinted();
    }
    void TearDown() override { useTestSink(); }

    // The file job n of this test goes to.
    std::string pdf(int job) const
    {
        return (folder.path() + (job == 1 ? QString("/out.pdf") : QString("/out-%1.pdf").arg(job))).toStdString();
    }
    int jobs() const { return rt::printing::jobsPrinted() - jobsBefore; }

    QTemporaryDir folder;
    int jobsBefore = 0;
};

} // namespace reporttest
