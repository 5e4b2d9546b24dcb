#pragma once
// Generated sample people for a demo folder or a benchmark: realistic names and three address
// lines, each person with a family number of its own (while the 16-bit numbers last) and 0 to 4
// relations. Nothing is downloaded; the same seed gives the same people.

#include <cstdint>
#include <string>

namespace zavo::sample {

struct Written {
    std::int64_t people = 0;
    std::int64_t relations = 0;
};

// Creates (or empties) ZAVODEM1 and ZAVODEM2 in `directory` (or on the server, when the store
// chosen is a server) and fills them with `people` people, in one transaction. On failure returns false with the runtime's error left.
bool writeSampleData(const std::string& directory, std::int64_t people, std::uint32_t seed, Written& written);

} // namespace zavo::sample
