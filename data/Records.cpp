/*
 * Starts each thread's record buffers blank and provides the bytewise fills that reset them.
 */
#include "data/Records.h"

#include <cstring>

namespace {
PeopleRecord blankPeople()
{
    PeopleRecord r;
    clear(r);
    return r;
}
RelationRecord blankRelation()
{
    RelationRecord r;
    clear(r);
    return r;
}
} // namespace

thread_local PeopleRecord NPD = blankPeople();
thread_local RelationRecord CHI = blankRelation();

void clear(PeopleRecord& r)
{
    std::memset(&r, ' ', sizeof r);
    // The blank fill covers the number too: without this line it would read 8224 (0x2020).
    r.FAMILYNBR = 0;
}

void clear(RelationRecord& r)
{
    std::memset(&r, ' ', sizeof r);
    r.FAMILYNBR = 0;
}

void clearHigh(RelationRecord& r)
{
    std::memset(r.CHILDNAME.data, 0xFF, sizeof r.CHILDNAME.data);
    r.FAMILYNBR = 32767;
}
