// Feeds arbitrary streams, in arbitrary pieces, to the telnet codec, with sends in between.
// What reaches the port can never be more than what came in.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/lines/telnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t toPort = 0, toNet = 0;
    host::TelnetCodec codec([&](const uint8_t*, size_t n) { toPort += n; },
                            [&](const uint8_t*, size_t n) { toNet += n; }, "ANSI");
    if (size > 0 && (data[0] & 1)) codec.Start();
    size_t i = size > 0 ? 1 : 0, received = 0;
    while (i < size) {
        // Each piece: a length byte, then that many bytes of stream; then one byte sent back.
        const size_t piece = data[i++] % 64;
        const size_t n = piece < size - i ? piece : size - i;
        codec.Receive(data + i, n);
        received += n;
        i += n;
        if (i < size) codec.Send(data[i++]);
    }
    if (toPort > received) abort();
    return 0;
}
