#pragma once
// The people browse's page operations, each beside the plain reads of the same rows, written
// once for every store: a benchmark file names how its store is opened and its plain reader.
// The reader gives first/last/after/before/fromName, each returning the rows it read.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "browse/PageList.h"
#include "browse/PeopleList.h"
#include "core/FixedText.h"
#include "core/Window.h"
#include "data/Files.h"
#include "data/Records.h"
#include "globals/Handshake.h"

namespace bench {

inline const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr int LetterCount = sizeof Letters - 1;

// The browse's page over the open file, in the browse window built from its definition.
struct Browse {
    zavo::ProcedureState state;
    zavo::PageList page{zavo::peopleLayout(), state};
    std::unique_ptr<rt::Window> window = rt::Window::build("ZAVODEMO$zavod002", "BROWSEBYNAME$BROWSEWINDOW");
    Browse() { page.attach(*window); }
    void initialFill()
    {
        page.empty();
        zavo::peopleFile().send("QUICKSCAN=on");
        zavo::peopleFile().send("QUICKSCAN=off");
        page.reload();
        page.highlight(1);
        page.restoreBuffer();
    }
};

using OpenPeople = void (*)(std::int64_t people);
using Body = void (*)(benchmark::State&);

// Registers `name` and its plain equivalent `name`_Raw, each on 1,000 and 1,000,000 people.
inline void pairedBenchmark(const std::string& name, Body program, Body raw)
{
    benchmark::RegisterBenchmark(name.c_str(), program)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "_Raw").c_str(), raw)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
}

// `Open` makes the file of `people` people the open one; `Raw` reads the same rows plainly.
template <OpenPeople Open, class Raw>
struct PageOperations {
    static constexpr int PageRows = 11;
    // Page down runs over this many pages and starts again, so the file's pages stay cached
    // and the figure is the browse's own cost.
    static constexpr int CachedPages = 64;

    // ---- opening: the first page from the start of the key

    static void open(benchmark::State& state)
    {
        Open(state.range(0));
        Browse b;
        for (auto _ : state) {
            b.initialFill();
            benchmark::DoNotOptimize(b.page.rows());
        }
    }

    static void openRaw(benchmark::State& state)
    {
        Open(state.range(0));
        Raw raw(state.range(0));
        for (auto _ : state)
            benchmark::DoNotOptimize(raw.first(PageRows));
    }

    // ---- page down: over the cached pages, or through the whole file

    template <bool WholeFile>
    static void pageDown(benchmark::State& state)
    {
        Open(state.range(0));
        Browse b;
        b.initialFill();
        int pages = 0;
        for (auto _ : state) {
            b.page.pageDown();
            if (b.page.indicator() == 100 || (!WholeFile && ++pages == CachedPages)) {
                state.PauseTiming();
                b.initialFill();
                pages = 0;
                state.ResumeTiming();
            }
        }
    }

    template <bool WholeFile>
    static void pageDownRaw(benchmark::State& state)
    {
        Open(state.range(0));
        Raw raw(state.range(0));
        auto page = raw.first(PageRows);
        int pages = 0;
        for (auto _ : state) {
            auto next = raw.after(page.back(), PageRows);
            if (static_cast<int>(next.size()) < PageRows || (!WholeFile && ++pages == CachedPages)) {
                state.PauseTiming();
                page = raw.first(PageRows);
                pages = 0;
                state.ResumeTiming();
            } else {
                page = std::move(next);
            }
        }
    }

    // ---- to the bottom: the last page, read backward from the end

    static void toBottom(benchmark::State& state)
    {
        Open(state.range(0));
        Browse b;
        b.initialFill();
        for (auto _ : state) {
            b.page.toBottom();
            benchmark::DoNotOptimize(b.page.rows());
        }
    }

    static void toBottomRaw(benchmark::State& state)
    {
        Open(state.range(0));
        Raw raw(state.range(0));
        for (auto _ : state)
            benchmark::DoNotOptimize(raw.last(PageRows));
    }

    // ---- a first-letter jump, A to Z in turn: the page from the first name not below the
    // letter, topped up from above it near the end of the file

    static void letterJump(benchmark::State& state)
    {
        Open(state.range(0));
        Browse b;
        b.initialFill();
        int letter = 0;
        for (auto _ : state) {
            zavo::peopleFile().forgetCurrent();
            rt::assignText(NPD.NAME, std::string(1, Letters[letter]));
            b.page.locate();
            letter = (letter + 1) % LetterCount;
        }
    }

    static void letterJumpRaw(benchmark::State& state)
    {
        Open(state.range(0));
        Raw raw(state.range(0));
        int letter = 0;
        for (auto _ : state) {
            auto page = raw.fromName(std::string(1, Letters[letter]), PageRows);
            if (page.empty())
                page = raw.last(PageRows);
            else if (static_cast<int>(page.size()) < PageRows)
                benchmark::DoNotOptimize(raw.before(page.front(), PageRows - static_cast<int>(page.size())));
            benchmark::DoNotOptimize(page);
            letter = (letter + 1) % LetterCount;
        }
    }

    // ---- a forced refresh in the middle of the file: the page read again from its first row

    static void forcedRefresh(benchmark::State& state)
    {
        Open(state.range(0));
        Browse b;
        rt::assignText(NPD.NAME, "M");
        zavo::peopleFile().forgetCurrent();
        b.page.locate();
        for (auto _ : state) {
            b.state.forceRefresh = true;
            b.page.refresh();
        }
    }

    static void forcedRefreshRaw(benchmark::State& state)
    {
        Open(state.range(0));
        Raw raw(state.range(0));
        const auto top = raw.fromName("M", 1).front();
        for (auto _ : state)
            benchmark::DoNotOptimize(raw.after(top, PageRows, true));
    }

    // Registers the operations above that every store runs, page down over the cached pages.
    static bool registerAll()
    {
        pairedBenchmark("BM_Open", open, openRaw);
        pairedBenchmark("BM_PageDown", pageDown<false>, pageDownRaw<false>);
        pairedBenchmark("BM_ToBottom", toBottom, toBottomRaw);
        pairedBenchmark("BM_LetterJump", letterJump, letterJumpRaw);
        pairedBenchmark("BM_ForcedRefresh", forcedRefresh, forcedRefreshRaw);
        return true;
    }
};

} // namespace bench
