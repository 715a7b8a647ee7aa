// A scratch directory of the test's own, made the current directory for the test's time and
// removed after it, and small file helpers: the one scratch folder every test folder uses.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace rilo_test {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rilo-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    // Makes `dir` (and its parents) inside; its full path.
    std::string Make(const std::string& dir) const {
        std::filesystem::create_directories(path_ + "/" + dir);
        return path_ + "/" + dir;
    }
    // Writes `content` to `name` (inside, unless it is absolute); its full path.
    std::string Write(const std::string& name, const std::string& content, bool executable = false) const {
        const std::string full = name.starts_with("/") ? name : path_ + "/" + name;
        std::ofstream(full, std::ios::binary) << content;
        if (executable)
            std::filesystem::permissions(full, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
        return full;
    }

private:
    std::string path_;
    std::filesystem::path old_;
};

inline void Put(const std::string& name, const std::string& data) { std::ofstream(name, std::ios::binary) << data; }
inline std::string Get(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

}  // namespace rilo_test
