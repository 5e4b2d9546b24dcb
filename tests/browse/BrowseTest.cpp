// The people browse: its buttons and keys, the person form behind them, and the refresh that
// shows what other windows changed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "BrowseFixture.h"
#include "globals/Globals.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "data/Records.h"

using namespace browsetest;
using namespace BrowseWindow;

namespace {

// The tests lean on a page of 11 rows and on storeNumbered() giving person i the name, street and
// family number i.
class Browse : public BrowseTest {
protected:
    // Highlights the person in row `row` of the current page.
    void highlightRow(rt::Window& w, int row) { ui.clickRow(w, LIST, row); }
    // Looked up afresh on each call, since each opening makes a new window and a reference kept
    // past OK or Cancel would refer to a closed one.
    rt::Window& form()
    {
        rt::Window* f = personForm();
        if (!f)
            throw std::runtime_error("the person form is not open");
        return *f;
    }
};

} // namespace

TEST_F(Browse, InsertIntoAnEmptyFileShowsTheNewPersonHighlighted)
{
    rt::Window& w = openBrowse();
    ui.press(w, INSERT);
    rt::Window& f = form();
    EXPECT_EQ(f.title(), "Update Record ...");
    EXPECT_EQ(f.text(PersonForm::ACTIONMESSAGE), "Record will be Added");
    EXPECT_EQ(f.text(PersonForm::NPD_NAME), "");
    ui.type(f, PersonForm::NPD_NAME, "Zed Zimmer");
    ui.type(f, PersonForm::NPD_ADDR1, "1 Zoo Lane");
    ui.press(f, PersonForm::OK);
    EXPECT_EQ(personForm(), nullptr);
    EXPECT_EQ(names(w, LIST), std::vector<std::string>{"Zed Zimmer"});
    EXPECT_EQ(highlightedName(w, LIST), "Zed Zimmer");
    EXPECT_TRUE(w.enabled(LIST));
    EXPECT_TRUE(w.enabled(CHANGE));
    EXPECT_TRUE(w.enabled(DELETE));
    // Fields that nothing was typed into are stored blank, and the family number as 0.
    EXPECT_EQ(storedPeople(), (std::vector<Person>{{"Zed Zimmer", "1 Zoo Lane", "", "", 0}}));
}

TEST_F(Browse, ANewPersonIsShownHighlightedWhereItsNameSorts)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    ui.key(w, LIST, rt::Key::Insert);
    ui.type(form(), PersonForm::NPD_NAME, "Person 25a");
    ui.press(form(), PersonForm::OK);
    // The page holds 11 rows and ends at the last person: 21 to 25, the new one, then 26 to 30.
    auto expected = numbered(21, 25);
    expected.push_back("Person 25a");
    for (const auto& n : numbered(26, 30))
        expected.push_back(n);
    EXPECT_EQ(names(w, LIST), expected);
    EXPECT_EQ(highlightedName(w, LIST), "Person 25a");
}

TEST_F(Browse, ANewNameMovesThePersonAndANewAddressKeepsThePage)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    highlightRow(w, 5);
    ui.press(w, CHANGE);
    EXPECT_EQ(form().text(PersonForm::ACTIONMESSAGE), "Record will be Changed");
    EXPECT_EQ(form().text(PersonForm::NPD_NAME), numberedName(5));
    EXPECT_EQ(form().text(PersonForm::NPD_ADDR1), "Street 5");
    ui.type(form(), PersonForm::NPD_ADDR1, "New Street");
    ui.press(form(), PersonForm::OK);
    // A new address leaves the name order alone, so the page and the row stay.
    EXPECT_EQ(names(w, LIST), numbered(1, 11));
    EXPECT_EQ(w.selection(LIST), 5);
    EXPECT_EQ(ui.listRows(w, LIST)[4], "Person 05 | New Street | Town | Country");

    ui.key(w, LIST, rt::Key::CtrlEnter);
    ui.type(form(), PersonForm::NPD_NAME, "Person 28b");
    ui.press(form(), PersonForm::OK);
    // The new name sorts between 28 and 29: eight rows, the changed one, then two, which makes 11
    // and puts it at index 8.
    auto expected = numbered(21, 28);
    expected.push_back("Person 28b");
    for (const auto& n : numbered(29, 30))
        expected.push_back(n);
    EXPECT_EQ(names(w, LIST), expected);
    EXPECT_EQ(highlightedName(w, LIST), "Person 28b");
    EXPECT_EQ(ui.listRows(w, LIST)[8], "Person 28b | New Street | Town | Country");
    EXPECT_EQ(storedPeople().size(), 30u);
}

