// Types arbitrary bytes at the modem's command mode: every line that ends is run over the
// settings it has left, and every result is put into words or numbers. Nothing may crash, and
// no line the reader hands over may be longer than the modem takes.
#include <cstdint>
#include <cstdlib>

#include "host/modem/at_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace host::modem;
    Settings settings = FactorySettings();
    CommandReader reader;
    for (size_t i = 0; i < size; ++i) {
        if (reader.Take(data[i], settings) != CommandReader::Got::Line) continue;
        if (reader.Commands().size() + 2 > kLongestLine) abort();
        const Outcome outcome = Execute(reader.Commands(), settings);
        for (const auto& line : outcome.info) (void)InfoText(line, settings);
        (void)ResultText(outcome.result, settings, 57600);
    }
    return 0;
}
