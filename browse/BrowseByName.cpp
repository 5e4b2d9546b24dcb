// BROWSEBYNAME: the people in name order, four columns to a row, with the person form behind
// Insert, Change and Delete, the envelope for the highlighted person, and a select mode that
// hands the chosen person back to the caller.

#include <cstddef>
#include <memory>

#include "globals/Globals.h"
#include "globals/Handshake.h"
#include "browse/Browse.h"
#include "browse/Fields.h"
#include "browse/ListUpdates.h"
#include "browse/PageList.h"
#include "browse/PeopleList.h"
#include "core/Events.h"
#include "core/FixedText.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Records.h"
#include "reports/Reports.h"

namespace {

using namespace BrowseWindow;

enum class Mode { Ordinary, Select };

class BrowseByName {
public:
    BrowseByName()
        : page_(zavo::peopleLayout(), state_), updates_(state_, page_, {LIST, INSERT, CHANGE, DELETE}, UPDATEPROC)
    {
    }
    void run();

private:
    bool openFiles(); // false: the people file cannot be used just now, and the browse ends
    void openWindow();
    void initialFill();
    void windowEvent();
    rt::EndTurn fieldEvent();
    void alertedKey();
    void jumpToLetter(const std::string& letter);
    void insert();
    void change();
    void envelope();
    void exitSteps();

    zavo::ProcedureState state_;
    zavo::PageList page_;
    zavo::ListUpdates updates_;
    std::unique_ptr<rt::Window> window_;
    Mode mode_ = Mode::Ordinary;
    bool fileUsed_ = false;
};

void BrowseByName::run()
{
    window_ = rt::Window::build("ZAVODEMO$zavod002", "BROWSEBYNAME$BROWSEWINDOW");
    page_.attach(*window_);
    updates_.attach(*window_);
    zavo::ExitPoint exitPoint([this] { exitSteps(); });
    zavo::takeOverRequest(state_);
    mode_ = state_.entryRequest == REQ::SELECT ? Mode::Select : Mode::Ordinary;
    if (!openFiles())
        return;
    openWindow();
    while (window_->accept()) {
        windowEvent();
        if (fieldEvent() == rt::EndTurn::Cycle)
            window_->cycle();
    }
}

bool BrowseByName::openFiles()
{
    fileUsed_ = zavo::usePeopleFile();
    return fileUsed_;
}

void BrowseByName::openWindow()
{
    window_->open();
    state_.windowOpened = true;
    updates_.alertKeys();
    // Select is out of use in ordinary mode: shown, but greyed.
    if (mode_ == Mode::Select) {
        window_->enable(SELECT);
        window_->setDefaultButton(SELECT);
    } else {
        window_->disable(SELECT);
    }
}

void BrowseByName::initialFill()
{
    if (mode_ == Mode::Select) {
        zavo::peopleFile().setFromBuffer(zavo::KEY_NAME());
        page_.locate();
    } else {
        zavo::peopleFile().send("QUICKSCAN=on");
        zavo::peopleFile().send("QUICKSCAN=off");
        page_.reload();
        page_.highlight(1);
    }
    page_.restoreBuffer();
    page_.postNewSelection();
    window_->display();
}

void BrowseByName::windowEvent()
{
    switch (window_->event()) {
    case rt::Event::OpenWindow:
        if (!state_.initialised) {
            initialFill();
            state_.initialised = true;
        }
        window_->select(LIST);
        break;
    case rt::Event::GainFocus:
        // Back from another window: whatever it changed in the file shows up now.
        if (state_.initialised) {
            state_.forceRefresh = true;
            page_.refresh();
        } else {
            state_.initialised = true;
            initialFill();
        }
        break;
    default:
        break;
    }
}

rt::EndTurn BrowseByName::fieldEvent()
{
    const int field = window_->field();
    if (field == LIST) {
        if (window_->event() == rt::Event::AlertKey) {
            alertedKey();
            return rt::EndTurn::Default;
        }
        return page_.handleListEvent(window_->event());
    }
    if (window_->event() != rt::Event::Accepted || field < INSERT || field > ENVELOPE)
        return rt::EndTurn::Default;
    page_.fetchHighlighted();
    switch (field) {
    case INSERT:
        insert();
        break;
    case CHANGE:
        change();
        break;
    case DELETE:
        updates_.remove();
        break;
    case SELECT:
        state_.ownResponse = RESP::COMPLETED;
        window_->post(rt::Event::CloseWindow);
        break;
    case CLOSE:
        state_.ownResponse = RESP::CANCELLED;
        window_->post(rt::Event::CloseWindow);
        break;
    case ENVELOPE:
        envelope();
        break;
    }
    return rt::EndTurn::Default;
}

void BrowseByName::alertedKey()
{
    // In select mode a double click chooses the person.
    if (mode_ == Mode::Select && window_->keyCode() == rt::Key::MouseLeft2 && !page_.isEmpty()) {
        window_->post(rt::Event::Accepted, SELECT);
        return;
    }
    updates_.alertedKey([this](const std::string& letter) { jumpToLetter(letter); });
}

// The page around the first name that sorts at or after the typed character.
void BrowseByName::jumpToLetter(const std::string& letter)
{
    zavo::peopleFile().forgetCurrent();
    rt::assignText(NPD.NAME, letter);
    page_.locate();
}

void BrowseByName::insert()
{
    zavo::peopleFile().forgetCurrent();
    clear(NPD);
    // The new person is current in the file: the page is built around it.
    if (updates_.call(REQ::INSERT))
        page_.locate();
    updates_.finish();
}

void BrowseByName::change()
{
    if (updates_.call(REQ::CHANGE)) {
        page_.readHighlighted();
        // A new name moves the person in the order; anything else leaves it in its row.
        updates_.showChanged(zavo::KEY_NAME());
    }
    updates_.finish();
}

void BrowseByName::envelope()
{
    PRINTENVELOPE();
    window_->select(LIST);
}

void BrowseByName::exitSteps()
{
    if (fileUsed_)
        zavo::releasePeopleFile();
    if (state_.windowOpened)
        window_->close();
    zavo::handBackResponse(state_);
}

} // namespace

namespace zavo {

// FAMILYNBR is not kept in the row: the browse re-reads the whole record before it acts.
PageList::Layout peopleLayout()
{
    PageList::Layout layout;
    layout.file = &peopleFile();
    layout.key = &KEY_NAME();
    layout.listField = BrowseWindow::LIST;
    layout.disabledWhileEmpty = {BrowseWindow::CHANGE, BrowseWindow::DELETE};
    layout.record = [] { return reinterpret_cast<char*>(&NPD); };
    layout.columns = {{offsetof(PeopleRecord, NAME), sizeof NPD.NAME},
                      {offsetof(PeopleRecord, ADDR1), sizeof NPD.ADDR1},
                      {offsetof(PeopleRecord, ADDR2), sizeof NPD.ADDR2},
                      {offsetof(PeopleRecord, ADDR3), sizeof NPD.ADDR3}};
    layout.shownColumns = 4;
    layout.clearBuffer = [] { clear(NPD); };
    return layout;
}

} // namespace zavo

void BROWSEBYNAME() { BrowseByName().run(); }