TEST_F(Browse, DeleteRemovesThePersonWithItsRelationsAndReloadsFromTheFirstRow)
{
    storeNumbered(30);
    // Relations belong to a person by family number, and storeNumbered() gives person i the number
    // i, so each of these two belongs to one person.
    store({}, {{14, "Child of 14"}, {15, "Child of 15"}});
    rt::Window& w = openBrowse();
    // Page Down goes from 1-11 to 12-22, so row 3 is person 14.
    ui.key(w, LIST, rt::Key::PgDn);
    highlightRow(w, 3);
    ASSERT_EQ(highlightedName(w, LIST), numberedName(14));
    ui.key(w, LIST, rt::Key::Delete);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Confirm Delete");
    EXPECT_EQ(ui.count(PersonFormStructure), 0) << "a delete shows no form";
    ui.answer(rt::Button::Ok);
    // Still from person 12: two rows before the gap and nine after it make 11, and 23 moves in at
    // the bottom. The highlight stays on row 3, now person 15.
    auto expected = numbered(12, 13);
    for (const auto& n : numbered(15, 23))
        expected.push_back(n);
    EXPECT_EQ(names(w, LIST), expected);
    EXPECT_EQ(highlightedName(w, LIST), numberedName(15));
    EXPECT_EQ(storedPeople().size(), 29u);
    // The relation of person 15 shows that only the deleted family's relations went.
    EXPECT_EQ(storedRelations(), (std::vector<Relation>{{15, "Child of 15"}}));
}

TEST_F(Browse, AnswerCancelOnTheDeleteQuestionKeepsThePerson)
{
    storeNumbered(5);
    rt::Window& w = openBrowse();
    highlightRow(w, 2);
    ui.press(w, DELETE);
    ui.answer(rt::Button::Cancel);
    EXPECT_EQ(names(w, LIST), numbered(1, 5));
    EXPECT_EQ(w.selection(LIST), 2);
    EXPECT_EQ(storedPeople().size(), 5u);
}

TEST_F(Browse, AFormCancelledLeavesThePageAndTheHighlight)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    ui.key(w, LIST, rt::Key::PgDn);
    highlightRow(w, 4);
    // Ctrl+Enter is the key for Change, so both kinds of form are opened and cancelled from the
    // same page and row.
    for (int key : {rt::Key::Insert, rt::Key::CtrlEnter}) {
        ui.key(w, LIST, key);
        ui.press(form(), PersonForm::CANCEL);
        EXPECT_EQ(personForm(), nullptr) << key;
        EXPECT_EQ(names(w, LIST), numbered(12, 22)) << key;
        EXPECT_EQ(w.selection(LIST), 4) << key;
    }
    EXPECT_TRUE(ui.messagesShown().empty()) << "nothing was edited: no question";
    EXPECT_EQ(storedPeople().size(), 30u);
}

TEST_F(Browse, DoubleClickChangesThePersonInOrdinaryMode)
{
    storeNumbered(5);
    rt::Window& w = openBrowse();
    EXPECT_FALSE(w.enabled(SELECT)) << "Select is out of use in ordinary mode";
    // No click comes first, so the double click itself has to pick row 3.
    ui.doubleClickRow(w, LIST, 3);
    EXPECT_EQ(form().text(PersonForm::NPD_NAME), numberedName(3));
    EXPECT_EQ(form().text(PersonForm::ACTIONMESSAGE), "Record will be Changed");
}

TEST_F(Browse, SelectModeStartsAtTheCallersPersonAndHandsBackTheChosenOne)
{
    storeNumbered(30);
    struct Case {
        const char* what;
        std::function<void(rt::testing::Headless&, rt::Window&)> choose;
        std::int32_t response;
        std::string person;
    } cases[] = {
        {"double click", [](auto& ui, auto& w) { ui.doubleClickRow(w, LIST, 2); }, RESP::COMPLETED, numberedName(21)},
        {"Select button", [](auto& ui, auto& w) { ui.press(w, SELECT); }, RESP::COMPLETED, numberedName(20)},
        {"Close button", [](auto& ui, auto& w) { ui.press(w, CLOSE); }, RESP::CANCELLED, numberedName(20)},
        {"close box", [](auto& ui, auto& w) { ui.closeBox(w); }, RESP::CANCELLED, numberedName(20)},
    };
    for (const Case& c : cases) {
        // A new call for each case, so that response is back at -1. It is filled from the
        // procedure's thread and has to live until the browse has returned.
        DirectCall call;
        // Only the name is given, so a family number of 20 or 21 on return can only come from the
        // file.
        callDirect(call, REQ::SELECT, BROWSEBYNAME, [] {
            clear(NPD);
            rt::assignText(NPD.NAME, "Person 20");
        });
        rt::Window* w = browse();
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_TRUE(w->enabled(SELECT)) << c.what;
        EXPECT_TRUE(w->control(SELECT)->isDefault) << c.what;
        // The page starts at the caller's person, so row 2 in the double click case is person 21;
        // the other cases leave the highlight on person 20.
        EXPECT_EQ(highlightedName(*w, LIST), numberedName(20)) << c.what;
        c.choose(ui, *w);
        EXPECT_TRUE(call.returned()) << c.what;
        EXPECT_EQ(call.response, c.response) << c.what;
        EXPECT_EQ(call.person.name, c.person) << c.what;
        // For "Person 21", substr(7) is "21", the family number stored with it. After a cancel the
        // value is compared with itself, so only the name counts there.
        EXPECT_EQ(call.person.family, c.response == RESP::COMPLETED ? std::stoi(c.person.substr(7)) : call.person.family)
            << c.what << ": the whole record, read afresh";
    }
}

