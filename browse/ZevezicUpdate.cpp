// ZEVEZICUPDATE: the relation form. Adds, changes or deletes the relation in the relations
// record buffer; a new relation takes the family number of the person in the people buffer.

#include "browse/Browse.h"
#include "browse/Fields.h"
#include "browse/RecordForm.h"
#include "data/Files.h"
#include "data/Integrity.h"
#include "data/Records.h"

namespace {

using namespace RelationForm;

class RelationFormProcedure : public zavo::RecordForm {
public:
    RelationFormProcedure()
        : RecordForm({"ZAVODEMO$zavod003", "ZEVEZICUPDATE$FORMWINDOW", &CHI, sizeof CHI, &zavo::relationsFile,
                      {&zavo::CHI_FAMILYNBR_KE()}, &zavo::relationDeleteRule, &zavo::relationUpdateRule,
                      CHI_CHILDNAME_PROMPT, OK, CANCEL, ACTIONMESSAGE})
    {
    }

private:
    rt::Bindings bindings() override { return {{"?CHI:CHILDNAME", rt::bindText(CHI.CHILDNAME)}}; }
    // The new relation belongs to the person in the people buffer.
    void primeInsert() override { CHI.FAMILYNBR = NPD.FAMILYNBR; }
};

} // namespace

void ZEVEZICUPDATE() { RelationFormProcedure().run(); }
