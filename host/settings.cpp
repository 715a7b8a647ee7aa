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
    for (int i = 0; i < 4; ++i) s.com[i] = Env(("RILO_COM" + std::to_string(i + 1)).c_str());
    s.monochrome = Env("RILO_VIDEO") == "mono";
    s.mouse = Env("RILO_MOUSE") != "off";
    s.desqview = Env("RILO_DESQVIEW") == "on";
    return s;
}

}  // namespace host
