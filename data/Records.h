#pragma once
// The records of the two data files, byte for byte, and their record buffers.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// A person: ZAVODEM1.
struct PeopleRecord {
    char NAME[25];
    char ADDR1[25];
    char ADDR2[25];
    char ADDR3[25];
    std::int16_t FAMILYNBR;
};
// A relation of a family: ZAVODEM2.
struct RelationRecord {
    std::int16_t FAMILYNBR;
    char CHILDNAME[20];
};
#pragma pack(pop)

static_assert(sizeof(PeopleRecord) == 102);
static_assert(sizeof(RelationRecord) == 22);

// The record buffers: one per logical thread, so a report scanning on its own thread never
// sees a browse's reads; a procedure and everything it calls directly share them.
extern thread_local PeopleRecord NPD;
extern thread_local RelationRecord CHI;

// Text blank, numbers 0 (the lowest key values).
void clear(PeopleRecord& record);
void clear(RelationRecord& record);
// Every field at its highest possible value (texts of 0xFF bytes, FAMILYNBR 32767): a buffer
// from which reading backward starts at the last entry of a run.
void clearHigh(RelationRecord& record);
