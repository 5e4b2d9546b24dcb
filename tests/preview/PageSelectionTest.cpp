// "Pages to Print" and Print: which pages stay in the list, which image files go, the message
// for a malformed entry.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <set>

#include "PreviewFixture.h"
#include "core/Events.h"
#include "core/Runtime.h"

using namespace preview_test;

namespace {
// Pages 1 to n in order, the expected result when nothing is left out; 0 gives an empty vector.
std::vector<int> pagesUpTo(int n)
{
    std::vector<int> pages(static_cast<std::size_t>(n));
    std::iota(pages.begin(), pages.end(), 1);
    return pages;
}

std::string invalidText(const std::string& entry) { return "\"" + entry + "\" is invalid."; }

class SelectionTest : public PreviewTest {
protected:
    // Types `entry` into "Pages to Print", answers the error message if one comes, and
    // presses Print. Returns the text of the message, or blank.
    std::string printWith(const std::string& entry)
    {
        type("?PGSTOPRINT", entry);
        std::string shown;
        // The message comes from the typing itself, so it has to be answered before Print is
        // pressed.
        if (const rt::MessageRequest* box = ui.messageBox()) {
            shown = box->text;
            ui.answer(rt::Button::Ok);
        }
        press("?PRINT");
        return shown;
    }
};
} // namespace

TEST_F(SelectionTest, EntriesOnATenPagePreview)
{
    struct Case {
        const char* entry;
        std::vector<int> printed; // empty: the entry is invalid and every page prints
    };
    // A range that ends below its start shrinks to the start, so "3-1" is page 3, and an open end
    // as in "5-" does the same. A third number is ignored: "1-2-3" is 1 to 2. One trailing comma
    // is allowed, but an empty part between commas counts as page 0 and spoils the entry. 65537
    // would wrap to 1 in 16 bits and make "1-65537" look valid.
    const Case cases[] = {
        {"3", {3}},
        {"1-3,5", {1, 2, 3, 5}},
        {"2,2,2", {2}},
        {"3-1", {3}},
        {"5-", {5}},
        {"1,2,", {1, 2}},
        {"1-2-3", {1, 2}},
        {"9-10,1", {1, 9, 10}},
        {"10", {10}},
        {"4-20", {}},
        {"0", {}},
        {"11", {}},
        {"-3", {}},
        {"1,,2", {}},
        {",", {}},
        {"99999999999999999999", {}}, // read at its full value: far above 10
        {"1-65537", {}},
        {" 3", {}},
        {"3 ,4", {}},
        {"1a", {}},
        {"all", pagesUpTo(10)},
        {"All ", pagesUpTo(10)},
        {"ALL", pagesUpTo(10)},
        {"    ", pagesUpTo(10)},
        {"", pagesUpTo(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("entry \"") + c.entry + "\"");
        // Printing a selection deletes files, so each entry gets ten new pages and a new preview.
        PageImages pages(10);
        open(pages);
        const std::string message = printWith(c.entry);
        const bool invalid = c.printed.empty();
        const std::vector<int> printed = invalid ? pagesUpTo(10) : c.printed;
        EXPECT_EQ(message, invalid ? invalidText(rt::clip(c.entry)) : "");
        EXPECT_EQ(result(), 1);
        EXPECT_EQ(pages.pagesInList(), printed);
        EXPECT_EQ(pages.pagesOnDisk(), printed);
    }
}

TEST_F(SelectionTest, MalformedEntryIsReportedAndFallsBackToAllPages)
{
    PageImages pages(5);
    open(pages);
    // Page 9 is past the end of five pages, so the message is up before Print is pressed.
    type("?PGSTOPRINT", "9");
    ASSERT_NE(ui.messageBox(), nullptr);
    const rt::testing::ShownMessage& box = ui.messagesShown().back();
    EXPECT_EQ(box.text, "\"9\" is invalid.");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, rt::Stock::Exclamation);
    EXPECT_EQ(box.buttons, rt::Button::Ok);
    EXPECT_EQ(box.defaultButton, rt::Button::Ok);
    ui.answer(rt::Button::Ok);
    // The rejected entry is replaced, so the Print below finds "All" and takes all five pages.
    EXPECT_EQ(text("?PGSTOPRINT"), "All");
    EXPECT_EQ(preview().focus(), field("?PGSTOPRINT"));
    press("?PRINT");
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(pages.pagesInList(), pagesUpTo(5));
}

TEST_F(SelectionTest, ChosenRangeDeletesTheOtherPagesFiles)
{
    PageImages pages(5);
    open(pages);
    EXPECT_EQ(printWith("2-3"), "");
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(pages.pagesInList(), (std::vector<int>{2, 3}));
    EXPECT_EQ(pages.pagesOnDisk(), (std::vector<int>{2, 3}));
    EXPECT_EQ(ui.count(PreviewStructure), 0);
}

