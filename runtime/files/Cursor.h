#pragma once
// A logical thread's place in one open data file, whichever store holds it: its order, where
// the next read starts, the current record and what a quick scan read ahead.

#include <cstdint>
#include <deque>
#include <string>

#include "files/Record.h"

namespace rt::files {

enum class Order { File, Key };
enum class Direction { Forward, Backward };
// Where the next read starts: at the first (or, backward, the last) entry; past either end;
// or next to an entry (on it, when inclusive).
enum class Anchor { Start, BeforeFirst, AfterLast, At };

// A record as read: its identity (the file order) and its bytes; and every field's value as
// stored when the record does not hold one of them as it is (differingValues), else empty.
struct Row {
    std::int64_t rowid = 0;
    std::string record;
    Values stored;
};

struct Cursor {
    virtual ~Cursor() = default;

    Order order = Order::File;
    int key = 0; // the key number in key order
    Anchor anchor = Anchor::Start;
    Values values;
    std::int64_t rowid = 0;
    bool inclusive = false;

    bool hasCurrent = false;
    std::int64_t currentRowid = 0;
    std::string currentRecord;
    Values currentStored; // the current record's stored values, when they differ (Row::stored)
    bool justRead = false;

    bool quickScan = false;
    int quickScanFetches = 0; // read-aheads since the quick scan began: later ones take more rows
    std::deque<Row> ahead;
    Direction aheadDirection = Direction::Forward;
    std::uint64_t aheadStamp = 0;
};

} // namespace rt::files
