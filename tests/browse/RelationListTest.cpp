// The person form's relation list: the page-loaded list limited to the relations of the
// person's family number, with the relation form behind its buttons.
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

using namespace browsetest;
using namespace PersonForm;

namespace {

using Names = std::vector<std::string>;

// Opens the person form for one of three people and works its relation list, which shows six rows
// at a time. The list takes its family number from the person that openPerson read, and the
// relation form opened from it writes to the file that the list then reloads. Relations of other
// families lie on both sides in key order, so a list that read too far would show them.
class RelationList : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        // Ann has eight relations, two more than a page, stored in reverse order of name. Bob has
        // two, between families 1 and 3, and Cid has none.
        store({{"Ann Archer", "", "", "", 1}, {"Bob Baker", "", "", "", 2}, {"Cid Carter", "", "", "", 5}},
              {{1, "Hal"}, {1, "Gil"}, {1, "Flo"}, {1, "Ed"}, {1, "Dot"}, {1, "Cal"}, {1, "Bea"}, {1, "Al"},
               {0, "Zero"}, {2, "Bb2"}, {2, "Aa2"}, {3, "Next family"}});
    }
    rt::Window& openPerson(const std::string& name)
    {
        callDirect(call, REQ::CHANGE, UPDATEPROC, [name] {
            clear(NPD);
            rt::assignText(NPD.NAME, name);
            zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
            zavo::peopleFile().next();
        });
        rt::Window* f = personForm();
        if (!f)
            throw std::runtime_error("the person form did not open");
        return *f;
    }
    Names relations(const rt::Window& f) const { return names(f, LIST); }
    std::string highlighted(const rt::Window& f) const { return highlightedName(f, LIST); }

    // A member, so that it outlives openPerson: the form is still open when that returns, and the
    // tests read the response and buffers after closing it.
    DirectCall call;
};

} // namespace

// The empty list switches off Change and Delete, which need a row, but not Insert.
TEST_F(RelationList, APersonWithoutRelationsHasADisabledListButCanAddOne)
{
    rt::Window& f = openPerson("Cid Carter");
    EXPECT_TRUE(relations(f).empty());
    EXPECT_FALSE(f.enabled(LIST));
    EXPECT_FALSE(f.enabled(CHANGE));
    EXPECT_FALSE(f.enabled(DELETE));
    EXPECT_TRUE(f.enabled(INSERT));
    ui.press(f, CANCEL);
    EXPECT_EQ(call.relation, (Relation{0, ""})) << "the relations buffer is cleared";
}

// Hal of family 1 lies just before Aa2 and family 3 just after Bb2, so each key that runs past an
// end would bring in a stranger if the list did not stop at the family number. The last four keys
// bring the highlight back to Aa2.
TEST_F(RelationList, AShortFamilyNeverShowsAnotherFamilysRelations)
{
    rt::Window& f = openPerson("Bob Baker");
    EXPECT_EQ(relations(f), (Names{"Aa2", "Bb2"}));
    EXPECT_EQ(f.thumb(LIST), 0);
    for (int key : {rt::Key::Down, rt::Key::Down, rt::Key::Down, rt::Key::PgDn, rt::Key::CtrlEnd, rt::Key::Up,
                    rt::Key::Up, rt::Key::PgUp, rt::Key::CtrlHome})
        ui.key(f, LIST, key);
    EXPECT_EQ(relations(f), (Names{"Aa2", "Bb2"}));
    EXPECT_EQ(highlighted(f), "Aa2");
}

// Page down finds two more relations for six rows, so the page moves on by two and the highlight
// by the other four, from row 1 to row 5, which is Gil.
TEST_F(RelationList, PagingStopsAtBothEndsOfTheFamily)
{
    rt::Window& f = openPerson("Ann Archer");
    EXPECT_EQ(relations(f), (Names{"Al", "Bea", "Cal", "Dot", "Ed", "Flo"}));
    ui.key(f, LIST, rt::Key::Up);
    EXPECT_EQ(relations(f), (Names{"Al", "Bea", "Cal", "Dot", "Ed", "Flo"})) << "family 0 lies before";
    EXPECT_EQ(f.thumb(LIST), 0);
    ui.key(f, LIST, rt::Key::PgDn);
    EXPECT_EQ(relations(f), (Names{"Cal", "Dot", "Ed", "Flo", "Gil", "Hal"})) << "family 2 lies after";
    EXPECT_EQ(highlighted(f), "Gil");
    EXPECT_EQ(f.thumb(LIST), 100);
    ui.key(f, LIST, rt::Key::CtrlHome);
    EXPECT_EQ(highlighted(f), "Al");
    // The drag shows the same page as page down did but highlights its last row, Hal instead of
    // Gil.
    ui.scrollBar(f, LIST, rt::input::ScrollAction::Thumb, 100);
    EXPECT_EQ(relations(f), (Names{"Cal", "Dot", "Ed", "Flo", "Gil", "Hal"}));
    EXPECT_EQ(highlighted(f), "Hal");
    EXPECT_EQ(f.thumb(LIST), 100);
}