TEST_F(Browse, ComingBackToTheBrowseShowsWhatAnotherWindowChanged)
{
    storeNumbered(30);
    rt::Window& first = openBrowse();
    rt::Window& second = openBrowse();
    ui.press(second, INSERT);
    ui.type(form(), PersonForm::NPD_NAME, "Person 05a");
    ui.press(form(), PersonForm::OK);
    EXPECT_EQ(names(first, LIST), numbered(1, 11)) << "not yet: the first browse has not had the focus";
    ui.activate(first);
    // Reloaded from its first row: 05a comes in after 05, and person 11 drops off the 11-row page.
    auto expected = numbered(1, 5);
    expected.push_back("Person 05a");
    for (const auto& n : numbered(6, 10))
        expected.push_back(n);
    EXPECT_EQ(names(first, LIST), expected);
}

// A browse under its own form takes no input: activated (clicked, or chosen in the Window menu)
// it passes the activation on to its form, which gets the focus event; the relation form over
// the person form is the one it passes it to when that is open.
TEST_F(Browse, ABrowseUnderItsOwnFormPassesItsActivationOnToTheForm)
{
    storeNumbered(10);
    rt::Window& first = openBrowse();
    ui.press(first, CHANGE);
    rt::Window& person = form();
    rt::Window& second = openBrowse();
    ASSERT_EQ(ui.active(), &second);
    ui.activate(first);
    EXPECT_EQ(ui.active(), &person);
    ui.activate(second);
    ASSERT_EQ(ui.active(), &second) << "a browse with no form of its own takes it";
    // The person form stays open under the relation form, so the first browse now has two forms
    // above it and the upper one must get the focus.
    ui.press(person, PersonForm::INSERT);
    ASSERT_NE(relationForm(), nullptr);
    ui.activate(first);
    EXPECT_EQ(ui.active(), relationForm());
}

// A person deleted by another station after the page was read: Delete finds the row's record
// gone and must not delete whatever person this browse read last in its place.
TEST_F(Browse, DeletingAPersonAnotherStationDeletedDeletesNoOneElse)
{
    storeNumbered(30);
    rt::Window& w = openBrowse();
    highlightRow(w, 3);
    // The helper is a separate process, so this browse still shows person 3 in row 3 and learns of
    // the deletion only when Delete reads the record.
    ASSERT_EQ(runOtherStation(dir.path().toStdString(), {"delete", numberedName(3)}), 0);
    ui.press(w, DELETE);
    ui.answer(rt::Button::Ok); // "Confirm Delete"
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Delete Operation Error");
    ui.answer(rt::Button::Ok);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Record Update Error");
    // Answering the first error brought up this second one; No ends the attempt, and the browse
    // then reloads its page.
    ui.answer(rt::Button::No);
    // 29, not 28: only the other station's delete took a person away.
    EXPECT_EQ(storedPeople().size(), 29u);
    for (const Person& p : storedPeople())
        EXPECT_NE(p.name, numberedName(3));
    EXPECT_EQ(names(w, LIST).front(), numberedName(1));
    EXPECT_EQ(names(w, LIST)[2], numberedName(4)) << "the refresh after the form shows the file as it is";
}

TEST_F(Browse, EnvelopePrintsForTheHighlightedPersonAndReturnsToTheList)
{
    storeNumbered(5);
    rt::Window& w = openBrowse();
    highlightRow(w, 4);
    // The focus is moved off the list first, so that finding it there at the end means the browse
    // put it back.
    ui.focus(w, ENVELOPE);
    ui.press(w, ENVELOPE);
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->text, "Do you wish to PREVIEW this Report?");
    ui.answer(rt::Button::No);
    // At most 500 steps, so a report that does not finish fails the check below rather than
    // hanging the test.
    for (int tick = 0; tick < 500 && ui.windows().size() > 1; ++tick)
        ui.advance(1);
    EXPECT_EQ(ui.windows().size(), 1u) << "the envelope's progress window has gone";
    EXPECT_EQ(w.focus(), LIST);
    // The browse ends here, while the test waits for it, not later in the fixture's teardown
    // behind the reads above (ThreadSanitizer saw the window freed unordered with them).
    ui.press(w, CLOSE);
    EXPECT_TRUE(ui.windows().empty());
    // Skipping here keeps the results of the checks above; only the text of the printed page goes
    // unread.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QProcess text;
    text.start("pdftotext", {dir.path() + "/envelope.pdf", "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The name is padded to two digits and the street is not, hence 04 and 4.
    EXPECT_TRUE(printed.contains("Person 04")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("Street 4")) << printed.toStdString();
}
