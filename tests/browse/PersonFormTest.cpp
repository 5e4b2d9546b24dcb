// The person form: insert, change and delete with their warnings, the question about unsaved
// edits, a change refused because another station changed the person, and the relations that
// every person of one family number shares.
#include <gtest/gtest.h>

#include "BrowseFixture.h"
#include "globals/Globals.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "core/Errors.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "TextWidths.h"

using namespace browsetest;
using namespace PersonForm;

namespace {

// Calls the person form without the browse around it, except where a test needs the browse itself.
// A prepare function fills the person buffer and positions the file, the test then works the form
// through `ui`, and once the call has returned its response is compared with the file read afresh.
// Messages are answered one at a time, in the order in which they come up.
class PersonFormTest : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        // The two family numbers differ, so a relation written for one person cannot turn up with
        // the other.
        store({{"Ann Archer", "1 Arrow Street", "Bowtown", "Shire", 1}, {"Bob Baker", "2 Bread Lane", "Oventon", "Shire", 2}});
    }
    // The person form, called as the browse calls it, with `name` read from the file.
    rt::Window& changePerson(DirectCall& call, const std::string& name, std::int32_t request = REQ::CHANGE)
    {
        callDirect(call, request, UPDATEPROC, [name] { readPerson(name); });
        rt::Window* f = personForm();
        // Throws because the ASSERT macros return from the function without a value, which a
        // function returning a reference does not allow.
        if (!f)
            throw std::runtime_error("the person form did not open");
        return *f;
    }
    // Clearing the buffer first leaves the name as the one value that places the file on the name
    // key; next() then reads the record there. The comparison matters because a name that is not
    // stored could lead to a different person. A failed ASSERT leaves this function alone, not the
    // test that called it.
    static void readPerson(const std::string& name)
    {
        clear(NPD);
        rt::assignText(NPD.NAME, name);
        zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
        zavo::peopleFile().next();
        ASSERT_EQ(rt::clippedText(NPD.NAME), name);
    }
    // Looks through the file's present contents, not the form's buffer. A name that is not found
    // gives an empty Person, so comparisons with expected text fail instead of crashing.
    Person stored(const std::string& name)
    {
        for (const Person& p : storedPeople())
            if (p.name == name)
                return p;
        return {};
    }
};

} // namespace

// Without an edit, Cancel closes the form at once. After an edit both ways out lead to the same
// question, where No drops the edit and Yes saves it as OK would.
TEST_F(PersonFormTest, ClosingAChangeAsksOnlyAboutRealEdits)
{
    struct Case {
        const char* what;
        const char* edit;       // new ADDR1, or null
        bool closeBox;          // else Cancel
        int answer;             // to "Update Cancelled", 0 when none is expected
        std::int32_t response;
        const char* storedAddr1;
    } cases[] = {
        {"no edit, Cancel", nullptr, false, 0, RESP::CANCELLED, "1 Arrow Street"},
        {"edit, Cancel, No", "9 New Road", false, rt::Button::No, RESP::CANCELLED, "1 Arrow Street"},
        {"edit, close box, Yes saves", "9 New Road", true, rt::Button::Yes, RESP::COMPLETED, "9 New Road"},
    };
    // The cases work on one file in turn. The one that saves comes last, because the two before it
    // expect Ann's first address to be unchanged.
    for (const Case& c : cases) {
        DirectCall call;
        rt::Window& f = changePerson(call, "Ann Archer");
        EXPECT_EQ(f.text(ACTIONMESSAGE), "Record will be Changed") << c.what;
        EXPECT_EQ(f.focus(), NPD_NAME) << c.what << ": the NAME prompt passes the focus on";
        if (c.edit)
            ui.type(f, NPD_ADDR1, c.edit);
        c.closeBox ? ui.closeBox(f) : ui.press(f, CANCEL);
        if (c.answer) {
            ASSERT_NE(ui.messageBox(), nullptr) << c.what;
            EXPECT_EQ(ui.messageBox()->text, "Do you want to save the changes to this record?");
            ui.answer(c.answer);
        }
        // Checks both that no question appears when none is expected and that an answer is not
        // followed by a second one.
        EXPECT_EQ(ui.messageBox(), nullptr) << c.what;
        // The response counts only when the form's procedure has ended, so this is checked before
        // it is read.
        ASSERT_TRUE(call.returned()) << c.what;
        EXPECT_EQ(call.response, c.response) << c.what;
        EXPECT_EQ(stored("Ann Archer").addr1, c.storedAddr1) << c.what;
    }
}

