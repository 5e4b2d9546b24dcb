#pragma once
// What a page-loaded list with Insert, Change and Delete buttons does around the update form
// behind them: the keys on the list that stand for the buttons, the request handed to the form,
// and the page rebuilt from what the form did. The people browse and the person form's
// relation list differ only in the form they call and in how an insert or a change moves the
// record in their order.

#include <cstdint>
#include <functional>
#include <string>

#include "globals/Handshake.h"

namespace rt {
class FileKey;
class Window;
} // namespace rt

namespace zavo {

class PageList;

class ListUpdates {
public:
    // The list control and the buttons it stands beside.
    struct Buttons {
        int list = 0;
        int insert = 0;
        int change = 0;
        int remove = 0;
    };

    // `state` is the owning procedure's; `form` calls the update form (the request is in
    // GLO::REQUEST by then) and leaves its answer in state.ownResponse.
    ListUpdates(ProcedureState& state, PageList& page, Buttons buttons, std::function<void()> form);

    void attach(rt::Window& window) { window_ = &window; }
    // A double click, Insert, Delete and Ctrl+Enter on the list are the program's to handle.
    void alertKeys() const;
    // An alerted key on the list: on a list with rows, a double click and Ctrl+Enter press
    // Change, Insert and Delete their buttons, and a character jumps to the first row at or
    // after it (`jumpTo`); then the selection is reported anew.
    void alertedKey(const std::function<void(const std::string&)>& jumpTo);

    // Calls the form with `request`; true when it completed.
    bool call(std::int32_t request);
    // After a completed change whose record the row buffer now holds: the page is rebuilt
    // around the record when it moved in `key`'s order, else reloaded where it is.
    void showChanged(const rt::FileKey& key);
    // Delete: the form, then the page without the deleted row.
    void remove();
    // Back from the form: the list's own request again, the focus on the list, the page
    // refreshed from the file.
    void finish();

private:
    ProcedureState& state_;
    PageList& page_;
    Buttons buttons_;
    std::function<void()> form_;
    rt::Window* window_ = nullptr;
};

} // namespace zavo
