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
    r.FAMILYNBR = 0;
}

void clear(RelationRecord& r)
{
    std::memset(&r, ' ', sizeof r);
    r.FAMILYNBR = 0;
}

void clearHigh(RelationRecord& r)
{
    std::memset(r.CHILDNAME, 0xFF, sizeof r.CHILDNAME);
    r.FAMILYNBR = 32767;
}