// The third answer ends neither the form nor the edit: the same window stays open and a later OK
// still saves what was typed.
TEST_F(PersonFormTest, CancelOnTheQuestionKeepsTheFormOpenWithTheEdits)
{
    DirectCall call;
    rt::Window& f = changePerson(call, "Bob Baker");
    ui.type(f, NPD_ADDR2, "Elsewhere");
    // Moves the focus away from the name, so that finding it there after Cancel shows that the
    // form put it back.
    ui.focus(f, OK);
    ui.closeBox(f);
    ui.answer(rt::Button::Cancel);
    EXPECT_EQ(personForm(), &f);
    EXPECT_EQ(f.focus(), NPD_NAME);
    EXPECT_EQ(f.text(NPD_ADDR2), "Elsewhere");
    ui.press(f, OK);
    EXPECT_EQ(call.response, RESP::COMPLETED);
    EXPECT_EQ(stored("Bob Baker").addr2, "Elsewhere");
    EXPECT_EQ(stored("Bob Baker").family, 2) << "the family number is not the form's to change";
}

// The form has no entry for the family number, so the new record takes whatever the buffer holds.
// The prepare function clears the buffer, and the number stored is therefore 0.
TEST_F(PersonFormTest, InsertWritesThePersonWithTheBuffersFamilyNumber)
{
    DirectCall call;
    callDirect(call, REQ::INSERT, UPDATEPROC, [] { clear(NPD); });
    rt::Window* f = personForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->text(ACTIONMESSAGE), "Record will be Added");
    ui.type(*f, NPD_NAME, "Cid Carter");
    ui.type(*f, NPD_ADDR3, "Far Away");
    ui.press(*f, OK);
    EXPECT_EQ(call.response, RESP::COMPLETED);
    EXPECT_EQ(call.person.name, "Cid Carter");
    // Compares the whole person, so address lines that were not typed must be stored empty.
    EXPECT_EQ(stored("Cid Carter"), (Person{"Cid Carter", "", "", "Far Away", 0}));
}

// An address line takes 25 characters of any script: the entry accepts no more, the file keeps
// all of them, and the form shows them all again.
TEST_F(PersonFormTest, AnAddressLineKeepsTwentyFiveCharactersOfAnyScript)
{
    const auto cases = testing_texts::textWidthCases(25);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // A different name for each case makes the lookup below and the reopened form find this
        // case's record, not an earlier one.
        const std::string name = "Typist " + std::to_string(i);
        DirectCall insert;
        callDirect(insert, REQ::INSERT, UPDATEPROC, [] { clear(NPD); });
        ui.type(*personForm(), NPD_NAME, name);
        ui.type(*personForm(), NPD_ADDR1, cases[i].typed);
        EXPECT_EQ(personForm()->text(NPD_ADDR1), cases[i].kept) << "the entry";
        ui.press(*personForm(), OK);
        // The rest of the case reopens the stored person, which makes no sense if the insert
        // failed.
        ASSERT_EQ(insert.response, RESP::COMPLETED);
        EXPECT_EQ(stored(name).addr1, cases[i].kept) << "the file";
        DirectCall change;
        EXPECT_EQ(changePerson(change, name).text(NPD_ADDR1), cases[i].kept) << "shown again";
        // Nothing was edited after reopening, so Cancel closes the form without a question and the
        // next case starts with no form open.
        ui.press(*personForm(), CANCEL);
    }
}

