// UPDATEPROC: the person form. Adds, changes or deletes the person in the people record
// buffer, and lists the person's relations with buttons that call the relation form.

#include <cstring>
#include <memory>
#include <string>

#include "app/Globals.h"
#include "app/Handshake.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "browse/FormSteps.h"
#include "browse/PageList.h"
#include "browse/RelationList.h"
#include "core/Binding.h"
#include "core/Errors.h"
#include "core/Events.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Integrity.h"
#include "data/Records.h"

namespace {

using namespace PersonForm;

class PersonFormProcedure {
public:
    PersonFormProcedure() : relations_(state_) {}
    void run();

private:
    void build();
    void openFiles();
    void deleteRequest();
    void openWindow();
    rt::EndTurn windowEvent();
    rt::EndTurn fieldEvent();
    rt::EndTurn closeRequested();
    void initialFill();
    void okPressed();
    rt::EndTurn writeRecord();
    rt::EndTurn insertRecord();
    rt::EndTurn changeRecord();
    void recordWritten();
    bool edited() const { return std::memcmp(&NPD, &saved_, sizeof saved_) != 0; }
    void exitSteps();

    zavo::ProcedureState state_;
    zavo::RelationList relations_;
    std::unique_ptr<rt::Window> window_;
    PeopleRecord saved_{};
    std::string actionMessage_ = std::string(40, ' ');
    bool peopleUsed_ = false, relationsUsed_ = false;
    // Set once the person itself was written: only then may the form close without asking
    // about edits (a relation written through the list is not the person's save).
    bool personWritten_ = false;
};

void PersonFormProcedure::run()
{
    std::memset(&saved_, 0, sizeof saved_);
    build();
    zavo::ExitPoint exitPoint([this] { exitSteps(); });
    zavo::takeOverRequest(state_);
    openFiles();
    std::memcpy(&saved_, &NPD, sizeof saved_);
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

void PersonFormProcedure::build()
{
    window_ = rt::Window::build("ZAVODEMO$zavod004", "UPDATEPROC$FORMWINDOW",
                                {{"?NPD:NAME", rt::bindText(NPD.NAME)},
                                 {"?NPD:ADDR1", rt::bindText(NPD.ADDR1)},
                                 {"?NPD:ADDR2", rt::bindText(NPD.ADDR2)},
                                 {"?NPD:ADDR3", rt::bindText(NPD.ADDR3)},
                                 {"?ACTIONMESSAGE", rt::bindString(actionMessage_, 40)}});
    relations_.attach(*window_);
}

void PersonFormProcedure::openFiles()
{
    zavo::usePeopleFile();
    peopleUsed_ = true;
    zavo::useRelationsFile();
    relationsUsed_ = true;
}

// A delete needs no window: confirm, then delete with every relation of the family.
void PersonFormProcedure::deleteRequest() { state_.ownResponse = zavo::confirmedDelete(zavo::peopleDeleteRule); }

void PersonFormProcedure::openWindow()
{
    window_->open();
    state_.windowOpened = true;
    if (state_.currentRequest == REQ::INSERT)
        actionMessage_ = rt::padded("Record will be Added", 40);
    else if (state_.currentRequest == REQ::CHANGE)
        actionMessage_ = rt::padded("Record will be Changed", 40);
    window_->display(ACTIONMESSAGE);
    CHI.FAMILYNBR = NPD.FAMILYNBR;
    relations_.alertKeys();
}

void PersonFormProcedure::initialFill()
{
    relations_.initialFill();
    window_->display();
}

rt::EndTurn PersonFormProcedure::windowEvent()
{
    switch (window_->event()) {
    case rt::Event::CloseWindow:
    case rt::Event::CloseDown:
        return closeRequested();
    case rt::Event::OpenWindow:
        if (!state_.initialised) {
            initialFill();
            state_.initialised = true;
        }
        window_->select(NPD_NAME_PROMPT);
        break;
    case rt::Event::GainFocus:
        // Back from the relation form (or another window): the list shows the file as it is.
        if (state_.initialised) {
            state_.forceRefresh = true;
            relations_.refresh();
        } else {
            state_.initialised = true;
            initialFill();
        }
        break;
    case rt::Event::Completed:
        if (state_.currentRequest == REQ::INSERT || state_.currentRequest == REQ::CHANGE)
            return writeRecord();
        break;
    default:
        break;
    }
    return rt::EndTurn::Default;
}

rt::EndTurn PersonFormProcedure::fieldEvent()
{
    const int field = window_->field();
    if (field == LIST)
        return relations_.listEvent();
    if (window_->event() != rt::Event::Accepted)
        return rt::EndTurn::Default;
    switch (field) {
    case INSERT:
        relations_.fetchHighlighted();
        relations_.insert();
        break;
    case CHANGE:
        relations_.fetchHighlighted();
        relations_.change();
        break;
    case DELETE:
        relations_.fetchHighlighted();
        relations_.remove();
        break;
    case OK:
        relations_.fetchHighlighted();
        okPressed();
        break;
    case CANCEL:
        relations_.fetchHighlighted();
        state_.ownResponse = RESP::CANCELLED;
        window_->post(rt::Event::CloseWindow);
        break;
    default:
        break;
    }
    return rt::EndTurn::Default;
}

// The close box, Cancel, or a failed change answered No: edits of the person are never
// dropped without a question, whatever the relation list wrote meanwhile.
rt::EndTurn PersonFormProcedure::closeRequested()
{
    switch (zavo::whenClosing(personWritten_, state_.currentRequest, edited())) {
    case zavo::CloseAnswer::Save:
        window_->post(rt::Event::Accepted, OK);
        return rt::EndTurn::Cycle;
    case zavo::CloseAnswer::Stay:
        window_->select(NPD_NAME_PROMPT);
        return rt::EndTurn::Cycle;
    case zavo::CloseAnswer::Close:
        break;
    }
    return rt::EndTurn::Default;
}

void PersonFormProcedure::okPressed()
{
    if (state_.entryRequest == REQ::INSERT || state_.entryRequest == REQ::CHANGE)
        window_->selectAll();
    else
        window_->post(rt::Event::Completed);
}

rt::EndTurn PersonFormProcedure::writeRecord()
{
    return state_.currentRequest == REQ::INSERT ? insertRecord() : changeRecord();
}

rt::EndTurn PersonFormProcedure::insertRecord()
{
    zavo::peopleFile().add();
    if (rt::errorCode() == 0) {
        recordWritten();
        return rt::EndTurn::Default;
    }
    if (zavo::reportRefusedAdd(zavo::peopleFile(), {&zavo::KEY_NAME(), &zavo::NPD_FAMILYNBR_KE()})) {
        window_->select(NPD_NAME_PROMPT);
        return rt::EndTurn::Cycle;
    }
    return rt::EndTurn::Default;
}


rt::EndTurn PersonFormProcedure::changeRecord()
{
    state_.ownResponse = RESP::CANCELLED;
    switch (zavo::changeWithRetries([this] { return zavo::peopleUpdateRule(&saved_, sizeof saved_); })) {
    case zavo::ChangeOutcome::Written:
        recordWritten();
        break;
    case zavo::ChangeOutcome::Abandoned:
        // The close asks about the buffer, which now holds the stored person again.
        window_->post(rt::Event::CloseWindow);
        break;
    case zavo::ChangeOutcome::Stay:
        window_->select(NPD_NAME_PROMPT);
        break;
    }
    return rt::EndTurn::Default;
}

void PersonFormProcedure::recordWritten()
{
    state_.ownResponse = RESP::COMPLETED;
    personWritten_ = true;
    window_->post(rt::Event::CloseWindow);
}

void PersonFormProcedure::exitSteps()
{
    if (peopleUsed_)
        zavo::releasePeopleFile();
    if (relationsUsed_)
        zavo::releaseRelationsFile();
    if (state_.windowOpened)
        window_->close();
    // A relation written through the list changed the files even when the person was not
    // saved: the caller hears of it as a completed request.
    if (relations_.relationWritten())
        state_.ownResponse = RESP::COMPLETED;
    zavo::handBackResponse(state_);
}

} // namespace

void UPDATEPROC() { PersonFormProcedure().run(); }
