// The three reports as they come out of the printer.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ostream>

#include <QProcess>
#include <QString>

#include "ForeignTools.h"
#include "ReportFixture.h"
#include "globals/Globals.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "reports/ReportRunner.h"
#include "reports/Reports.h"
#include "core/Runtime.h"

namespace reports_test {
namespace {

constexpr double PointsPerInch = 72.0;
// Control numbers in the preview window: PAGECOUNT is read as text ("of  1"), while PRINT and
// CLOSE are the buttons the envelope cases press.
constexpr int PAGECOUNT = 9, PRINT = 12, CLOSE = 13;

// The words of a page in reading order (top to bottom, then left to right).
std::vector<Word> inReadingOrder(std::vector<Word> words)
{
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (std::abs(a.y - b.y) > 2)
            return a.y < b.y;
        return a.x < b.x;
    });
    return words;
}

// ---- the name and address report


TEST_F(ReportTest, NameAndAddressListsPeopleInStoredOrderWithTheirRelations)
{
    GLO::PREVIEWREQ = 0;
    // The people are deliberately not in alphabetical order, so a report that sorted them would
    // fail. Adam and Bob share family 2, Mia's family 3 has no relations, and family 1 has its
    // relations stored as Zoe before Ann to show that these are sorted.
    store({{"Zed Zulu", "1 Zebra Road", "Zetown", "Zland", 1},
           {"Adam Apple", "2 Apple Lane", "Atown", "Aland", 2},
           {"Mia Moon", "3 Moon Street", "Mtown", "Mland", 3},
           {"Bob Bee", "4 Bee Way", "Btown", "Bland", 2}},
          {{1, "Zoe"}, {2, "Carl"}, {1, "Ann"}, {7, "Orphan"}});
    printToTheEnd(&REPORTBYNAME);
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(printed.pages.size(), 1u);
    const PrintedPage& page = printed.pages[0];
    EXPECT_GT(page.width, page.height) << "landscape";
    for (const char* heading : {"Name and Address Report", "Address1", "Address2", "Address3"})
        EXPECT_NE(page.text.find(heading), std::string::npos) << heading;

    // Each person in file order, each followed by the relations of its family in name order;
    // "Orphan" belongs to no person and is never printed.
    std::vector<std::string> lines;
    // Only whole words equal to one of these first names are kept, so surnames, streets and
    // headings such as "Zulu" or "Zebra" drop out. What remains is the order in which the lines
    // come down the page.
    for (const Word& w : inReadingOrder(page.words))
        for (const char* first : {"Zed", "Adam", "Mia", "Bob", "Ann", "Zoe", "Carl", "Orphan"})
            if (w.text == first)
                lines.push_back(first);
    // Carl appears twice because relations hang on the family number: both Adam and Bob carry 2.
    // Mia is followed directly by Bob, since no relation has her number 3.
    EXPECT_EQ(lines, (std::vector<std::string>{"Zed", "Ann", "Zoe", "Adam", "Carl", "Mia", "Bob", "Carl"}));

    // A person's line carries the address in its columns; relations are indented under the name.
    const Word* name = page.find("Zed");
    const Word* street = page.find("Zebra");
    const Word* relation = page.find("Ann");
    // The pointers are dereferenced below, so a missing word has to end the test here.
    ASSERT_TRUE(name && street && relation);
    EXPECT_NEAR(street->y, name->y, 2.0);
    // The street must start more than 72 points right of the name, which shows that it stands in a
    // column of its own and doesn't merely follow the name.
    EXPECT_GT(street->x, name->x + PointsPerInch);
    EXPECT_GT(relation->x, name->x + PointsPerInch / 2);
    EXPECT_GT(relation->y, name->y);
}

