/*
 * Sets up, drives and reads back report runs for the tests. SetUp points the data files, the PDF
 * sink and TMPDIR at one temporary folder, so it has to run before anything is stored or started.
 * A test then stores its rows, starts a report and ticks the timer until the progress window is
 * gone, while Screen notes what that window showed. Afterwards the printed PDF is parsed with
 * pdftotext into pages, words and plain text.
 */
#include "ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cstdio>

#include "globals/Globals.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/DataFile.h"
#include "report/Printing.h"
#include "reports/ReportRunner.h"

namespace reports_test {

namespace {

// Gives an empty string when the program cannot start, takes over 30 seconds or exits with an
// error, so callers see a failure as no output.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext -bbox writes HTML, where "&" arrives as "&amp;"; this turns entities back so that
// words compare equal to the stored text.
std::string unescaped(const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText().toStdString(); }

} // namespace

bool PrintedPage::has(const std::string& word) const { return find(word) != nullptr; }

// Matches one whole word, so "Person 001", which is two words on the page, has to be sought in
// `text` instead. The pointer leads into `words` and lasts only while that vector is unchanged.
const Word* PrintedPage::find(const std::string& word) const
{
    auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == word; });
    return it == words.end() ? nullptr : &*it;
}

void Screen::windowChanged(rt::Window& window)
{
    if (!window.structure().ends_with("$PROGRESSWINDOW"))
        return;
    // The runner sets the bar before the text, so a new text comes with its bar.
    const Progress now{window.text(zavo::ProgressWindow::PROGRESS_PCTTEXT),
                       window.position(zavo::ProgressWindow::PROGRESS_THERMOMETER).w};
    // Only a text that differs from the last one is kept, so repeated notifications, or a bar that
    // moves under the same text, add no entry.
    if (!now.text.empty() && (progress_.empty() || progress_.back().text != now.text))
        progress_.push_back(now);
    if (titles_.empty() || titles_.back() != window.title())
        titles_.push_back(window.title());
}

void ReportTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    rt::DataFile::setDirectory(dir.path().toStdString());
    rt::printing::usePdfSink((dir.path() + "/job.pdf").toStdString());
    // The baseline that the fixture's jobsPrinted() subtracts, so jobs of earlier tests in the
    // same process do not count.
    jobsBefore = rt::printing::jobsPrinted();
    // Page-image folders go to the temporary folder: the test's own, to see what is left there.
    tmpBefore = qgetenv("TMPDIR");
    // `dir` was created with the fixture, before this change, so it does not lie inside itself.
    qputenv("TMPDIR", dir.path().toUtf8());
    GLO::REQUEST = 0;
    GLO::RESPONSE = 0;
    GLO::PREVIEWREQ = 1;
}

void ReportTest::TearDown()
{
    qputenv("TMPDIR", tmpBefore);
    EXPECT_EQ(zavo::peopleUseCount(), 0u) << "a report left the people file taken";
    EXPECT_EQ(zavo::relationsUseCount(), 0u) << "a report left the relations file taken";
}

void ReportTest::store(const std::vector<Person>& people, const std::vector<Relation>& relations)
{
    // The lambda captures by reference, so both lists must outlive the procedure. All rows of both
    // files go in between one logout and commit.
    ui.start([&] {
        zavo::usePeopleFile();
        zavo::useRelationsFile();
        rt::DataFile& peopleFile = zavo::peopleFile();
        rt::DataFile& relationsFile = zavo::relationsFile();
        rt::logout(2, {&peopleFile, &relationsFile});
        for (const Person& p : people) {
            // The record buffer is global; clearing it keeps fields of the previous row out of
            // this one.
            clear(NPD);
            rt::assignText(NPD.NAME, p.name);
            rt::assignText(NPD.ADDR1, p.addr1);
            rt::assignText(NPD.ADDR2, p.addr2);
            rt::assignText(NPD.ADDR3, p.addr3);
            NPD.FAMILYNBR = p.family;
            peopleFile.add();
            EXPECT_EQ(rt::errorCode(), 0) << rt::error();
        }
        for (const Relation& r : relations) {
            clear(CHI);
            CHI.FAMILYNBR = r.family;
            rt::assignText(CHI.CHILDNAME, r.name);
            relationsFile.add();
            EXPECT_EQ(rt::errorCode(), 0) << rt::error();
        }
        rt::commit();
        zavo::releaseRelationsFile();
        zavo::releasePeopleFile();
    });
}