// A failed insert must lose nothing: the same form stays open with the typed name, and pressing OK
// again writes the person once the file is free.
TEST_F(PersonFormTest, AnInsertThatCannotBeWrittenSaysSoAndKeepsTheForm)
{
    DirectCall call;
    callDirect(call, REQ::INSERT, UPDATEPROC, [] { clear(NPD); });
    rt::Window& f = *personForm();
    ui.type(f, NPD_NAME, "Dee Dancer");
    {
        // The other station holds the files for as long as this object lives. The block ends
        // before the second OK, which could not succeed otherwise.
        HoldingStation other(dir.path().toStdString());
        ASSERT_TRUE(other.holding());
        ui.press(f, OK); // waits out the other station's hold, then gives up
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Record Insert Error");
        ui.answer(rt::Button::Ok);
    }
    EXPECT_EQ(personForm(), &f);
    EXPECT_EQ(f.focus(), NPD_NAME);
    EXPECT_EQ(f.text(NPD_NAME), "Dee Dancer");
    ui.press(f, OK);
    EXPECT_EQ(call.response, RESP::COMPLETED);
    EXPECT_EQ(stored("Dee Dancer").name, "Dee Dancer");
}

// The order matters: the form reads Ann first, the other station changes her next, and OK comes
// last. The save then meets a record that differs from the one the form started with, and "Mine"
// must not reach the file.
TEST_F(PersonFormTest, AChangeIsRefusedWhenAnotherStationChangedThePerson)
{
    DirectCall call;
    rt::Window& f = changePerson(call, "Ann Archer");
    ui.type(f, NPD_ADDR1, "Mine");
    ASSERT_EQ(runOtherStation(dir.path().toStdString(), {"change", "Ann Archer", "addr1", "Theirs"}), 0);
    ui.press(f, OK);
    newMessages();
    // Each refused save brings two messages, the reason and then the question whether to try
    // again. Yes in the first round leads to a second refusal with the same pair, and No in the
    // second ends the attempts.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->text, "This record was changed by another station.");
        ui.answer(rt::Button::Ok);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->text,
                  "An error was experienced changing this record.  Do you want to try to save again?");
        EXPECT_EQ(f.text(NPD_ADDR1), "Theirs") << "the form shows what the buffer holds: the other station's person";
        EXPECT_EQ(f.text(NPD_NAME), "Ann Archer");
        ui.answer(attempt == 0 ? rt::Button::Yes : rt::Button::No);
    }
    // No: the form closes, asking first, since the buffer now holds the other station's person.
    ASSERT_NE(ui.messageBox(), nullptr);
    EXPECT_EQ(ui.messageBox()->caption, "Update Cancelled");
    ui.answer(rt::Button::No);
    EXPECT_EQ(call.response, RESP::CANCELLED);
    EXPECT_EQ(stored("Ann Archer").addr1, "Theirs");
}

// Both ways of not deleting end in CANCELLED: declining the question, and giving up after failed
// attempts.
TEST_F(PersonFormTest, ADeleteAsksFirstAndRetriesOnlyWhenTold)
{
    {
        DirectCall call;
        callDirect(call, REQ::DELETE, UPDATEPROC, [] { readPerson("Ann Archer"); });
        EXPECT_EQ(personForm(), nullptr) << "a delete shows no form";
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->text,
                  "You've selected to delete the highlighted record.  Press OK to confirm deletion of this record.");
        // Enter pressed without reading must not delete anyone, so the default is Cancel.
        EXPECT_EQ(ui.messageBox()->defaultButton, rt::Button::Cancel);
        ui.answer(rt::Button::Cancel);
        EXPECT_EQ(call.response, RESP::CANCELLED);
        EXPECT_EQ(storedPeople().size(), 2u);
    }
    // Another station deletes the person while the question is up: every attempt fails.
    newMessages();
    DirectCall call;
    callDirect(call, REQ::DELETE, UPDATEPROC, [] { readPerson("Bob Baker"); });
    // Runs after the person was read but before OK, so the form tries to delete a record that has
    // gone.
    ASSERT_EQ(runOtherStation(dir.path().toStdString(), {"delete", "Bob Baker"}), 0);
    ui.answer(rt::Button::Ok);
    // Yes starts one more attempt and No stops, so there are two failures of two messages each.
    // With the confirmation in front that makes the five captions below.
    for (int button : {rt::Button::Yes, rt::Button::No}) {
        ui.answer(rt::Button::Ok); // "Delete Operation Error"
        ui.answer(button);         // "Record Update Error": try again?
    }
    EXPECT_EQ(newMessages(), (std::vector<std::string>{"Confirm Delete", "Delete Operation Error", "Record Update Error",
                                                       "Delete Operation Error", "Record Update Error"}));
    EXPECT_EQ(call.response, RESP::CANCELLED);
    EXPECT_EQ(storedPeople(), (std::vector<Person>{{"Ann Archer", "1 Arrow Street", "Bowtown", "Shire", 1}}));
}

