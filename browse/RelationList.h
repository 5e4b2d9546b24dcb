#pragma once
// The person form's relation list: the relations of the person in the people record buffer
// (CHI:FAMILYNBR = NPD:FAMILYNBR), in name order, as a page-loaded list with Insert, Change
// and Delete buttons that call the relation form.

#include "globals/Handshake.h"
#include "browse/ListUpdates.h"
#include "browse/PageList.h"
#include "core/Events.h"

namespace rt {
class Window;
}

namespace zavo {

class RelationList {
public:
    // `state` is the person form's: the relation form's answers land in its own response.
    explicit RelationList(ProcedureState& state);

    void attach(rt::Window& window);
    void alertKeys();
    void initialFill();
    // Every event of the list control.
    rt::EndTurn listEvent();
    void fetchHighlighted() { page_.fetchHighlighted(); }
    void refresh() { page_.refresh(); }
    void insert();
    void change();
    void remove();

    // Did any call of the relation form write or delete a relation?
    bool relationWritten() const { return relationWritten_; }

private:
    void jumpToLetter(const std::string& letter);
    void callRelationForm();

    PageList page_;
    ListUpdates updates_;
    rt::Window* window_ = nullptr;
    bool relationWritten_ = false;
};

} // namespace zavo
