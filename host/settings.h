// Settings read from the environment, in one place.
#pragma once
#include <array>
#include <string>

namespace host {

struct Settings {
    std::array<std::string, 4> com;  // RILO_COM1..RILO_COM4 as given; empty where unset
    bool monochrome = false;         // RILO_VIDEO=mono
    bool mouse = true;               // RILO_MOUSE=off turns it off
    bool desqview = false;           // RILO_DESQVIEW=on
};

Settings ReadSettings();

}  // namespace host
