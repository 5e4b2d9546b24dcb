#include "browse/RelationList.h"

#include <cstddef>

#include "globals/Globals.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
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

RelationList::RelationList(ProcedureState& state) : state_(state), page_(relationLayout(), state) {}

void RelationList::attach(rt::Window& window)
{
    window_ = &window;
    page_.attach(window);
}

void RelationList::alertKeys()
{
    window_->setAlert(LIST, rt::Key::MouseLeft2);
    window_->setAlert(LIST, rt::Key::Insert);
    window_->setAlert(LIST, rt::Key::Delete);
    window_->setAlert(LIST, rt::Key::CtrlEnter);
}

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
        alertedKey();
        return rt::EndTurn::Default;
    }
    return page_.handleListEvent(window_->event());
}

void RelationList::alertedKey()
{
    if (page_.isEmpty()) {
        page_.postNewSelection();
        return;
    }
    switch (window_->keyCode()) {
    case rt::Key::MouseLeft2:
        window_->post(rt::Event::Accepted, CHANGE);
        page_.restoreBuffer();
        break;
    case rt::Key::Insert:
        window_->post(rt::Event::Accepted, INSERT);
        break;
    case rt::Key::Delete:
        window_->post(rt::Event::Accepted, DELETE);
        break;
    case rt::Key::CtrlEnter:
        window_->post(rt::Event::Accepted, CHANGE);
        break;
    default:
        if (const std::string letter = keyCharacter(window_->keyChar()); !letter.empty())
            jumpToLetter(letter);
        break;
    }
    page_.postNewSelection();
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
    state_.currentRequest = REQ::INSERT;
    callRelationForm();
    // The new relation is current in the file: the page is built around it.
    if (state_.ownResponse == RESP::COMPLETED && CHI.FAMILYNBR == NPD.FAMILYNBR)
        page_.locate();
    afterUpdate();
}

void RelationList::change()
{
    state_.currentRequest = REQ::CHANGE;
    callRelationForm();
    if (state_.ownResponse == RESP::COMPLETED) {
        page_.readHighlighted();
        if (CHI.FAMILYNBR != NPD.FAMILYNBR)
            page_.highlight(page_.highlighted());
        else if (relationsFile().position(CHI_FAMILYNBR_KE()) != page_.rowBuffer().position)
            page_.locate(); // renamed: it moved in the order
        else
            page_.reload();
    }
    afterUpdate();
}

void RelationList::remove()
{
    state_.currentRequest = REQ::DELETE;
    callRelationForm();
    if (state_.ownResponse == RESP::COMPLETED) {
        page_.removeHighlighted();
        page_.reload();
    }
    afterUpdate();
}

void RelationList::callRelationForm()
{
    callWithRequest(state_, state_.currentRequest, ZEVEZICUPDATE);
    if (state_.ownResponse == RESP::COMPLETED)
        relationWritten_ = true;
}

void RelationList::afterUpdate()
{
    state_.currentRequest = state_.entryRequest;
    window_->select(LIST);
    state_.forceRefresh = true;
    page_.refresh();
}

} // namespace zavo
