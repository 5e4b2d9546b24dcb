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

// A record as read: its identity (the file order) and its bytes.
struct Row {
    std::int64_t rowid = 0;
    std::string record;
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
    bool justRead = false;

    bool quickScan = false;
    int quickScanFetches = 0; // read-aheads since the quick scan began: later ones take more rows
    std::deque<Row> ahead;
    Direction aheadDirection = Direction::Forward;
    std::uint64_t aheadStamp = 0;
};

} // namespace rt::files