TEST_F(ReportTest, NamesInEveryScriptPrintAsTheirLetters)
{
    // Liberation has no Chinese, Japanese or Korean glyphs: the text falls back to a font that
    // has them, so pdftotext reads the names back rather than boxes.
    GLO::PREVIEWREQ = 0;
    store({{"王小明", "1 和平路", "北京", "中国", 1}, {"山田太郎", "2 Ginza", "東京", "日本", 2},
           {"김민준", "3 Sejong-daero", "서울", "한국", 3}});
    startReport(&REPORTBYNAME);
    ticksToFinish();
    // Checked before the skip, so that even where the PDF can't be read back the test still proves
    // that exactly one job was printed.
    ASSERT_EQ(jobsPrinted(), 1);
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(printed.pages.size(), 1u);
    // pdftotext may read an ideograph shared with a radical as the radical: compare in NFKC.
    const QString text = QString::fromStdString(printed.pages[0].text).normalized(QString::NormalizationForm_KC);
    for (const char* word : {"王小明", "和平路", "山田太郎", "東京", "김민준", "서울"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word << " in:\n" << printed.pages[0].text;
    // Drawn with the fallback the package recommends, embedded in the file.
    QProcess fonts;
    fonts.start("pdffonts", {QString::fromStdString(printed.path)});
    // Waits at most ten seconds. The result is also false when pdffonts could not be started, so a
    // missing tool fails here and not as an empty font list below.
    ASSERT_TRUE(fonts.waitForFinished(10000));
    const QString embedded = QString::fromLocal8Bit(fonts.readAllStandardOutput());
    // Looks for part of the name only, because a PDF puts a tag such as "ABCDEF+" in front of the
    // name of a font embedded as a subset.
    EXPECT_TRUE(embedded.contains("NotoSansCJKsc")) << embedded.toStdString();
}

TEST_F(ReportTest, NameAndAddressContinuesOnTheNextPageUnderItsHeader)
{
    GLO::PREVIEWREQ = 0;
    // Forty people are more than one page holds. The test asks for at least two pages and leaves
    // the exact number open, so a small change of layout doesn't break it.
    storeNumbered(40);
    startReport(&REPORTBYNAME);
    ticksToFinish();
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_GE(printed.pages.size(), 2u);
    int people = 0;
    // The header is required on every page, while the people are summed over all pages: a total of
    // 40 shows that none is lost or printed twice at a page break.
    for (const PrintedPage& page : printed.pages) {
        EXPECT_NE(page.text.find("Name and Address Report"), std::string::npos);
        people += static_cast<int>(std::count_if(page.words.begin(), page.words.end(),
                                                 [](const Word& w) { return w.text == "Person"; }));
    }
    EXPECT_EQ(people, 40);
}

// Relations another program stored with names longer than their field of 20, sharing its
// width: each is printed once under its person, and the report ends.
TEST_F(ReportTest, NameAndAddressPrintsEachLongRelationNameOnce)
{
    GLO::PREVIEWREQ = 0;
    store({{"Ann Archer", "1 Arrow Street", "", "", 1}, {"Bob Baker", "2 Bread Lane", "", "", 2}});
    // Written straight into the database, past the field's limit. Three of family 1's names agree
    // in their first 20 characters and differ only after them: by "-2", by "-1" and by 30 blanks.
    // Cut to the field's width they are the same text, so a report that finds its place again by
    // name alone could repeat or skip one of them.
    foreign::sqlite3(dir.path().toStdString() + "/ZAVODEM2.db",
                     "INSERT INTO records(FAMILYNBR, CHILDNAME) VALUES (1, 'Abcdefghijklmnopqrst-2'), "
                     "(1, 'Abcdefghijklmnopqrst-1'), (1, 'Abcdefghijklmnopqrst' || printf('%30s', '')), "
                     "(1, 'Zed'), (2, 'Abcdefghijklmnopqrst-3');");
    printToTheEnd(&REPORTBYNAME);
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(printed.pages.size(), 1u);
    std::vector<std::string> lines;
    for (const Word& w : inReadingOrder(printed.pages[0].words))
        for (const char* first : {"Ann", "Bob", "Abcdefghijklmnopqrst", "Zed"})
            if (w.text == first)
                lines.push_back(first);
    // Three equal names under Ann stand for three separate records, and the one under Bob belongs
    // to family 2. Zed after them shows that the run of equal names was left behind.
    EXPECT_EQ(lines, (std::vector<std::string>{"Ann", "Abcdefghijklmnopqrst", "Abcdefghijklmnopqrst",
                                               "Abcdefghijklmnopqrst", "Zed", "Bob", "Abcdefghijklmnopqrst"}));
}

// ---- the labels

TEST_F(ReportTest, LabelsTwoUpInNameOrderElevenRowsToAPage)
{
    GLO::PREVIEWREQ = 0;
    // The count is one more than the 22 labels of a page, so that the second page gets a single
    // label and the footer. Storing from the highest number down makes the name order visible.
    storeNumbered(23); // stored from Person 023 down to Person 001
    startReport(&TWOUPLABELS);
    ticksToFinish();
    ASSERT_EQ(jobsPrinted(), 1);
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(printed.pages.size(), 2u);
    EXPECT_LT(printed.pages[0].width, printed.pages[0].height) << "portrait";

    // Page 1: Person 001 .. 022, two across and eleven rows down, one label every inch.
    // The sorted words outlive the pointers kept to them.
    const std::vector<Word> firstPage = inReadingOrder(printed.pages[0].words);
    std::vector<const Word*> labels;
    // Picks the three-character words that start with a digit, which are the numbers in "Person
    // 001" and so on. The cast matters because std::isdigit is undefined for a negative char, as a
    // byte of a non-ASCII letter can be.
    for (const Word& w : firstPage)
        if (w.text.size() == 3 && std::isdigit(static_cast<unsigned char>(w.text[0])))
            labels.push_back(&w);
    // The loop and the position checks index up to 21, so any other count must stop the test.
    ASSERT_EQ(labels.size(), 22u);
    for (int i = 0; i < 22; ++i) {
        // Room for three digits and the terminating null.
        char expected[4];
        std::snprintf(expected, sizeof expected, "%03d", i + 1);
        EXPECT_EQ(labels[i]->text, expected);
    }
    // Reading order runs across and then down: index 0 and 1 are the left and right label of the
    // first row, 2 is the left one of the second row, and 20 is the left one of the eleventh row
    // (10 rows of 2 before it), which puts it 10 inches or 720 points below the first.
    EXPECT_NEAR(labels[0]->y, labels[1]->y, 1.0);
    EXPECT_NEAR(labels[1]->x - labels[0]->x, 4.0 * PointsPerInch, 2.0);
    EXPECT_NEAR(labels[2]->y - labels[0]->y, 1.0 * PointsPerInch, 2.0);
    EXPECT_NEAR(labels[20]->y - labels[0]->y, 10.0 * PointsPerInch, 2.0);

    // Page 2: the 23rd label, then the count of every label printed.
    const PrintedPage& second = printed.pages[1];
    ASSERT_TRUE(second.has("023"));
    EXPECT_FALSE(second.has("022"));
    const auto footer = second.text.find("Labels Printed:");
    ASSERT_NE(footer, std::string::npos);
    EXPECT_GT(footer, second.text.find("Person 023"));
    // The search starts at the footer because "Person 023" further up contains "23" as well.
    EXPECT_NE(second.text.find("23", footer), std::string::npos);
}

TEST_F(ReportTest, OddCountLeavesTheRightLabelOfTheLastRowEmpty)
{
    GLO::PREVIEWREQ = 0;
    // Two labels fill the first row and 003 stands alone on the left of the second.
    storeNumbered(3);
    startReport(&TWOUPLABELS);
    ticksToFinish();
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(printed.pages.size(), 1u);
    const PrintedPage& page = printed.pages[0];
    const Word* first = page.find("001");
    const Word* third = page.find("003");
    ASSERT_TRUE(first && third);
    EXPECT_NEAR(third->x, first->x, 1.0);
    // The band of the last row starts 0.2 inch (14.4 points) above the name and is one label, 72
    // points, high. The footer can fall into it, so its words and the count "3" are left out
    // below.
    const double rowTop = third->y - 0.2 * PointsPerInch, rowBottom = rowTop + PointsPerInch;
    for (const Word& w : page.words)
        if (w.y > rowTop && w.y < rowBottom && w.text != "Labels" && w.text != "Printed:" && w.text != "3") {
            // The right label starts 4 inches from the left one, so a word beyond 3.5 inches (252
            // points) would belong to it.
            EXPECT_LT(w.x, first->x + 3.5 * PointsPerInch) << "something on the right label: " << w.text;
        }
    EXPECT_NE(page.text.find("Labels Printed:"), std::string::npos);
}

// ---- the envelope

class Envelope : public ReportTest {
protected:
    // The browse's thread: it made a person current (not one of the stored ones) and calls the
    // envelope directly, then reads the response.
    void callFromBrowse()
    {
        // The person and both globals are set on the thread that makes the call. PRINTENVELOPE
        // does not return until its question and its run are over, so callFromBrowse comes back to
        // the test while the call may still be waiting for an answer.
        ui.start([this] {
            clear(NPD);
            rt::assignText(NPD.NAME, "Eve Envelope");
            rt::assignText(NPD.ADDR1, "9 Post Road");
            rt::assignText(NPD.ADDR2, "Letterton");
            rt::assignText(NPD.ADDR3, "Mailshire");
            GLO::REQUEST = requestBefore;
            GLO::RESPONSE = responseBefore;
            PRINTENVELOPE();
            // Reached only when the procedure has returned. Until then both copies keep their -1.
            requestAfter = GLO::REQUEST;
            responseAfter = GLO::RESPONSE;
        });
    }
    void SetUp() override
    {
        ReportTest::SetUp();
        // Someone other than the person in the buffer, so an envelope made from the file and not
        // from NPD would show the word "Stored".
        store({{"Stored Person", "1 Other Street", "Elsewhere", "Nowhere", 5}});
    }
    // Looks the window up by name on each call, so a test gets null as long as it is not open.
    rt::Window* envelopeProgress() const { return ui.window("PRINTENVELOPE$PROGRESSWINDOW"); }

    // Values a browse could plausibly hold when it calls. They are set just before the call, so
    // that a test can tell an untouched global from one the envelope has reset.
    std::int32_t requestBefore = REQ::CHANGE, responseBefore = RESP::COMPLETED;
    std::int32_t requestAfter = -1, responseAfter = -1;
};

TEST_F(Envelope, AsksWhetherToPreview)
{
    callFromBrowse();
    const rt::MessageRequest* box = ui.messageBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, "Do you wish to PREVIEW this Report?");
    EXPECT_EQ(box->caption, "Preview");
    EXPECT_EQ(box->icon, rt::Stock::Question);
    EXPECT_EQ(box->buttons, rt::Button::Yes | rt::Button::No | rt::Button::Cancel);
    EXPECT_EQ(box->defaultButton, rt::Button::Yes);
    EXPECT_EQ(envelopeProgress(), nullptr) << "the question comes before the progress window";
    // The calling thread is waiting for this answer. Without it the test would end with the call
    // still open.
    ui.answer(rt::Button::Cancel);
}

TEST_F(Envelope, CancelInTheQuestionLeavesEverythingAsItWas)
{
    callFromBrowse();
    ui.answer(rt::Button::Cancel);
    EXPECT_EQ(requestAfter, requestBefore);
    EXPECT_EQ(responseAfter, responseBefore);
    EXPECT_TRUE(ui.progressSeen().empty()) << "no progress window was shown";
    EXPECT_EQ(jobsPrinted(), 0);
    // The call has returned, so its thread has ended too.
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 0);
}