TEST_F(SelectionTest, LaterEntryReplacesTheSelection)
{
    PageImages pages(5);
    open(pages);
    // Typing a selection must not delete anything yet, or the "all" that follows could not bring
    // pages 1, 4 and 5 back.
    type("?PGSTOPRINT", "2-3");
    EXPECT_EQ(printWith("all"), "");
    EXPECT_EQ(pages.pagesInList(), pagesUpTo(5));
    EXPECT_EQ(pages.pagesOnDisk(), pagesUpTo(5));
}

TEST_F(SelectionTest, FullLengthEntryIsReadToItsEnd)
{
    PageImages pages(16);
    open(pages);
    const std::string entry = "1,2,3,4,5,6,7,8,9,10,11,12,13,14";
    // Nine one-digit and five two-digit numbers make 19 digits, and 13 commas bring them to 32.
    // Losing the last character would turn 14 into a second 1 and print only 13 pages.
    ASSERT_EQ(entry.size(), 32u);
    EXPECT_EQ(printWith(entry), "");
    EXPECT_EQ(pages.pagesInList(), pagesUpTo(14));
    EXPECT_EQ(pages.pagesOnDisk(), pagesUpTo(14));
}

TEST_F(SelectionTest, SelectionWorksBeyond255Pages)
{
    PageImages pages(300);
    open(pages);
    // In 8 bits 256 would become 0 and 300 would become 44, so a page number kept in one byte
    // shows up here.
    EXPECT_EQ(printWith("1,256-258,300"), "");
    EXPECT_EQ(pages.pagesInList(), (std::vector<int>{1, 256, 257, 258, 300}));
    EXPECT_EQ(pages.pagesOnDisk().size(), 5u);
}

TEST_F(SelectionTest, PrintWithAllDeletesNothing)
{
    PageImages pages(3);
    open(pages);
    press("?PRINT");
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(pages.pagesInList(), pagesUpTo(3));
    EXPECT_EQ(pages.pagesOnDisk(), pagesUpTo(3));
}

TEST_F(SelectionTest, CloseAfterASelectionDeletesNothing)
{
    PageImages pages(5);
    open(pages);
    type("?PGSTOPRINT", "2-3");
    // The selection takes effect on Print only; Close ends with result 2 instead of 1 and leaves
    // list and files whole.
    press("?CLOSE");
    EXPECT_EQ(result(), 2);
    EXPECT_EQ(pages.pagesInList(), pagesUpTo(5));
    EXPECT_EQ(pages.pagesOnDisk(), pagesUpTo(5));
}

TEST_F(SelectionTest, SecondPrintQueuedBehindTheFirstChangesNothing)
{
    PageImages pages(5);
    open(pages);
    type("?PGSTOPRINT", "2-3");
    {
        rt::BatonGuard guard; // a double click on Print: both presses wait in the queue
        preview().post(rt::Event::Accepted, field("?PRINT"));
        preview().post(rt::Event::Accepted, field("?PRINT"));
    }
    ui.settle();
    EXPECT_EQ(result(), 1);
    // After the first Print the list has two entries, pages 2 and 3. Applying "2-3" to that list
    // again would take its second entry, page 3, and lose page 2.
    EXPECT_EQ(pages.pagesInList(), (std::vector<int>{2, 3}));
    EXPECT_EQ(pages.pagesOnDisk(), (std::vector<int>{2, 3}));
}

TEST_F(SelectionTest, FileThatIsNoPageImageIsLeftAlone)
{
    QTemporaryDir dir;
    const std::string own = dir.filePath("my-own-file.pic").toStdString();
    {
        QFile f(QString::fromStdString(own));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own file");
    }
    PageImages pages(2);
    // The foreign file becomes the third entry, which the selection "1" drops from the list like
    // page 2.
    pages.appendForeign(own);
    open(pages);
    EXPECT_EQ(printWith("1"), "");
    EXPECT_EQ(pages.pagesInList(), (std::vector<int>{1})); // only the chosen page prints
    EXPECT_EQ(pages.pagesOnDisk(), (std::vector<int>{1}));
    // Checked separately because pagesOnDisk looks only at the files PageImages wrote.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(own)));
}

