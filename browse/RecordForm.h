#pragma once
// What the person form and the relation form have in common: a form over one record buffer
// that serves an insert, change or delete request. Start: build, hand-shake, open both data
// files, take the saved copy; a delete request is confirmed and carried out without a window;
// otherwise the window opens and the loop runs until it closes. OK runs the accept pass and
// writes (add for an insert, the update rule for a change); Cancel and the close box ask about
// unsaved edits. The two forms differ only in their record, window and rules (FormPlan) and in
// the hooks below.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "globals/Handshake.h"
#include "core/Binding.h"
#include "core/Events.h"

namespace rt {
class DataFile;
class FileKey;
class Window;
} // namespace rt

namespace zavo {

struct FormPlan {
    const char* moduleKey;              // "ZAVODEMO$zavod004"
    const char* structure;              // "UPDATEPROC$FORMWINDOW"
    void* record;                       // the record buffer the form edits (this thread's)
    std::size_t recordSize;
    rt::DataFile& (*file)();            // where an insert adds the record
    std::vector<const rt::FileKey*> keys;   // tried in order when an add reports a duplicate
    std::int32_t (*deleteRule)();
    std::int32_t (*updateRule)(const void* savedCopy, std::size_t length);
    int firstField;                     // the prompt selected to put the focus on the first entry
    int okField;
    int cancelField;
    int actionMessageField;
};

class RecordForm {
public:
    explicit RecordForm(FormPlan plan);
    virtual ~RecordForm();
    void run();

protected:
    // The form's bindings besides the action message.
    virtual rt::Bindings bindings() = 0;
    // After the window is built (before the hand-shake).
    virtual void built() {}
    // An insert's record before the saved copy is taken again.
    virtual void primeInsert() {}
    // After the window opened and shows its action message.
    virtual void opened() {}
    // The first window-opened or gained-focus event: the form's first display.
    virtual void firstDisplay();
    // A later gained-focus event (the force-refresh flag is set).
    virtual void refresh();
    // Events of the form's own fields, before OK and Cancel are looked at.
    virtual rt::EndTurn ownFieldEvent() { return rt::EndTurn::Default; }
    // Before OK's or Cancel's own action.
    virtual void beforeOkOrCancel() {}
    // On the way out, before the response is handed back.
    virtual void beforeHandBack() {}

    rt::Window& window() { return *window_; }
    ProcedureState& state() { return state_; }

private:
    bool openFiles(); // false: a file cannot be used just now, and the form ends
    void deleteRequest();
    void openWindow();
    rt::EndTurn windowEvent();
    rt::EndTurn fieldEvent();
    rt::EndTurn closeRequested();
    void okPressed();
    rt::EndTurn insertRecord();
    rt::EndTurn changeRecord();
    void recordWritten();
    bool edited() const;
    void takeSavedCopy();
    void exitSteps();

    FormPlan plan_;
    ProcedureState state_;
    std::unique_ptr<rt::Window> window_;
    std::vector<char> saved_;
    std::string actionMessage_ = std::string(40, ' ');
    bool peopleUsed_ = false, relationsUsed_ = false;
    // Set once the form's own record was written: only then may it close without asking
    // about edits.
    bool recordWritten_ = false;
};

} // namespace zavo