// Storing backwards makes the file order differ from the name order, so a report that ignored the
// key would show it. Three digits keep names in number order up to 999; "Person 1000" would sort
// before "Person 101".
void ReportTest::storeNumbered(int n)
{
    std::vector<Person> people;
    for (int i = n; i >= 1; --i) {
        char name[24];
        std::snprintf(name, sizeof name, "Person %03d", i);
        people.push_back({name, "Street " + std::to_string(i), "Town", "Country", static_cast<std::int16_t>(i)});
    }
    store(people);
}

void ReportTest::startReport(void (*report)()) { ui.start(report); }

rt::Window* ReportTest::progressWindow() const
{
    for (rt::Window* w : ui.windows())
        if (w->structure().ends_with("$PROGRESSWINDOW"))
            return w;
    return nullptr;
}

rt::Window* ReportTest::previewWindow() const { return ui.window("PRINTPREVIEW$PREVIEWWINDOW"); }

// The ASSERT leaves only this function, so the calling test still goes on after a failure.
void ReportTest::printToTheEnd(void (*report)())
{
    startReport(report);
    ticksToFinish();
    EXPECT_EQ(GLO::RESPONSE, RESP::COMPLETED);
    ASSERT_EQ(jobsPrinted(), 1);
}

// The limit ends the loop for a report that never closes its window; the result is then `limit`.
// It is 0 when no progress window is open at the call.
int ReportTest::ticksToFinish(int limit)
{
    int ticks = 0;
    while (progressWindow() && ticks < limit) {
        ui.advance(1);
        ++ticks;
    }
    return ticks;
}

int ReportTest::pageImagesOnDisk() const
{
    int n = 0;
    for (const QString& folder : QDir(dir.path()).entryList({"zavo-pages-*"}, QDir::Dirs))
        n += static_cast<int>(QDir(dir.path() + "/" + folder).entryList(QDir::Files).size());
    return n;
}

int ReportTest::jobsPrinted() const { return rt::printing::jobsPrinted() - jobsBefore; }

bool ReportTest::havePoppler() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

// The first job has the plain name and later ones a number: job(2) reads job-2.pdf.
PrintedJob ReportTest::job(int n) const
{
    return readPrinted((dir.path() + (n == 1 ? QString("/job.pdf") : QString("/job-%1.pdf").arg(n))).toStdString());
}

// Reads the PDF in two ways: one -bbox run gives page sizes and word boxes, then one -layout run
// for each page gives its text.
PrintedJob readPrinted(const std::string& pdf)
{
    PrintedJob job;
    job.path = pdf;
    const QString path = QString::fromStdString(job.path);
    if (!QFile::exists(path))
        return job;
    static const QRegularExpression pageRe(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    // The lazy (.*?) ends each match at its own closing tag instead of the last one on the page.
    static const QRegularExpression wordRe(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>)re");
    const QString boxes = run("pdftotext", {"-bbox", path, "-"});
    for (const QString& pageHtml : boxes.split("</page>")) {
        // The piece after the last "</page>" has no page tag and is skipped, as is the single
        // empty piece left when pdftotext failed.
        const auto page = pageRe.match(pageHtml);
        if (!page.hasMatch())
            continue;
        PrintedPage printed;
        printed.width = page.captured(1).toDouble();
        printed.height = page.captured(2).toDouble();
        for (auto it = wordRe.globalMatch(pageHtml); it.hasNext();) {
            const auto w = it.next();
            printed.words.push_back({unescaped(w.captured(5)), w.captured(1).toDouble(), w.captured(2).toDouble(),
                                     w.captured(3).toDouble(), w.captured(4).toDouble()});
        }
        // pdftotext counts pages from 1, and this page is not in the list yet: with two pages
        // stored, this is page 3.
        const int number = static_cast<int>(job.pages.size()) + 1;
        printed.text = run("pdftotext", {"-layout", "-f", QString::number(number), "-l", QString::number(number),
                                         path, "-"})
                           .toStdString();
        job.pages.push_back(std::move(printed));
    }
    return job;
}

} // namespace reports_test