TEST_F(Envelope, NoPrintsTwoEnvelopesForThePersonInTheBuffer)
{
    callFromBrowse();
    ui.answer(rt::Button::No);
    rt::Window* progress = envelopeProgress();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->title(), "Printing Report");
    EXPECT_EQ(progress->text(zavo::ProgressWindow::PROGRESS_PCTTEXT), "0.0% Completed");
    EXPECT_EQ(progress->position(zavo::ProgressWindow::PROGRESS_THERMOMETER).w, 0);
    // The people file is in use once during the run, although the printed person comes from the
    // buffer.
    EXPECT_EQ(zavo::peopleUseCount(), 1u);
    // A single tick completes the run, both copies included.
    ui.advance(1);
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 0);
    EXPECT_EQ(responseAfter, RESP::COMPLETED);
    // Once the question is answered with No, the request is reset to 0. Cancel in the question
    // leaves it as the caller set it.
    EXPECT_EQ(requestAfter, 0);
    ASSERT_EQ(jobsPrinted(), 1);
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(printed.pages.size(), 2u) << "two copies";
    for (const PrintedPage& page : printed.pages) {
        // Envelope #10, landscape: 9 1/2 by 4 1/8 inches.
        EXPECT_NEAR(page.width, 9.5 * PointsPerInch, 1.0);
        EXPECT_NEAR(page.height, 4.125 * PointsPerInch, 1.0);
        EXPECT_NE(page.text.find("This is the Return Address Area"), std::string::npos);
        EXPECT_FALSE(page.has("Stored"));
        const Word* name = page.find("Eve");
        ASSERT_NE(name, nullptr);
        // From the left edge 3.958 inches is about 285 points, and 1.563 inches from the top about
        // 112.5. The vertical tolerance is wider than the horizontal one.
        EXPECT_NEAR(name->x, 3.958 * PointsPerInch, 4.0);
        EXPECT_NEAR(name->y, 1.563 * PointsPerInch, 6.0);
        const Word* town = page.find("Mailshire");
        ASSERT_NE(town, nullptr);
        // The third address line is three lines below the name at 0.208 inch each, about 45
        // points.
        EXPECT_NEAR(town->y - name->y, 3 * 0.208 * PointsPerInch, 2.0);
    }
}

