#pragma once
// The referential integrity rules: the cascade delete of a person, the delete of a relation,
// and the update rules that refuse to write over another station's change. Each returns 0
// when it did its work and 1 when it did not, having told the user why.

#include <cstddef>
#include <cstdint>

namespace zavo {

// Module zavod_rd. The person to delete is in NPD, current in NPD:KEY_NAME; deletes it with
// every relation of its family number, all or nothing.
std::int32_t peopleDeleteRule();
// The relation to delete is in CHI, current in CHI:FAMILYNBR_KE.
std::int32_t relationDeleteRule();

// Module zavod_ru. Writes the edited buffer over the current record only if the stored record
// still equals `savedCopy` (the form's copy taken at its start; `length` bytes).
std::int32_t peopleUpdateRule(const void* savedCopy, std::size_t length);
std::int32_t relationUpdateRule(const void* savedCopy, std::size_t length);

} // namespace zavo
