#pragma once
// The page-loaded list: a list control that shows a file in the order of one key while only
// ever holding (and reading) one screenful of rows, the page. Each row keeps the position of
// its record in the key, so the page is re-anchored on a row without counting records.
//
// The people browse and the person form's relation list are both built on this one piece;
// they differ only in the parameters (PageList::Layout) and in what their buttons do.
//
//                 reload / locate / to top / to bottom
//     EMPTY  ------------------------------------------->  FILLED
//   (list, Change, Delete disabled; buffer cleared)     (list enabled; highlighted row in the
//       ^                                                 buffer)
//       +---- a reload or locate that finds no record ----+
//
// Scrolling by one row reads one record; every other operation reads at most R records
// (R = the rows the list can show now, read afresh each time), bracketed by the driver's
// quick-scan commands when it wants more than one.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "globals/Handshake.h"
#include "core/Events.h"
#include "core/Model.h"
#include "core/Queue.h"
#include "files/DataFile.h"

namespace rt {
class Window;
}

namespace zavo {

// One row of the page: the row columns, byte for byte as the record buffer holds them, one
// after the other, then the record's position in the key.
struct PageRow {
    std::string columns;
    std::string position; // at most 255 characters; the file services' own form
};

class PageList : public rt::ListSource {
public:
    // Where a list of a file's records starts and ends, and which records belong to it.
    struct Range {
        std::function<bool()> contains;   // the record now in the buffer belongs to the list
        std::function<void()> toStart;    // positions so that reading forward gives the first
        std::function<void()> toEnd;      // positions so that reading backward gives the last
    };

    // A field of the record buffer kept in the row.
    struct Column {
        std::size_t offset; // bytes from the start of the record
        std::size_t width;  // bytes
    };

    // The parameters of one list.
    struct Layout {
        rt::DataFile* file = nullptr;          // the file shown
        const rt::FileKey* key = nullptr;          // in the order of this key
        int listField = 0;                     // the list control
        std::vector<int> disabledWhileEmpty;   // besides the list: e.g. Change and Delete
        std::function<char*()> record;         // the calling thread's record buffer of the file
        std::vector<Column> columns;           // the row columns, in order
        int shownColumns = 0;                  // the first columns are shown, as text
        std::function<void()> clearBuffer;     // blanks and zeros
        // No range (empty functions): every record of the key, from its first to its last.
        Range range;
    };

    // `state` is the owning procedure's: the page reads and clears its force-refresh flag.
    PageList(Layout layout, ProcedureState& state);

    // Shows the page in the window's list control.
    void attach(rt::Window& window);

    // ---- the row buffer
    void makeRow();        // the row buffer from the record buffer and the current position
    void restoreBuffer();  // the row buffer's columns back into the record buffer
    const PageRow& rowBuffer() const { return page_.buffer(); }

    // ---- the page
    bool isEmpty() const { return page_.count() == 0; }
    void empty() { page_.free(); }
    int rows() const { return page_.count(); }
    int highlighted() const;
    void highlight(int row);
    // Reads the highlighted row into the row buffer.
    void readHighlighted();
    void removeHighlighted();
    int indicator() const { return indicator_; }

    // ---- operations
    void fillForward();
    void fillBackward();
    void reload();
    void locate();
    void fetchHighlighted();
    void scrollUp();
    void scrollDown();
    void pageUp();
    void pageDown();
    void toTop();
    void toBottom();
    // Returns Cycle when the thumb was left in the middle (the page stays as it is).
    rt::EndTurn thumbDragged();
    void newSelection();
    void refresh();
    void postNewSelection();

    // The list's own events (new selection, the scroll events, thumb dragged); other events
    // are left to the owner. Returns how the owner ends the turn.
    rt::EndTurn handleListEvent(int event);

    // Quick-scan commands sent by every page list of the process (driver commands are not
    // otherwise visible; the tests count them).
    static long quickScanCommandsSent() { return quickScanCommands_.load(); }

    // ---- rt::ListSource
    int rowCount() const override { return page_.count(); }
    std::vector<std::string> cells(int row) const override;

private:
    int pageRows() const;
    bool inRange() const;
    void toRangeStart();
    void toRangeEnd();
    void fill(int direction);
    // Positions so that the next read in `direction` gives the neighbour of the record at
    // `position`: that record is stepped over when it is still there, and not when it is gone
    // (else its real neighbour would be skipped). `rowsToFill` is what the fill that follows
    // wants.
    void positionPast(const std::string& position, int direction, int rowsToFill = 1);
    void quickScan(bool on);
    void showEmpty();
    void showFilled(int row);
    int rowWithPosition(const std::string& position) const;

    Layout layout_;
    ProcedureState& state_;
    enum class Shown { Empty, Filled } shown_ = Shown::Empty; // the diagram's state, as the window shows it
    rt::Window* window_ = nullptr;
    rt::Queue<PageRow> page_;
    int rowsWanted_ = 0;
    int indicator_ = 0;
    bool quickScanOn_ = false;
    bool selectionPending_ = false;
    std::string locateTarget_;

    static std::atomic<long> quickScanCommands_;
};

// Shows the hourglass for its lifetime and then the cursor that was there before.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    std::string previous_;
};

// The text a key's character gives, UTF-8; empty for no character or a blank.
std::string keyCharacter(int keyChar);

} // namespace zavo
