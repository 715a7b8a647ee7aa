// The presenter's hot paths, per call: decoding what the user's terminal types, and working
// out what changed between two frames.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/present_frame.h"
#include "host/terminal_input.h"

namespace {

// Typing, cursor keys and a mouse dragged across the screen, as a terminal sends them.
std::string TypicalInput() {
    std::string s;
    for (int i = 0; i < 200; ++i) {
        s += "hello world\r\x1b[A\x1b[B\x1bj";
        s += "\x1b[<32;" + std::to_string(1 + i % 80) + ";" + std::to_string(1 + i % 25) + "M";
        s += "\xc3\xa9";
    }
    return s;
}

void DecodeInput(benchmark::State& state) {
    const std::string input = TypicalInput();
    host::TerminalInput decoder;
    std::vector<host::InputEvent> events;
    events.reserve(4096);
    for (auto _ : state) {
        events.clear();
        decoder.Feed({reinterpret_cast<const uint8_t*>(input.data()), input.size()}, 0, events);
        benchmark::DoNotOptimize(events.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(DecodeInput);

// A frame against one that differs in every cell (a scrolled screen) or in one row.
void DiffFrames(benchmark::State& state) {
    host::Frame a, b;
    for (size_t i = 0; i < a.cells.size(); ++i) {
        a.cells[i] = static_cast<uint8_t>(i * 7);
        b.cells[i] = static_cast<uint8_t>(i * 7 + (state.range(0) || (i / 160) == 12 ? 1 : 0));
    }
    std::vector<host::Span> spans;
    spans.reserve(256);
    for (auto _ : state) {
        host::DiffFrames(a, b, spans);
        benchmark::DoNotOptimize(spans.data());
    }
}
BENCHMARK(DiffFrames)->Arg(0)->Arg(1);

void ComposeAndCompare(benchmark::State& state) {
    std::vector<uint8_t> video(4000, 0x07);
    host::Frame shown, current;
    for (auto _ : state) {
        host::ComposeFrame(video.data(), 3, 4, true, true, 10, 10, current);
        benchmark::DoNotOptimize(current == shown);
    }
}
BENCHMARK(ComposeAndCompare);

}  // namespace

BENCHMARK_MAIN();