struct EnvelopePreviewCase {
    const char* name;
    int button;
    int jobs;
};
// GoogleTest finds this by the argument's type and uses it to show the parameter in its messages;
// without it the struct would appear as raw bytes.
void PrintTo(const EnvelopePreviewCase& c, std::ostream* os) { *os << c.name; }

// Envelope already derives from the GoogleTest base class through ReportTest, so only the
// parameter interface is added. TestWithParam would bring in that base a second time.
class EnvelopePreview : public Envelope, public ::testing::WithParamInterface<EnvelopePreviewCase> {};

TEST_P(EnvelopePreview, YesShowsOnePageThatPrintsOnlyFromThePreview)
{
    callFromBrowse();
    ui.answer(rt::Button::Yes);
    EXPECT_EQ(envelopeProgress()->title(), "Generating Report");
    ui.advance(1);
    rt::Window* preview = previewWindow();
    ASSERT_NE(preview, nullptr);
    // The preview counts the envelope once, although printing it makes two copies.
    EXPECT_EQ(preview->text(PAGECOUNT), "of  1");
    // Nothing may reach the printer while the preview is still open; the button pressed next
    // decides.
    EXPECT_EQ(jobsPrinted(), 0);
    ui.press(*preview, GetParam().button);
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 0);
    EXPECT_EQ(responseAfter, RESP::COMPLETED);
    ASSERT_EQ(jobsPrinted(), GetParam().jobs);
    // After Close there is no job to read.
    if (GetParam().jobs == 0)
        return;
    SKIP_WITHOUT_POPPLER();
    const PrintedJob printed = job();
    ASSERT_EQ(printed.pages.size(), 2u) << "two copies of the previewed envelope";
    EXPECT_TRUE(printed.pages[1].has("Eve"));
}

// The name of each case becomes the last part of its test name, so it may hold only letters,
// digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Envelope, EnvelopePreview,
                         ::testing::Values(EnvelopePreviewCase{"Print", PRINT, 1},
                                           EnvelopePreviewCase{"Close", CLOSE, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Envelope, CancelBeforeTheFirstTickPrintsNothing)
{
    callFromBrowse();
    ui.answer(rt::Button::No);
    ui.press(*envelopeProgress(), zavo::ProgressWindow::PROGRESS_CANCEL);
    // The run would have needed one tick. Three more show that none arriving after the Cancel
    // starts it again.
    ui.advance(3);
    EXPECT_EQ(rt::runtime().threads().liveThreads(), 0);
    EXPECT_EQ(responseAfter, RESP::CANCELLED);
    EXPECT_EQ(jobsPrinted(), 0);
}

} // namespace
} // namespace reports_test
