// The presenter's hot paths, per call: decoding what the user's terminal types, and working
// out what changed between two frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/view/frame.h"
#include "host/view/input_decoder.h"
#include "host/view/scrollback.h"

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

// A screen of text lines, the one below scrolled by one row: the look at each scroll.
void SeeAScroll(benchmark::State& state) {
    std::vector<uint8_t> before(4000), after(4000);
    auto line = [](int n, uint8_t* row) {
        const std::string text = "line " + std::to_string(n) + " of the host's text";
        for (int c = 0; c < 80; ++c) {
            row[c * 2] = c < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[c]) : ' ';
            row[c * 2 + 1] = static_cast<uint8_t>(1 + n % 15);
        }
    };
    for (int r = 0; r < 25; ++r) line(r, before.data() + r * 160), line(r + 1, after.data() + r * 160);
    for (auto _ : state) benchmark::DoNotOptimize(host::RowsScrolledUp(before.data(), after.data()));
}
BENCHMARK(SeeAScroll);

// The watch over a burst of text lines, each scroll a row up with a new line under it: seeing the
// scroll, keeping the row that went and taking the new screen, per scroll.
void FollowAScrollingBurst(benchmark::State& state) {
    constexpr size_t kLines = 2000;  // screens are windows on a tall page, each a row below the last
    std::vector<uint8_t> page((kLines + 25) * 160, ' ');
    for (size_t line = 0; line < kLines + 25; ++line) {
        char text[40];
        const int n = std::snprintf(text, sizeof text, "%05zu  Zandervale streets and deeds", line);
        for (int c = 0; c < 80; ++c) {
            uint8_t* cell = page.data() + line * 160 + c * 2;
            if (c < n) cell[0] = static_cast<uint8_t>(text[c]);
            cell[1] = static_cast<uint8_t>(c < 6 ? 0x09 + line % 7 : c < n ? 0x40 + line % 8 : 0x07);
        }
    }
    host::Scrollback kept(10'000);
    host::LookedScreen looked;
    looked.Take(page.data(), {});
    size_t line = 0;
    for (auto _ : state) {
        line = line + 1 < kLines ? line + 1 : 0;
        const uint8_t* screen = page.data() + line * 160;
        const host::ScrollSeen seen = host::SeeScroll(looked.Rows(), screen, true);
        for (int row = 0; row < seen.rows; ++row) kept.Add(looked.Rows() + row * 160);
        looked.Take(screen, seen);
    }
}
BENCHMARK(FollowAScrollingBurst);

// Keeping a row in a full scrollback: a line of text (0), or rows of a board picture, blocks in
// runs of one to eight cells of a colour, no two rows alike (1); bytes_per_second counts the rows'
// own 160 bytes.
void KeepARow(benchmark::State& state) {
    host::Scrollback kept(10'000);
    std::vector<std::vector<uint8_t>> rows(state.range(0) ? 64 : 1, std::vector<uint8_t>(160, ' '));
    const std::string text = "00042 Zandervale streets and deeds";
    uint32_t random = 1;
    for (auto& row : rows) {
        uint8_t attribute = 0x10;
        for (size_t c = 0; c < 80;) {
            random = random * 1103515245 + 12345;
            const size_t run = state.range(0) ? 1 + (random >> 16) % 8 : 80;
            for (size_t end = std::min<size_t>(c + run, 80); c < end; ++c) {
                if (state.range(0)) {
                    row[c * 2] = static_cast<uint8_t>(0xB0 + c % 4);
                    row[c * 2 + 1] = attribute;
                } else {
                    if (c < text.size()) row[c * 2] = static_cast<uint8_t>(text[c]);
                    row[c * 2 + 1] = c < 6 ? 0x0E : 0x17;
                }
            }
            attribute = static_cast<uint8_t>(0x10 + (attribute + (random >> 24) % 7 + 1) % 0x70);
        }
    }
    for (int i = 0; i < 10'000; ++i) kept.Add(rows[i % rows.size()].data());
    size_t next = 0;
    for (auto _ : state) kept.Add(rows[next++ % rows.size()].data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 160));
}
BENCHMARK(KeepARow)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
