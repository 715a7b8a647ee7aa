// Any stream from the host: the dispatcher must neither read past the link nor write past a page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "term/term.h"
#include "tests/term/script.h"

namespace {

void Start() {
    // Three pages and a partial fourth: page bytes up to 207 meet PageCount.
    termtest::StartCoreWithBoard(3 * term::kPageBytes + 345);
    term::AutoQuit = true;
    term::QuitRequested = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    pc::SetStdOutSink([](std::string_view) {});
    termtest::Script script;
    script.HostBytes(0, std::string(reinterpret_cast<const char*>(data), size));
    while (termtest::HostBytesLeft() > 0 && !term::QuitRequested) term::HandleHostByte();
    return 0;
}
