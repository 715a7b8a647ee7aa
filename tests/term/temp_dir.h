// A scratch directory of the test's own, made the current directory for the test's time.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace termtest {

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/rilo-term-XXXXXX";
        // mkdtemp writes the unique letters over the X's in place, so the pattern has to be a
        // writable array.
        path_ = ::mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        // Done before the removal, so the process is not left standing in a deleted directory.
        std::filesystem::current_path(old_);
        // With an error code remove_all reports failure without throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same directory a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string Make(const std::string& dir) const {
        std::filesystem::create_directories(path_ + "/" + dir);
        return path_ + "/" + dir;
    }
    std::string Write(const std::string& name, const std::string& content, bool executable = false) const {
        // A name starting with a slash is taken as it is, so a path returned by Make can be
        // extended and passed in.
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

}  // namespace termtest
