// libFuzzer over the decoding of the user's terminal input. Bytes arrive in pieces of sizes the
// input chooses; a short input must decode the same whole as in single bytes, and nothing may
// stay pending once its time is up.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/view/input_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 8;
    data++, size--;

    host::TerminalInput split;
    std::vector<host::InputEvent> splitEvents;
    for (size_t i = 0; i < size; i += piece) {
        const size_t n = std::min(piece, size - i);
        split.Feed({data + i, n}, 0, splitEvents);
    }
    split.Expire(host::kEscapeWaitUs, splitEvents);
    if (split.NextDueUs() != UINT64_MAX) std::abort();

    host::TerminalInput whole;
    std::vector<host::InputEvent> wholeEvents;
    whole.Feed({data, size}, 0, wholeEvents);
    whole.Expire(host::kEscapeWaitUs, wholeEvents);
    if (whole.NextDueUs() != UINT64_MAX) std::abort();
    // Longer inputs may hold a runaway sequence the split decoder gives up on sooner.
    if (size < 32 && splitEvents != wholeEvents) std::abort();

    for (const auto& event : wholeEvents)
        if (const auto* m = std::get_if<host::MouseReport>(&event);
            m && (m->column0 < 0 || m->row0 < 0 || m->buttons > 7))
            std::abort();
    return 0;
}
