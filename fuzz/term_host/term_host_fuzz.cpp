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
    pc::Config config;
    config.virtualClock = true;
    pc::PowerOn(config);
    termtest::StartScript();
    termtest::KeepScreens = false;
    screen::console::StartConsole();
    screen::mouse::StartMouse();
    term::ScreenSegment = 0xB800;
    // Three pages and a partial fourth: page bytes up to 207 meet PageCount.
    term::FileSize = 3 * term::kPageBytes + 345;
    term::PageCount = 3;
    term::BoardBlock = static_cast<uint8_t*>(pc::memory::GetMem(static_cast<uint32_t>(term::FileSize)));
    term::BoardInMemory = true;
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
