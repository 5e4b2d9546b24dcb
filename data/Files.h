#pragma once
// The program's two data files, their keys, and the use-count rule by which procedures open
// and close them.

#include <cstdint>

#include "files/DataFile.h"

namespace zavo {

rt::DataFile& peopleFile();    // "ZAVODEM1"
rt::DataFile& relationsFile(); // "ZAVODEM2"
const rt::Key& KEY_NAME();         // "NPD:KEY_NAME": NAME
const rt::Key& NPD_FAMILYNBR_KE(); // "NPD:FAMILYNBR_KE": FAMILYNBR
const rt::Key& CHI_FAMILYNBR_KE(); // "CHI:FAMILYNBR_KE": FAMILYNBR, CHILDNAME

// The use-count rule: use opens the file through the standard file check when its count is 0,
// then adds one; release subtracts one and closes the file at 0. Counts are per process.
void usePeopleFile();
void releasePeopleFile();
void useRelationsFile();
void releaseRelationsFile();
std::uint32_t peopleUseCount();
std::uint32_t relationsUseCount();

} // namespace zavo
