#pragma once
// What the report tests share: a fresh data folder and PDF sink per test, people and relations
// stored as another procedure would store them, the progress window's texts as the user saw
// them change, and printed pages read back from the PDF.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Window.h"
#include "testing/Headless.h"

namespace reports_test {

struct Person {
    std::string name, addr1, addr2, addr3;
    std::int16_t family = 0;
};

struct Relation {
    std::int16_t family = 0;
    std::string name;
};

// A word of a printed page, with its box in points from the page's top left.
struct Word {
    std::string text;
    double x = 0, y = 0, right = 0, bottom = 0;
};

struct PrintedPage {
    double width = 0, height = 0; // points
    std::vector<Word> words;
    std::string text;             // the page as `pdftotext -layout` lays it out
    bool has(const std::string& word) const;
    const Word* find(const std::string& word) const; // the first such word, or null
};

// Everything one print job put on paper.
struct PrintedJob {
    std::string path;
    std::vector<PrintedPage> pages;
};

// A printed PDF read back (no pages when there is no such file).
PrintedJob readPrinted(const std::string& pdf);

// The headless front end that also keeps every percentage text the user saw in a progress
// window, with the bar's width beside it, in the order they appeared.
class Screen : public rt::testing::Headless {
public:
    struct Progress {
        std::string text;
        int barWidth = 0;
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    void windowChanged(rt::Window& window) override;
    const std::vector<Progress>& progressSeen() const { return progress_; }
    std::vector<std::string> titlesSeen() const { return titles_; }

private:
    std::vector<Progress> progress_;
    std::vector<std::string> titles_;
};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void store(const std::vector<Person>& people, const std::vector<Relation>& relations = {});
    // `n` people named "Person 001" ... in name order, stored in the reverse order.
    void storeNumbered(int n);

    // Starts a report on a thread of its own, as the frame's menu does.
    void startReport(void (*report)());
    rt::Window* progressWindow() const;
    rt::Window* previewWindow() const;
    // Runs a report that prints at once to its end: it completes with one job printed.
    void printToTheEnd(void (*report)());
    // Lets the timer tick until the report's progress window has gone; returns the ticks.
    int ticksToFinish(int limit = 1000);

    // Page images lying on disk now, in every page-image folder of the test's runs.
    int pageImagesOnDisk() const;

    // The jobs printed since the test began, read back from the PDF sink.
    int jobsPrinted() const;
    PrintedJob job(int n = 1) const; // 1: the test's first job
    static bool havePoppler();

    Screen ui;
    QTemporaryDir dir;
    int jobsBefore = 0;
    QByteArray tmpBefore;
};

#define SKIP_WITHOUT_POPPLER()                                                                  \
    do {                                                                                        \
        if (!ReportTest::havePoppler())                                                         \
            GTEST_SKIP() << "pdftotext/pdfinfo (poppler-utils) are not installed";              \
    } while (0)

} // namespace reports_test