// From Dot on there are five relations, so Cal fills the sixth row above it. Bea has a full page
// after it and comes first. For z the family has no match and its last row is taken; Zero, which
// belongs to family 0, must not be found.
TEST_F(RelationList, AFirstLetterFindsTheFamilysFirstRelationNotBelowIt)
{
    rt::Window& f = openPerson("Ann Archer");
    struct Case {
        char letter;
        Names page;
        const char* highlighted;
    } cases[] = {
        {'d', {"Cal", "Dot", "Ed", "Flo", "Gil", "Hal"}, "Dot"},
        {'b', {"Bea", "Cal", "Dot", "Ed", "Flo", "Gil"}, "Bea"},
        {'z', {"Cal", "Dot", "Ed", "Flo", "Gil", "Hal"}, "Hal"},
    };
    for (const Case& c : cases) {
        // Sends the key code of the capital with the small letter as its character, as typing
        // without Shift does.
        ui.key(f, LIST, std::toupper(c.letter), c.letter);
        EXPECT_EQ(relations(f), c.page) << c.letter;
        EXPECT_EQ(highlighted(f), c.highlighted) << c.letter;
    }
}

// The new relation starts the page when enough follow it, as Bo does. Gia has three after it, so
// two from before it fill the page; Ida has one after it and needs four.
TEST_F(RelationList, AnAddedRelationIsShownHighlightedWhereverItSorts)
{
    rt::Window& f = openPerson("Ann Archer");
    struct Case {
        const char* name;
        Names page;
    } cases[] = {
        {"Bo", {"Bo", "Cal", "Dot", "Ed", "Flo", "Gil"}},
        {"Gia", {"Ed", "Flo", "Gia", "Gil", "Hal", "Ivy"}},
        {"Ida", {"Flo", "Gia", "Gil", "Hal", "Ida", "Ivy"}},
    };
    // Ivy goes in first, so that the second and third cases have fewer than a page after them.
    ui.key(f, LIST, rt::Key::Insert);
    // This form was opened with the Insert key and the ones in the loop with the button, so both
    // ways are covered.
    ui.type(*relationForm(), RelationForm::CHI_CHILDNAME, "Ivy");
    ui.press(*relationForm(), RelationForm::OK);
    for (const Case& c : cases) {
        ui.press(f, INSERT);
        ASSERT_NE(relationForm(), nullptr) << c.name;
        EXPECT_EQ(relationForm()->text(RelationForm::ACTIONMESSAGE), "Record will be Added");
        ui.type(*relationForm(), RelationForm::CHI_CHILDNAME, c.name);
        ui.press(*relationForm(), RelationForm::OK);
        EXPECT_EQ(relationForm(), nullptr) << c.name;
        EXPECT_EQ(relations(f), c.page) << c.name;
        EXPECT_EQ(highlighted(f), c.name);
    }
}

// Cancel must leave page and highlight as they were. After the rename Ivo is the family's last
// relation, so the list follows it to the last page instead of staying where Cal was.
TEST_F(RelationList, ARenamedRelationMovesAndACancelledFormChangesNothing)
{
    rt::Window& f = openPerson("Ann Archer");
    ui.clickRow(f, LIST, 3);
    ui.doubleClickRow(f, LIST, 3);
    ASSERT_NE(relationForm(), nullptr);
    EXPECT_EQ(relationForm()->text(RelationForm::CHI_CHILDNAME), "Cal");
    EXPECT_EQ(relationForm()->text(RelationForm::ACTIONMESSAGE), "Record will be Changed");
    ui.press(*relationForm(), RelationForm::CANCEL);
    EXPECT_EQ(relations(f), (Names{"Al", "Bea", "Cal", "Dot", "Ed", "Flo"}));
    EXPECT_EQ(highlighted(f), "Cal");

    // Ctrl+Enter opens the change form for the highlighted row, as the double click did, so the
    // highlight must still be on Cal here.
    ui.key(f, LIST, rt::Key::CtrlEnter);
    ui.type(*relationForm(), RelationForm::CHI_CHILDNAME, "Ivo");
    ui.press(*relationForm(), RelationForm::OK);
    EXPECT_EQ(relations(f), (Names{"Dot", "Ed", "Flo", "Gil", "Hal", "Ivo"}));
    EXPECT_EQ(highlighted(f), "Ivo");
}

// After Aa2 is deleted the highlight has to pass to Bb2, which the second round checks before
// deleting it.
TEST_F(RelationList, DeletingTheLastRelationLeavesTheListEmptyAndDisabled)
{
    rt::Window& f = openPerson("Bob Baker");
    for (const char* name : {"Aa2", "Bb2"}) {
        ASSERT_EQ(highlighted(f), name);
        ui.key(f, LIST, rt::Key::Delete);
        EXPECT_EQ(relationForm(), nullptr) << "a delete shows no form";
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Confirm Delete");
        ui.answer(rt::Button::Ok);
    }
    EXPECT_TRUE(relations(f).empty());
    EXPECT_FALSE(f.enabled(LIST));
    EXPECT_FALSE(f.enabled(CHANGE));
    EXPECT_FALSE(f.enabled(DELETE));
    ui.press(f, CANCEL);
    // Cancel closes the person form, yet the caller must hear that the files changed.
    EXPECT_EQ(call.response, RESP::COMPLETED) << "relations were deleted";
    const auto left = storedRelations();
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const Relation& r) { return r.family == 2; }), 0);
    // Twelve relations were stored and two deleted; the other families keep all of theirs.
    EXPECT_EQ(left.size(), 10u);
}
