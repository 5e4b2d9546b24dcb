#include "browse/RelationList.h"

#include <cstddef>

#include "globals/Globals.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "browse/ListUpdates.h"
#include "core/FixedText.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Records.h"

namespace zavo {

namespace {

using namespace PersonForm;

// The relations buffer at the start of the person's relations, with CHILDNAME at `name`.
void toFamily(const char* name)
{
    clear(CHI);
    CHI.FAMILYNBR = NPD.FAMILYNBR;
    rt::assignText(CHI.CHILDNAME, name);
}

// A row: CHILDNAME (shown), then FAMILYNBR, so that the range test can be made on a restored
// row.
PageList::Layout relationLayout()
{
    PageList::Layout layout;
    layout.file = &relationsFile();
    layout.key = &CHI_FAMILYNBR_KE();
    layout.listField = LIST;
    layout.disabledWhileEmpty = {CHANGE, DELETE};
    layout.record = [] { return reinterpret_cast<char*>(&CHI); };
    layout.columns = {{offsetof(RelationRecord, CHILDNAME), sizeof CHI.CHILDNAME},
                      {offsetof(RelationRecord, FAMILYNBR), sizeof CHI.FAMILYNBR}};
    layout.shownColumns = 1;
    layout.clearBuffer = [] { clear(CHI); };
    layout.range.contains = [] { return CHI.FAMILYNBR == NPD.FAMILYNBR; };
    layout.range.toStart = [] {
        toFamily("");
        relationsFile().setFromBuffer(CHI_FAMILYNBR_KE());
    };
    layout.range.toEnd = [] {
        clearHigh(CHI);
        CHI.FAMILYNBR = NPD.FAMILYNBR;
        relationsFile().setFromBuffer(CHI_FAMILYNBR_KE());
    };
    return layout;
}

} // namespace

RelationList::RelationList(ProcedureState& state)
    : page_(relationLayout(), state), updates_(state, page_, {LIST, INSERT, CHANGE, DELETE}, [this] { callRelationForm(); })
{
}

void RelationList::attach(rt::Window& window)
{
    window_ = &window;
    page_.attach(window);
    updates_.attach(window);
}

void RelationList::alertKeys() { updates_.alertKeys(); }

void RelationList::initialFill()
{
    relationsFile().send("QUICKSCAN=on");
    relationsFile().send("QUICKSCAN=off");
    page_.reload();
    page_.highlight(1);
    page_.restoreBuffer();
    page_.postNewSelection();
}

rt::EndTurn RelationList::listEvent()
{
    if (window_->event() == rt::Event::AlertKey) {
        updates_.alertedKey([this](const std::string& letter) { jumpToLetter(letter); });
        return rt::EndTurn::Default;
    }
    return page_.handleListEvent(window_->event());
}

// The person's first relation whose name is not below the typed character.
void RelationList::jumpToLetter(const std::string& letter)
{
    toFamily("");
    relationsFile().setFromBuffer(CHI_FAMILYNBR_KE());
    rt::assignText(CHI.CHILDNAME, letter);
    relationsFile().forgetCurrent();
    page_.locate();
}

void RelationList::insert()
{
    relationsFile().forgetCurrent();
    toFamily("");
    relationsFile().setFromBuffer(CHI_FAMILYNBR_KE());
    // The new relation is current in the file: the page is built around it.
    if (updates_.call(REQ::INSERT) && CHI.FAMILYNBR == NPD.FAMILYNBR)
        page_.locate();
    updates_.finish();
}

void RelationList::change()
{
    if (updates_.call(REQ::CHANGE)) {
        page_.readHighlighted();
        if (CHI.FAMILYNBR != NPD.FAMILYNBR)
            page_.highlight(page_.highlighted());
        else
            updates_.showChanged(CHI_FAMILYNBR_KE()); // renamed: it may have moved in the order
    }
    updates_.finish();
}

void RelationList::remove() { updates_.remove(); }

void RelationList::callRelationForm()
{
    ZEVEZICUPDATE();
    if (GLO::RESPONSE == RESP::COMPLETED)
        relationWritten_ = true;
}

} // namespace zavo
