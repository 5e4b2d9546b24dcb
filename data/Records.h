#pragma once
// The records of the two data files, byte for byte, and their record buffers. A text field of
// 25 characters holds 25 characters of any script (in room for 100 bytes of UTF-8), so the
// buffers are larger than the one-byte-per-character layouts the fields are counted in.

#include <cstddef>
#include <cstdint>

#include "core/FixedText.h"

#pragma pack(push, 1)
// A person: ZAVODEM1.
struct PeopleRecord {
    rt::TextField<25> NAME;
    rt::TextField<25> ADDR1;
    rt::TextField<25> ADDR2;
    rt::TextField<25> ADDR3;
    std::int16_t FAMILYNBR;
};
// A relation of a family: ZAVODEM2.
struct RelationRecord {
    std::int16_t FAMILYNBR;
    rt::TextField<20> CHILDNAME;
};
#pragma pack(pop)

static_assert(sizeof(PeopleRecord) == 4 * 25 * rt::MaxCharacterBytes + 2);
static_assert(sizeof(RelationRecord) == 2 + 20 * rt::MaxCharacterBytes);

// The record buffers: one per logical thread, so a report scanning on its own thread never
// sees a browse's reads; a procedure and everything it calls directly share them.
extern thread_local PeopleRecord NPD;
extern thread_local RelationRecord CHI;

// Text blank, numbers 0 (the lowest key values).
void clear(PeopleRecord& record);
void clear(RelationRecord& record);
// Every field at its highest possible value (texts all 0xFF bytes, FAMILYNBR 32767): a buffer
// from which reading backward starts at the last entry of a run.
void clearHigh(RelationRecord& record);
