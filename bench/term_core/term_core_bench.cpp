// What one board page, one host byte and one click cost the terminal core.
#include <benchmark/benchmark.h>

#include <cstring>

#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/video.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "term/term.h"
#include "tests/term/script.h"

namespace {

void PowerOnWithBoard(int pages) {
    termtest::StartCoreWithBoard(static_cast<uint32_t>(pages) * term::kPageBytes);
    for (int i = 0; i < term::FileSize; ++i) term::BoardBlock[i] = static_cast<uint8_t>(i);
}

// ESC "M" p through the dispatcher, pointer hidden and shown around it: one 4,000-byte copy.
void BM_BoardPageFromMemory(benchmark::State& state) {
    PowerOnWithBoard(16);
    termtest::Script script;
    for (auto _ : state) {
        script.HostBytes(0, "\x1bM7");
        while (termtest::HostBytesLeft() > 0) term::HandleHostByte();
    }
    benchmark::DoNotOptimize(pc::video::Memory(term::ScreenSegment)[0]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoardPageFromMemory);

// A click on a blank of an empty screen: the whole grid copied and every cell of the menu area searched.
void BM_PickOnEmptyScreen(benchmark::State& state) {
    PowerOnWithBoard(1);
    uint8_t* m = pc::video::Memory(term::ScreenSegment);
    if (!m) {
        state.SkipWithError("no video memory");
        return;
    }
    for (int i = 0; i < 2000; ++i) m[i * 2] = ' ';
    pc::mouse::SetPosition(30 * 8, 12 * 8);
    pc::mouse::SetButtons(0);  // released already: the pick's release loop ends at once
    for (auto _ : state) {
        term::MousePick(31, 13);
        termtest::Sent().clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PickOnEmptyScreen);

// A click on a word: the scan left and the collection.
void BM_PickWord(benchmark::State& state) {
    PowerOnWithBoard(1);
    uint8_t* m = pc::video::Memory(term::ScreenSegment);
    if (!m) {
        state.SkipWithError("no video memory");
        return;
    }
    const char* row = "  Buy Harbourside  (B)uy  A:Attack  Pay 275 now";
    for (size_t i = 0; i < std::strlen(row); ++i) m[(4 * 80 + i) * 2] = static_cast<uint8_t>(row[i]);
    for (auto _ : state) benchmark::DoNotOptimize(term::PickWord(14, 5));
}
BENCHMARK(BM_PickWord);

}  // namespace

BENCHMARK_MAIN();
