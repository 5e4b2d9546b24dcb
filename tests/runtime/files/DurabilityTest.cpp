// A power loss right after a change the program reported as saved: on the real unix VFS, every
// state the disk can be left in at each sync or deletion opens sound and holds every change
// reported by then (and at most the one being made).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Items.h"
#include "PowerLossRecorder.h"
#include "Station.h"
#include "core/Errors.h"
#include "files/Sqlite.h"

namespace {

constexpr int Saves = 12;

// The items after `saves` saves: odd saves change Ann's note, even ones add an item.
std::string itemsAfter(int saves)
{
    std::string note, added;
    for (int j = 1; j <= saves; ++j) {
        if (j % 2 == 1)
            note = "n" + std::to_string(j);
        else
            added += ",New" + std::to_string(j) + "=";
    }
    return "Ann=" + note + added;
}

// What a disk state holds once SQLite opened it (rolling a hot journal back), or why not.
std::string opened(const PowerLossRecorder::DiskState& state, const std::string& folder)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const auto& [name, content] : state.files)
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
    sqlite3* db = nullptr;
    std::string out = "cannot open";
    if (sqlite3_open_v2((folder + "/ITEMS.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT group_concat(NAME || '=' || NOTE, ',') FROM (SELECT * FROM records ORDER BY "
                           "rowid)), (SELECT integrity_check FROM pragma_integrity_check)",
                           -1, &s, nullptr);
        if (s && sqlite3_step(s) == SQLITE_ROW) {
            const auto* items = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            const auto* check = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            out = std::string(check ? check : "") == "ok" ? std::string(items ? items : "") : "damaged";
        } else {
            out = sqlite3_errmsg(db);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

struct DurabilityCase {
    const char* name;
    rt::files::Durability durability;
    bool survives;
};

class PowerLoss : public ::testing::TestWithParam<DurabilityCase> {};

TEST_P(PowerLoss, EveryReportedSaveSurvivesOnTheRealVfs)
{
    TempDir dir, scratch;
    PowerLossRecorder& recorder = PowerLossRecorder::install();
    rt::files::useVfs(PowerLossRecorder::Name);
    rt::files::useDurability(GetParam().durability);
    rt::DataFile::setDirectory(dir.path());
    items().create();
    items().open();
    setItem("Ann", 1);
    items().add();
    ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();

    recorder.start(dir.path(), 0);
    for (int j = 1; j <= Saves; ++j) {
        rt::logout(2, {&items()});
        if (j % 2 == 1) {
            rt::assignText(ITM.NOTE, "n" + std::to_string(j));
            items().put();
        } else {
            setItem("New" + std::to_string(j), 0);
            items().add();
        }
        rt::commit();
        ASSERT_EQ(rt::errorCode(), 0) << rt::fileError();
        recorder.label(j); // reported as saved
        if (j % 2 == 0) { // back on Ann for the next change
            items().set();
            items().next();
        }
    }
    items().close();
    rt::files::useDurability(rt::files::Durability::Extra);
    rt::files::useVfs("");

    const std::vector<PowerLossRecorder::DiskState> states = recorder.states();
    int lost = 0;
    for (const auto& state : states) {
        const std::string found = opened(state, scratch.path() + "/state");
        const bool sound = found == itemsAfter(state.label) || found == itemsAfter(state.label + 1);
        lost += sound ? 0 : 1;
        if (GetParam().survives) {
            EXPECT_TRUE(sound) << "after save " << state.label << ": " << found;
        }
    }
    EXPECT_GT(states.size(), std::size_t(2 * Saves));
    if (!GetParam().survives) {
        EXPECT_GT(lost, 0) << "the recorder never saw a reported save lost";
    }
    std::printf("%s: %zu disk states checked, %d lost a reported save\n", GetParam().name, states.size(), lost);
    RecordProperty("states", int(states.size()));
}

INSTANTIATE_TEST_SUITE_P(Settings, PowerLoss,
                         ::testing::Values(DurabilityCase{"Extra", rt::files::Durability::Extra, true},
                                           // SQLite's default leaves the journal's deletion unsynced:
                                           // the recorder must see saves lost then.
                                           DurabilityCase{"Full", rt::files::Durability::Full, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
