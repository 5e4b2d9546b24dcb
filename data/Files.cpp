/*
 * Describes the two data files, keeps one shared object for each, and counts their users so that a
 * file is checked for the first and closed after the last. Reads and positioning work through the
 * record buffers NPD and CHI, and results are left in the runtime's error code. Each successful
 * use call needs one matching release. To walk a family's relations, call setToRelationsOf once
 * and then nextRelationOf until it gives false.
 */
#include "data/Files.h"

#include <cstddef>

#include "core/Errors.h"
#include "core/Runtime.h"
#include "data/Records.h"
#include "data/Warnings.h"

namespace zavo {

namespace {
using rt::FieldType;

rt::FileDecl peopleDeclaration()
{
    // Keys name their fields by position counted from 1: {1} is NAME and {5} is FAMILYNBR, so
    // reordering the field list means renumbering the keys.
    return {"SQLITE",
            "ZAVODEM1",
            sizeof(PeopleRecord),
            {{"NAME", FieldType::Text, offsetof(PeopleRecord, NAME), decltype(PeopleRecord::NAME)::width},
             {"ADDR1", FieldType::Text, offsetof(PeopleRecord, ADDR1), decltype(PeopleRecord::ADDR1)::width},
             {"ADDR2", FieldType::Text, offsetof(PeopleRecord, ADDR2), decltype(PeopleRecord::ADDR2)::width},
             {"ADDR3", FieldType::Text, offsetof(PeopleRecord, ADDR3), decltype(PeopleRecord::ADDR3)::width},
             {"FAMILYNBR", FieldType::Int16, offsetof(PeopleRecord, FAMILYNBR), sizeof PeopleRecord::FAMILYNBR}},
            {{"NPD:KEY_NAME", {1}}, {"NPD:FAMILYNBR_KE", {5}}}};
}

rt::FileDecl relationsDeclaration()
{
    // The key {1, 2} sorts by FAMILYNBR and then CHILDNAME, which keeps one family's relations
    // together and in name order.
    return {"SQLITE",
            "ZAVODEM2",
            sizeof(RelationRecord),
            {{"FAMILYNBR", FieldType::Int16, offsetof(RelationRecord, FAMILYNBR), sizeof RelationRecord::FAMILYNBR},
             {"CHILDNAME", FieldType::Text, offsetof(RelationRecord, CHILDNAME), decltype(RelationRecord::CHILDNAME)::width}},
            {{"CHI:FAMILYNBR_KE", {1, 2}}},
            // A relation belongs to the people of its family number.
            rt::OwnerLink{"ZAVODEM1", 1, "FAMILYNBR"}};
}

// Touched only by logical threads, which hold the baton while they run.
std::uint32_t peopleUses = 0;
std::uint32_t relationsUses = 0;

// A halt closes the data files cleanly; the procedures it unwinds then find the counts at 0.
void closeDataFiles()
{
    peopleFile().close();
    relationsFile().close();
    peopleUses = 0;
    relationsUses = 0;
}

void closeOnHalt()
{
    // The static's initialiser runs once, so the hook is added a single time although every use
    // call comes through here.
    static const bool registered = (rt::addShutdownHook(closeDataFiles), true);
    (void)registered;
}

// A failed check leaves the count as it was, so a caller that got false must not release.
bool use(rt::DataFile& file, std::uint32_t& count)
{
    closeOnHalt();
    if (count == 0 && !standardFileCheck(file))
        return false;
    ++count;
    return true;
}

void release(rt::DataFile& file, std::uint32_t& count)
{
    // After a halt the counts are already 0; without this test the unsigned count would wrap
    // round. Otherwise, with a person form and its relation form both open, the count goes from 2
    // to 1 and the file stays open for the person form.
    if (count == 0)
        return;
    if (--count == 0)
        file.close();
}

// A damaged key met by a read gets the file check's question: rebuild, or end the program.
rt::DataFile& repairingKeys(rt::DataFile& file)
{
    file.onDamagedKeys(rebuildDamagedKeys);
    return file;
}
} // namespace

rt::DataFile& peopleFile()
{
    static rt::DataFile file(peopleDeclaration(), [] { return reinterpret_cast<char*>(&NPD); });
    // A second static, so that the damaged-key handler is installed once, after the file object
    // exists.
    static rt::DataFile& repairing = repairingKeys(file);
    return repairing;
}

rt::DataFile& relationsFile()
{
    static rt::DataFile file(relationsDeclaration(), [] { return reinterpret_cast<char*>(&CHI); });
    static rt::DataFile& repairing = repairingKeys(file);
    return repairing;
}

const rt::FileKey& KEY_NAME() { return peopleFile().key("NPD:KEY_NAME"); }
const rt::FileKey& NPD_FAMILYNBR_KE() { return peopleFile().key("NPD:FAMILYNBR_KE"); }
const rt::FileKey& CHI_FAMILYNBR_KE() { return relationsFile().key("CHI:FAMILYNBR_KE"); }

bool usePeopleFile() { return use(peopleFile(), peopleUses); }
void releasePeopleFile() { release(peopleFile(), peopleUses); }
bool useRelationsFile() { return use(relationsFile(), relationsUses); }
void releaseRelationsFile() { release(relationsFile(), relationsUses); }
std::uint32_t peopleUseCount() { return peopleUses; }
std::uint32_t relationsUseCount() { return relationsUses; }

void setToRelationsOf(std::int16_t familyNumber)
{
    clear(CHI); // a blank name is the lowest: the run starts at the family's first relation
    CHI.FAMILYNBR = familyNumber;
    relationsFile().setFromBuffer(CHI_FAMILYNBR_KE());
}

// Gives false both on a read error, the end of the file included, and on the first record of
// another family; in the latter case CHI already holds that other record.
bool nextRelationOf(std::int16_t familyNumber)
{
    relationsFile().next();
    if (rt::errorCode() != 0)
        return false;
    return CHI.FAMILYNBR == familyNumber;
}

void startEmpty()
{
    for (rt::DataFile* f : {&peopleFile(), &relationsFile()}) {
        f->close();
        f->create();
        if (rt::errorCode() == 0)
            f->open();
        if (rt::errorCode() != 0)
            return;
    }
    // Both files are emptied in one transaction, so a failed removal leaves neither of them half
    // emptied.
    rt::logout(2, {&peopleFile(), &relationsFile()});
    // Relations go before people, since each relation belongs to an owner in the people file.
    for (rt::DataFile* f : {&relationsFile(), &peopleFile()}) {
        f->set();
        for (f->next(); rt::errorCode() == 0; f->next())
            if (f->remove(), rt::errorCode() != 0) {
                // The error is copied before the rollback, which may set its own, and put back
                // afterwards so that the caller sees why the removal failed.
                const int code = rt::errorCode();
                const std::string text = rt::fileError(), driverCode = rt::fileErrorCode();
                rt::rollback();
                code == rt::Error::FileSystemError ? rt::setDriverError(text, driverCode) : rt::setError(code);
                return;
            }
    }
    rt::commit();
}

} // namespace zavo
