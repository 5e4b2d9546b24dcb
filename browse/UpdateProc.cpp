// UPDATEPROC: the person form. Adds, changes or deletes the person in the people record
// buffer, and lists the person's relations with buttons that call the relation form.

#include "browse/Browse.h"
#include "browse/Fields.h"
#include "browse/RecordForm.h"
#include "browse/RelationList.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Integrity.h"
#include "data/Records.h"

namespace {

using namespace PersonForm;

class PersonFormProcedure : public zavo::RecordForm {
public:
    PersonFormProcedure()
        : RecordForm({"ZAVODEMO$zavod004", "UPDATEPROC$FORMWINDOW", &NPD, sizeof NPD, &zavo::peopleFile,
                      {&zavo::KEY_NAME(), &zavo::NPD_FAMILYNBR_KE()}, &zavo::peopleDeleteRule,
                      &zavo::peopleUpdateRule, NPD_NAME_PROMPT, OK, CANCEL, ACTIONMESSAGE}),
          relations_(state())
    {
    }

private:
    rt::Bindings bindings() override
    {
        return {{"?NPD:NAME", rt::bindText(NPD.NAME)},
                {"?NPD:ADDR1", rt::bindText(NPD.ADDR1)},
                {"?NPD:ADDR2", rt::bindText(NPD.ADDR2)},
                {"?NPD:ADDR3", rt::bindText(NPD.ADDR3)}};
    }
    void built() override { relations_.attach(window()); }
    void opened() override
    {
        CHI.FAMILYNBR = NPD.FAMILYNBR;
        relations_.alertKeys();
    }
    void firstDisplay() override
    {
        relations_.initialFill();
        window().display();
    }
    // Back from the relation form (or another window): the list shows the file as it is.
    void refresh() override { relations_.refresh(); }
    rt::EndTurn ownFieldEvent() override;
    // Every button first reads the highlighted relation afresh.
    void beforeOkOrCancel() override { relations_.fetchHighlighted(); }
    // A relation written through the list changed the files even when the person was not
    // saved: the caller hears of it as a completed request.
    void beforeHandBack() override
    {
        if (relations_.relationWritten())
            state().ownResponse = RESP::COMPLETED;
    }

    zavo::RelationList relations_;
};

rt::EndTurn PersonFormProcedure::ownFieldEvent()
{
    const int field = window().field();
    if (field == LIST)
        return relations_.listEvent();
    if (window().event() != rt::Event::Accepted)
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
    default:
        break;
    }
    return rt::EndTurn::Default;
}

} // namespace

void UPDATEPROC() { PersonFormProcedure().run(); }
