// A fresh temporary directory made current for one test, and small file helpers.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc/machine.h"

namespace maint::testing {

struct TestDir {
    // Taken before the constructor body changes directory, so the destructor can go back.
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path path;
    TestDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "rilo-test-XXXXXX").string();
        // mkdtemp writes the unique name over the X's, so it needs a buffer it can change.
        path = ::mkdtemp(tmpl.data());
        std::filesystem::current_path(path);
        pc::PowerOn(pc::Config{});
    }
    ~TestDir() {
        // Steps out of the directory before deleting it.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(path);
    }
};

inline void Put(const std::string& name, const std::string& data) { std::ofstream(name, std::ios::binary) << data; }
// A missing file reads as an empty string, just as an empty one does.
inline std::string Get(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace maint::testing
