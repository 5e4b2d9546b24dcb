#pragma once
// The update rule's file work through the driver, for every store: in a transaction over the
// people file, re-read the row locked, compare it with the saved copy and write it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"

namespace bench {

// Edits the rows at `positions` of the open people file in turn, one per iteration.
inline void updateRule(benchmark::State& state, const std::vector<std::string>& positions)
{
    rt::DataFile& f = zavo::peopleFile();
    int i = 0;
    for (auto _ : state) {
        const std::string& position = positions[std::size_t(i++) % positions.size()];
        f.reget(zavo::KEY_NAME(), position);
        const PeopleRecord saved = NPD;
        PeopleRecord edited = NPD;
        rt::assignText(edited.ADDR3, "XX " + std::to_string(i));
        rt::logout(2, {&f});
        f.reget(zavo::KEY_NAME(), position);
        if (std::memcmp(&NPD, &saved, sizeof saved) == 0) {
            NPD = edited;
            f.put();
        }
        rt::commit();
        if (rt::errorCode() != 0)
            state.SkipWithError("update failed");
    }
}

} // namespace bench