// The browse inserts both people with family number 0, and relations are found by that number, not
// by person. One stored relation is therefore listed for both.
TEST_F(PersonFormTest, PeopleAddedThroughTheFormShareTheirRelations)
{
    rt::Window& browse = openBrowse();
    for (const char* name : {"Eve Evans", "Fay Fox"}) {
        ui.press(browse, BrowseWindow::INSERT);
        ui.type(*personForm(), NPD_NAME, name);
        ui.press(*personForm(), OK);
    }
    // Eve gets a relation...
    ui.clickRow(browse, BrowseWindow::LIST, 3);
    ASSERT_EQ(highlightedName(browse, BrowseWindow::LIST), "Eve Evans");
    ui.press(browse, BrowseWindow::CHANGE);
    // This INSERT is the person form's button for the relation list; the browse's own button is
    // written BrowseWindow::INSERT.
    ui.press(*personForm(), INSERT);
    ASSERT_NE(relationForm(), nullptr);
    ui.type(*relationForm(), RelationForm::CHI_CHILDNAME, "Gus");
    ui.press(*relationForm(), RelationForm::OK);
    EXPECT_EQ(names(*personForm(), LIST), std::vector<std::string>{"Gus"});
    // The relation is already in the file and the person has no edits, so Cancel asks nothing and
    // the relation stays.
    ui.press(*personForm(), CANCEL);
    // ...and Fay, of the same family number 0, lists it too.
    ui.clickRow(browse, BrowseWindow::LIST, 4);
    ASSERT_EQ(highlightedName(browse, BrowseWindow::LIST), "Fay Fox");
    ui.press(browse, BrowseWindow::CHANGE);
    EXPECT_EQ(names(*personForm(), LIST), std::vector<std::string>{"Gus"});
    EXPECT_EQ(storedRelations(), (std::vector<Relation>{{0, "Gus"}}));
}

// A relation written through the list is not the person's save: closing the form still asks
// about the person's own edits, and the caller still hears that the files changed.
TEST_F(PersonFormTest, AfterARelationWasWrittenTheCloseBoxStillAsksAboutThePersonsEdits)
{
    // No goes first because it expects the address as set up; after the Yes round the file holds
    // "Edited Street".
    for (int answer : {rt::Button::No, rt::Button::Yes}) {
        DirectCall call;
        rt::Window& f = changePerson(call, "Bob Baker");
        const std::string relation = answer == rt::Button::No ? "Kit" : "Lou";
        ui.press(f, INSERT);
        ui.type(*relationForm(), RelationForm::CHI_CHILDNAME, relation);
        ui.press(*relationForm(), RelationForm::OK);
        ui.type(f, NPD_ADDR1, "Edited Street");
        newMessages();
        ui.closeBox(f);
        ASSERT_NE(ui.messageBox(), nullptr) << answer;
        EXPECT_EQ(ui.messageBox()->caption, "Update Cancelled");
        ui.answer(answer);
        ASSERT_TRUE(call.returned());
        // Even with No the call reports COMPLETED, because the relation was written before the
        // form closed. The address check below shows that the person's edit was still dropped.
        EXPECT_EQ(call.response, RESP::COMPLETED) << answer;
        EXPECT_EQ(stored("Bob Baker").addr1, answer == rt::Button::Yes ? "Edited Street" : "2 Bread Lane");
    }
    EXPECT_EQ(storedRelations(), (std::vector<Relation>{{2, "Kit"}, {2, "Lou"}}));
}
