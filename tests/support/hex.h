// Bytes as spaced hex pairs ("0D FF FF 00"), so that a failed comparison of binary data reads.
#pragma once
#include <cstdio>
#include <string>

namespace rilo_test {

inline std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
        out += buf;
    }
    return out;
}

}  // namespace rilo_test
