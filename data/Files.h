#pragma once
// The program's two data files, their keys, and the use-count rule by which procedures open
// and close them.

#include <cstdint>

#include "files/DataFile.h"

namespace zavo {

rt::DataFile& peopleFile();    // "ZAVODEM1"
rt::DataFile& relationsFile(); // "ZAVODEM2"
const rt::FileKey& KEY_NAME();         // "NPD:KEY_NAME": NAME
const rt::FileKey& NPD_FAMILYNBR_KE(); // "NPD:FAMILYNBR_KE": FAMILYNBR
const rt::FileKey& CHI_FAMILYNBR_KE(); // "CHI:FAMILYNBR_KE": FAMILYNBR, CHILDNAME

// The use-count rule: use opens the file through the standard file check when its count is 0,
// then adds one; release subtracts one and closes the file at 0. Counts are per process. Use is
// false, the count unchanged, when the file's server cannot be reached (the check has said
// so): the procedure then does without the file, and releases nothing.
bool usePeopleFile();
void releasePeopleFile();
bool useRelationsFile();
void releaseRelationsFile();
std::uint32_t peopleUseCount();
std::uint32_t relationsUseCount();

// Both files made where missing and emptied of every record, in one transaction, and left
// open: a fresh start for the sample data and the tests (making a file that is there leaves it
// as it is). Leaves the error of the step that failed.
void startEmpty();

// Reading one family's relations in name order: position on the first relation of
// `familyNumber` (CHI cleared, its family number set, key order from the buffer), then read
// them one by one. nextRelationOf is false at the first relation of another family (error 0),
// at the end of the file (error 33) or on a failed read (its error); CHI then holds whatever the
// read left.
void setToRelationsOf(std::int16_t familyNumber);
bool nextRelationOf(std::int16_t familyNumber);

} // namespace zavo
