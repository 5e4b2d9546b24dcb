// ZEVEZICUPDATE: the relation form. Adds, changes or deletes the relation in the relations
// record buffer; a new relation takes the family number of the person in the people buffer.

#include <cstring>
#include <memory>
#include <string>

#include "app/Globals.h"
#include "app/Handshake.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "browse/FormSteps.h"
#include "browse/PageList.h"
#include "core/Binding.h"
#include "core/Errors.h"
#include "core/Events.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Integrity.h"
#include "data/Records.h"

namespace {

using namespace RelationForm;

class RelationFormProcedure {
public:
    void run();

private:
    void build();
    void openFiles();
    void primeInsert();
    void deleteRequest();
    void openWindow();
    rt::EndTurn windowEvent();
    rt::EndTurn fieldEvent();
    rt::EndTurn closeRequested();
    void redisplay();
    rt::EndTurn insertRecord();
    rt::EndTurn changeRecord();
    void recordWritten();
    bool edited() const { return std::memcmp(&CHI, &saved_, sizeof saved_) != 0; }
    void exitSteps();

    zavo::ProcedureState state_;
    std::unique_ptr<rt::Window> window_;
    RelationRecord saved_{};
    std::string actionMessage_ = std::string(40, ' ');
    bool peopleUsed_ = false, relationsUsed_ = false;
};

void RelationFormProcedure::run()
{
    std::memset(&saved_, 0, sizeof saved_);
    build();
    zavo::ExitPoint exitPoint([this] { exitSteps(); });
    zavo::takeOverRequest(state_);
    openFiles();
    std::memcpy(&saved_, &CHI, sizeof saved_);
    if (state_.currentRequest == REQ::INSERT)
        primeInsert();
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

void RelationFormProcedure::build()
{
    window_ = rt::Window::build("ZAVODEMO$zavod003", "ZEVEZICUPDATE$FORMWINDOW",
                                {{"?CHI:CHILDNAME", rt::bindText(CHI.CHILDNAME)},
                                 {"?ACTIONMESSAGE", rt::bindString(actionMessage_, 40)}});
}

void RelationFormProcedure::openFiles()
{
    zavo::usePeopleFile();
    peopleUsed_ = true;
    zavo::useRelationsFile();
    relationsUsed_ = true;
}

// The new relation belongs to the person in the people buffer; primed so, it counts as
// unchanged.
void RelationFormProcedure::primeInsert()
{
    CHI.FAMILYNBR = NPD.FAMILYNBR;
    std::memcpy(&saved_, &CHI, sizeof saved_);
}

void RelationFormProcedure::deleteRequest() { state_.ownResponse = zavo::confirmedDelete(zavo::relationDeleteRule); }

void RelationFormProcedure::openWindow()
{
    window_->open();
    state_.windowOpened = true;
    if (state_.currentRequest == REQ::INSERT)
        actionMessage_ = rt::padded("Record will be Added", 40);
    else if (state_.currentRequest == REQ::CHANGE)
        actionMessage_ = rt::padded("Record will be Changed", 40);
    window_->display(ACTIONMESSAGE);
}

// The form shows only the record buffer: a refresh is a redisplay that keeps the focus.
void RelationFormProcedure::redisplay()
{
    const int focus = window_->focus();
    window_->display();
    state_.forceRefresh = false;
    if (window_->focus() != focus)
        window_->select(focus);
}

rt::EndTurn RelationFormProcedure::windowEvent()
{
    switch (window_->event()) {
    case rt::Event::CloseWindow:
    case rt::Event::CloseDown:
        return closeRequested();
    case rt::Event::OpenWindow:
        if (!state_.initialised) {
            window_->display();
            state_.initialised = true;
        }
        window_->select(CHI_CHILDNAME_PROMPT);
        break;
    case rt::Event::GainFocus:
        if (state_.initialised) {
            state_.forceRefresh = true;
            redisplay();
        } else {
            state_.initialised = true;
            window_->display();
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

rt::EndTurn RelationFormProcedure::fieldEvent()
{
    if (window_->event() != rt::Event::Accepted)
        return rt::EndTurn::Default;
    if (window_->field() == OK) {
        if (state_.entryRequest == REQ::INSERT || state_.entryRequest == REQ::CHANGE)
            window_->selectAll();
        else
            window_->post(rt::Event::Completed);
    } else if (window_->field() == CANCEL) {
        state_.ownResponse = RESP::CANCELLED;
        window_->post(rt::Event::CloseWindow);
    }
    return rt::EndTurn::Default;
}

rt::EndTurn RelationFormProcedure::closeRequested()
{
    switch (zavo::whenClosing(state_.ownResponse == RESP::COMPLETED, state_.currentRequest, edited())) {
    case zavo::CloseAnswer::Save:
        window_->post(rt::Event::Accepted, OK);
        return rt::EndTurn::Cycle;
    case zavo::CloseAnswer::Stay:
        window_->select(CHI_CHILDNAME_PROMPT);
        return rt::EndTurn::Cycle;
    case zavo::CloseAnswer::Close:
        break;
    }
    return rt::EndTurn::Default;
}

rt::EndTurn RelationFormProcedure::insertRecord()
{
    zavo::relationsFile().add();
    if (rt::errorCode() == 0) {
        recordWritten();
        return rt::EndTurn::Default;
    }
    if (zavo::reportRefusedAdd(zavo::relationsFile(), {&zavo::CHI_FAMILYNBR_KE()})) {
        window_->select(CHI_CHILDNAME_PROMPT);
        return rt::EndTurn::Cycle;
    }
    return rt::EndTurn::Default;
}

rt::EndTurn RelationFormProcedure::changeRecord()
{
    state_.ownResponse = RESP::CANCELLED;
    switch (zavo::changeWithRetries([this] { return zavo::relationUpdateRule(&saved_, sizeof saved_); })) {
    case zavo::ChangeOutcome::Written:
        recordWritten();
        break;
    case zavo::ChangeOutcome::Abandoned:
        window_->post(rt::Event::CloseWindow);
        break;
    case zavo::ChangeOutcome::Stay:
        window_->select(CHI_CHILDNAME_PROMPT);
        break;
    }
    return rt::EndTurn::Default;
}

void RelationFormProcedure::recordWritten()
{
    state_.ownResponse = RESP::COMPLETED;
    window_->post(rt::Event::CloseWindow);
}

void RelationFormProcedure::exitSteps()
{
    if (peopleUsed_)
        zavo::releasePeopleFile();
    if (relationsUsed_)
        zavo::releaseRelationsFile();
    if (state_.windowOpened)
        window_->close();
    zavo::handBackResponse(state_);
}

} // namespace

void ZEVEZICUPDATE() { RelationFormProcedure().run(); }
