/*
 * Carries one request from the hand-shake to the handed-back response, working on the caller's
 * record buffer in place. Each turn of the accept loop goes to windowEvent first and reaches
 * fieldEvent only if the turn was not ended there. OK writes nothing itself: the write waits for
 * the Completed event, which windowEvent passes to insertRecord or changeRecord. A written record,
 * Cancel and an abandoned change all post CloseWindow, so closeRequested decides whether the form
 * really ends. The saved copy serves both the test for edits and the update rule.
 */
#include "browse/RecordForm.h"

#include <cstring>

#include "globals/Globals.h"
#include "browse/FormSteps.h"
#include "core/Errors.h"
#include "core/FixedText.h"
#include "core/Window.h"
#include "data/Files.h"

namespace zavo {

// The size is read from plan_, as the parameter has been moved from by then; this needs plan_
// declared before saved_ in the class.
RecordForm::RecordForm(FormPlan plan) : plan_(std::move(plan)), saved_(plan_.recordSize, 0) {}

RecordForm::~RecordForm() = default;

void RecordForm::run()
{
    rt::Bindings all = bindings();
    all.emplace_back("?ACTIONMESSAGE", rt::bindString(actionMessage_, 40));
    window_ = rt::Window::build(plan_.moduleKey, plan_.structure, std::move(all));
    built();
    // Set up before the first return below, so that a refused file and a finished delete also pass
    // through exitSteps.
    ExitPoint exitPoint([this] { exitSteps(); });
    takeOverRequest(state_);
    if (!openFiles())
        return;
    takeSavedCopy();
    if (state_.currentRequest == REQ::INSERT) {
        primeInsert();
        takeSavedCopy(); // the primed record counts as unchanged
    }
    if (state_.currentRequest == REQ::DELETE) {
        deleteRequest();
        return;
    }
    openWindow();
    while (window_->accept()) {
        rt::EndTurn end = windowEvent();
        if (end == rt::EndTurn::Default)
            end = fieldEvent();
        if (end == rt::EndTurn::Cycle)
            window_->cycle();
    }
}

void RecordForm::takeSavedCopy() { std::memcpy(saved_.data(), plan_.record, plan_.recordSize); }

// Compares bytes, not fields: an entry changed and then typed back to its old value counts as
// unedited.
bool RecordForm::edited() const { return std::memcmp(plan_.record, saved_.data(), plan_.recordSize) != 0; }

bool RecordForm::openFiles()
{
    // The two results are kept apart so that exitSteps releases the people file alone when the
    // relations file was refused.
    peopleUsed_ = usePeopleFile();
    relationsUsed_ = peopleUsed_ && useRelationsFile();
    return relationsUsed_;
}

// A delete needs no window: confirm, then delete through the form's rule.
void RecordForm::deleteRequest() { state_.ownResponse = confirmedDelete(plan_.deleteRule); }

void RecordForm::openWindow()
{
    window_->open();
    state_.windowOpened = true;
    if (state_.currentRequest == REQ::INSERT)
        actionMessage_ = rt::padded("Record will be Added", 40);
    else if (state_.currentRequest == REQ::CHANGE)
        actionMessage_ = rt::padded("Record will be Changed", 40);
    window_->display(plan_.actionMessageField);
    opened();
}

void RecordForm::firstDisplay() { window_->display(); }

// A form that shows only its record buffer refreshes by redisplaying, keeping the focus.
void RecordForm::refresh()
{
    const int focus = window_->focus();
    window_->display();
    state_.forceRefresh = false;
    if (window_->focus() != focus)
        window_->select(focus);
}

rt::EndTurn RecordForm::windowEvent()
{
    switch (window_->event()) {
    case rt::Event::CloseWindow:
    case rt::Event::CloseDown:
        return closeRequested();
    case rt::Event::OpenWindow:
        // Whichever of OpenWindow and GainFocus comes first makes the first display; a later
        // GainFocus goes to refresh instead.
        if (!state_.initialised) {
            firstDisplay();
            state_.initialised = true;
        }
        window_->select(plan_.firstField);
        break;
    case rt::Event::GainFocus:
        if (state_.initialised) {
            state_.forceRefresh = true;
            refresh();
        } else {
            state_.initialised = true;
            firstDisplay();
        }
        break;
    case rt::Event::Completed:
        if (state_.currentRequest == REQ::INSERT)
            return insertRecord();
        if (state_.currentRequest == REQ::CHANGE)
            return changeRecord();
        break;
    default:
        break;
    }
    return rt::EndTurn::Default;
}

rt::EndTurn RecordForm::fieldEvent()
{
    // A derived form that handles its own button may still return Default; the tests below then
    // simply match neither OK nor Cancel.
    if (const rt::EndTurn own = ownFieldEvent(); own != rt::EndTurn::Default)
        return own;
    if (window_->event() != rt::Event::Accepted)
        return rt::EndTurn::Default;
    if (window_->field() == plan_.okField) {
        beforeOkOrCancel();
        okPressed();
    } else if (window_->field() == plan_.cancelField) {
        beforeOkOrCancel();
        // The response is set before the close is confirmed. If the user then stays and saves,
        // recordWritten replaces it with COMPLETED.
        state_.ownResponse = RESP::CANCELLED;
        window_->post(rt::Event::CloseWindow);
    }
    return rt::EndTurn::Default;
}

// The close box, Cancel, or a failed change answered No: edits of the record are never
// dropped without a question.
rt::EndTurn RecordForm::closeRequested()
{
    switch (whenClosing(recordWritten_, state_.currentRequest, edited())) {
    case CloseAnswer::Save:
        // Saving on close takes the same path as pressing OK, so the entries are checked and the
        // record written by the usual steps, and a second CloseWindow follows the write.
        window_->post(rt::Event::Accepted, plan_.okField);
        return rt::EndTurn::Cycle;
    case CloseAnswer::Stay:
        window_->select(plan_.firstField);
        return rt::EndTurn::Cycle;
    case CloseAnswer::Close:
        break;
    }
    return rt::EndTurn::Default;
}

void RecordForm::okPressed()
{
    if (state_.entryRequest == REQ::INSERT || state_.entryRequest == REQ::CHANGE)
        window_->selectAll();
    else
        window_->post(rt::Event::Completed);
}

rt::EndTurn RecordForm::insertRecord()
{
    plan_.file().add();
    if (rt::errorCode() == 0) {
        recordWritten();
        return rt::EndTurn::Default;
    }
    if (reportRefusedAdd(plan_.file(), plan_.keys)) {
        window_->select(plan_.firstField);
        return rt::EndTurn::Cycle;
    }
    return rt::EndTurn::Default;
}

rt::EndTurn RecordForm::changeRecord()
{
    // Assumes failure first: only the Written outcome, through recordWritten, turns this into
    // COMPLETED.
    state_.ownResponse = RESP::CANCELLED;
    const Rule update = [this] {
        const std::int32_t result = plan_.updateRule(saved_.data(), saved_.size());
        // A change refused because another station changed the record leaves the stored record
        // in the buffer: the form shows it, not the edits that were dropped.
        if (result != 0)
            window_->display();
        return result;
    };
    switch (changeWithRetries(update)) {
    case ChangeOutcome::Written:
        recordWritten();
        break;
    case ChangeOutcome::Abandoned:
        // The close asks about the buffer, which now holds the stored record again.
        window_->post(rt::Event::CloseWindow);
        break;
    case ChangeOutcome::Stay:
        window_->select(plan_.firstField);
        break;
    }
    return rt::EndTurn::Default;
}

void RecordForm::recordWritten()
{
    // The saved copy is not taken again after a write, so the buffer may still differ from it; the
    // flag has to be set for the posted CloseWindow to pass without a question about edits.
    state_.ownResponse = RESP::COMPLETED;
    recordWritten_ = true;
    window_->post(rt::Event::CloseWindow);
}

// Undoes only what was reached, as the flags tell: a delete request has no open window to close.
// The hook must run before the response is handed back, because it may still change ownResponse.
void RecordForm::exitSteps()
{
    if (peopleUsed_)
        releasePeopleFile();
    if (relationsUsed_)
        releaseRelationsFile();
    if (state_.windowOpened)
        window_->close();
    beforeHandBack();
    handBackResponse(state_);
}

} // namespace zavo
