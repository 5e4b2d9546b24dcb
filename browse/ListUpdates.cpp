/*
 * Links a list's keys and buttons to the update form, and the form's result back to the page. The
 * four alerted keys only post Accepted for a button, so key and button share the owner's handler.
 * The owner attaches the window first; after each call it adjusts the page if the form completed,
 * and runs finish either way.
 */
#include "browse/ListUpdates.h"

#include <utility>

#include "browse/PageList.h"
#include "core/Events.h"
#include "core/Window.h"
#include "files/DataFile.h"

namespace zavo {

ListUpdates::ListUpdates(ProcedureState& state, PageList& page, Buttons buttons, std::function<void()> form)
    : state_(state), page_(page), buttons_(buttons), form_(std::move(form))
{
}

void ListUpdates::alertKeys() const
{
    for (const int key : {rt::Key::MouseLeft2, rt::Key::Insert, rt::Key::Delete, rt::Key::CtrlEnter})
        window_->setAlert(buttons_.list, key);
}

void ListUpdates::alertedKey(const std::function<void(const std::string&)>& jumpTo)
{
    if (page_.isEmpty()) {
        page_.postNewSelection();
        return;
    }
    switch (window_->keyCode()) {
    case rt::Key::MouseLeft2:
        window_->post(rt::Event::Accepted, buttons_.change);
        page_.restoreBuffer();
        break;
    case rt::Key::Insert:
        window_->post(rt::Event::Accepted, buttons_.insert);
        break;
    case rt::Key::Delete:
        window_->post(rt::Event::Accepted, buttons_.remove);
        break;
    case rt::Key::CtrlEnter:
        window_->post(rt::Event::Accepted, buttons_.change);
        break;
    default:
        if (const std::string letter = keyCharacter(window_->keyChar()); !letter.empty())
            jumpTo(letter);
        break;
    }
    page_.postNewSelection();
}

bool ListUpdates::call(std::int32_t request)
{
    state_.currentRequest = request;
    callWithRequest(state_, state_.currentRequest, form_);
    return state_.ownResponse == RESP::COMPLETED;
}

void ListUpdates::showChanged(const rt::FileKey& key)
{
    // The row buffer holds the position stored when the row was made, so a difference means the
    // change moved the record.
    if (key.file().position(key) != page_.rowBuffer().position)
        page_.locate();
    else
        page_.reload();
}

void ListUpdates::remove()
{
    if (call(REQ::DELETE)) {
        // The row must go before the reload, which restarts from the page's first row: with rows A
        // and B and A deleted, it restarts at B.
        page_.removeHighlighted();
        page_.reload();
    }
    finish();
}

void ListUpdates::finish()
{
    state_.currentRequest = state_.entryRequest;
    window_->select(buttons_.list);
    // Without this, refresh would keep the rows of a filled page that is still in range.
    state_.forceRefresh = true;
    page_.refresh();
}

} // namespace zavo