namespace {
// The chosen pages by a reading of the entry's rules of its own: split at the commas; each
// part is a number, optionally "-" and a second number; no page may be 0 or past the end.
// Empty for every page, nullopt for an invalid entry.
std::optional<std::set<int>> chosenPages(std::string entry, int pageCount)
{
    // Only trailing blanks are dropped. A leading one stays and fails the character check below,
    // so "All " is every page but " 3" is invalid.
    while (!entry.empty() && entry.back() == ' ')
        entry.pop_back();
    std::string upper = entry;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (upper == "ALL")
        return std::set<int>{};
    if (entry.find_first_not_of("0123456789,-") != std::string::npos)
        return std::nullopt;
    // Reads the digits at the start of the text and stops at the first other character; a text
    // without any gives 0, which is no valid page.
    auto number = [](const std::string& s) -> long long {
        long long n = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                break;
            // The cap keeps an entry of 32 digits from overflowing and is still far above the page
            // counts tested.
            n = std::min(n * 10 + (c - '0'), 1000000LL);
        }
        return n;
    };
    std::vector<std::string> parts;
    std::string part;
    for (char c : entry) {
        // A comma closes a part even when it is empty: "1,,2" gives "1", "" and "2", and the
        // middle one reads as 0.
        if (c == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The text after the last comma counts only if there is some, so "1,2," has two parts, while
    // "," has one empty part and fails.
    if (!part.empty())
        parts.push_back(part);
    std::set<int> pages;
    for (const std::string& p : parts) {
        const long long first = number(p);
        const auto hyphen = p.find('-');
        // The end is never below the start: "3-1" gives 3 to 3, and "1-2-3" reads "2-3" as 2
        // because the number stops at the hyphen.
        const long long last = std::max(first, hyphen == std::string::npos ? first : number(p.substr(hyphen + 1)));
        // With the end at least as large as the start, these two comparisons cover the whole
        // range, and a capped number is turned away before the loop runs.
        if (first < 1 || last > pageCount)
            return std::nullopt;
        for (long long page = first; page <= last; ++page)
            pages.insert(static_cast<int>(page));
    }
    // The set sorts the pages and drops repeats, so "9-10,1" becomes 1, 9, 10. It is empty for a
    // blank entry, which has no parts and means every page.
    return pages;
}

// Up to 32 characters: either loose characters weighted to digits, commas, hyphens and blanks
// with a few letters, or a row of small numbers and separators, which reaches the valid
// selections that loose digits rarely make.
std::string randomEntry(std::mt19937& random, int pageCount)
{
    // How often a character is repeated here is its weight: 20 of the 39 are digits.
    static const std::string loose = "01234567890123456789,,,,,-----   aAlL.x";
    static const std::string separators = ",,,,,,,,----- a";
    auto below = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    std::string entry;
    if (below(2) == 0) {
        for (int n = below(33); n > 0; --n)
            entry += loose[static_cast<std::size_t>(below(static_cast<int>(loose.size())))];
        return entry;
    }
    // Another number follows three times out of four; stopping at once gives an empty entry, which
    // is valid too.
    while (entry.size() < 32 && below(4) != 0) {
        // Mostly pages there are; now and then 0 or one past the end.
        entry += std::to_string(below(10) == 0 ? below(2) * (pageCount + 1) : 1 + below(pageCount));
        // Now and then no separator is added and two numbers run together, 1 and 2 becoming 12.
        if (below(6) != 0)
            entry += separators[static_cast<std::size_t>(below(static_cast<int>(separators.size())))];
    }
    // The last number or separator can go past 32 characters, so the end is cut off.
    return entry.substr(0, 32);
}
} // namespace

TEST_F(SelectionTest, AnyEntryEitherFailsOrPrintsExactlyTheChosenPages)
{
    // The fixed seed repeats the same entries on each run with the same library, so a failure can
    // be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pageCount(1, 12);
    int valid = 0;
    constexpr int cases = 2000;
    for (int n = 0; n < cases; ++n) {
        const int count = pageCount(random);
        const std::string entry = randomEntry(random, count);
        SCOPED_TRACE("entry \"" + entry + "\" on " + std::to_string(count) + " pages");
        PageImages pages(count);
        open(pages);
        const std::string message = printWith(entry);
        const std::optional<std::set<int>> chosen = chosenPages(entry, count);
        std::vector<int> printed = pagesUpTo(count);
        // Both an invalid entry and one for every page leave the full list in place; the message
        // checked below tells them apart.
        if (chosen && !chosen->empty())
            printed.assign(chosen->begin(), chosen->end());
        ASSERT_EQ(message, chosen ? "" : invalidText(rt::clip(entry)));
        ASSERT_EQ(result(), 1);
        ASSERT_EQ(pages.pagesInList(), printed);
        ASSERT_EQ(pages.pagesOnDisk(), printed);
        // Counts only entries that name pages, not blank ones or "all", which would pass without
        // testing a selection.
        valid += chosen && !chosen->empty();
    }
    EXPECT_GT(valid, cases / 10); // the generator reaches the selections, not only the errors
}
