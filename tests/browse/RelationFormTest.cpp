// The relation form on its own, called as the relation list calls it.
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
using namespace RelationForm;

namespace {

// Calls the relation form with prepared person and relation buffers, then compares its response
// and the relations file with what each way of closing should leave.
class RelationFormTest : public BrowseTest {
protected:
    void SetUp() override
    {
        BrowseTest::SetUp();
        store({{"Ann Archer", "", "", "", 7}}, {{7, "Kim"}});
    }
    // The relation form with the buffers as the list prepares them.
    void call(DirectCall& c, std::int32_t request)
    {
        callDirect(c, request, ZEVEZICUPDATE, [request] {
            // For an insert both buffers are cleared and just the person gets family number 7. The
            // form has to copy that number into the new relation itself.
            clear(NPD);
            NPD.FAMILYNBR = 7;
            clear(CHI);
            if (request == REQ::INSERT)
                return;
            // Family 7 with a blank name places the file before that family's first relation, so
            // next() reads Kim. Lee, added by a later case, sorts after Kim and does not get in
            // the way.
            CHI.FAMILYNBR = 7;
            zavo::relationsFile().setFromBuffer(zavo::CHI_FAMILYNBR_KE());
            zavo::relationsFile().next(); // "Kim", current in the file
        });
    }
};

} // namespace

TEST_F(RelationFormTest, RequestsAndTheirOutcomes)
{
    struct Case {
        const char* what;
        std::int32_t request;
        const char* typed;         // null: nothing typed
        enum { Ok, Cancel, CloseBox } how;
        int question;              // the answer to "Update Cancelled"; 0 when none is asked
        std::int32_t response;
        // The whole relations file after the case, not just the record that was touched.
        std::vector<Relation> stored;
    } cases[] = {
        {"insert, typed, Cancel, No", REQ::INSERT, "Lee", Case::Cancel, rt::Button::No, RESP::CANCELLED, {{7, "Kim"}}},
        {"insert, nothing typed, close box", REQ::INSERT, nullptr, Case::CloseBox, 0, RESP::CANCELLED, {{7, "Kim"}}},
        {"insert, typed, OK", REQ::INSERT, "Lee", Case::Ok, 0, RESP::COMPLETED, {{7, "Kim"}, {7, "Lee"}}},
        {"change, OK without an edit", REQ::CHANGE, nullptr, Case::Ok, 0, RESP::COMPLETED, {{7, "Kim"}, {7, "Lee"}}},
        {"change, edited, close box, Yes", REQ::CHANGE, "Kip", Case::CloseBox, rt::Button::Yes, RESP::COMPLETED,
         {{7, "Kip"}, {7, "Lee"}}},
    };
    // The cases build on each other: the third adds Lee, so the two after it expect Lee in the
    // file, and the last renames Kim to Kip. Changing their order breaks the expected contents.
    for (const Case& c : cases) {
        DirectCall direct;
        call(direct, c.request);
        rt::Window* f = relationForm();
        ASSERT_NE(f, nullptr) << c.what;
        EXPECT_EQ(f->focus(), CHI_CHILDNAME) << c.what;
        if (c.typed)
            ui.type(*f, CHI_CHILDNAME, c.typed);
        if (c.how == Case::Ok)
            ui.press(*f, OK);
        else if (c.how == Case::Cancel)
            ui.press(*f, CANCEL);
        else
            ui.closeBox(*f);
        if (c.question) {
            ASSERT_NE(ui.messageBox(), nullptr) << c.what;
            EXPECT_EQ(ui.messageBox()->caption, "Update Cancelled") << c.what;
            ui.answer(c.question);
        }
        // Catches a question where none belongs, as when an insert with nothing typed is closed.
        EXPECT_EQ(ui.messageBox(), nullptr) << c.what;
        ASSERT_TRUE(direct.returned()) << c.what;
        EXPECT_EQ(direct.response, c.response) << c.what;
        EXPECT_EQ(storedRelations(), c.stored) << c.what;
        // A cancelled call makes no promise here about the relation buffer, so the family number
        // is checked for completed ones only.
        if (c.response == RESP::COMPLETED) {
            EXPECT_EQ(direct.relation.family, 7) << c.what << ": the new relation takes the person's family number";
        }
    }
}

TEST_F(RelationFormTest, ADeleteAsksFirstAndShowsNoForm)
{
    // Cancel comes first and leaves Kim in place, so the Ok round still has a relation to delete.
    // The count goes from 1 to 0.
    for (int answer : {rt::Button::Cancel, rt::Button::Ok}) {
        DirectCall direct;
        call(direct, REQ::DELETE);
        EXPECT_EQ(relationForm(), nullptr);
        ASSERT_NE(ui.messageBox(), nullptr);
        EXPECT_EQ(ui.messageBox()->caption, "Confirm Delete");
        ui.answer(answer);
        EXPECT_EQ(direct.response, answer == rt::Button::Ok ? RESP::COMPLETED : RESP::CANCELLED);
        EXPECT_EQ(storedRelations().size(), answer == rt::Button::Ok ? 0u : 1u);
    }
}
