#include "host/settings.h"

#include <cstdlib>
#include <string_view>

namespace host {
namespace {
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
}  // namespace

Settings ReadSettings() {
    Settings s;
    for (int i = 0; i < 4; ++i) {
        const std::string port = "RILO_COM" + std::to_string(i + 1);
        s.com[i] = Env(port.c_str());
        // Only the first 8259's free lines: 0 and 1 are the timer's and the keyboard's.
        const std::string irq = Env((port + "_IRQ").c_str());
        if (irq.size() == 1 && irq[0] >= '2' && irq[0] <= '7') s.comIrq[i] = irq[0] - '0';
    }
    s.monochrome = Env("RILO_VIDEO") == "mono";
    s.mouse = Env("RILO_MOUSE") != "off";
    s.desqview = Env("RILO_DESQVIEW") == "on";
    return s;
}

}  // namespace host
