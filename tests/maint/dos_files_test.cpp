#include "pc/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pc/program.h"
#include "test_dir.h"

namespace pc::dos {
namespace {

using maint::testing::Get;
using maint::testing::Put;
using maint::testing::TestDir;

TEST(DosFiles, NamesFoundAsGivenThenIgnoringCase) {
    TestDir dir;
    Put("SCORE.DAT", "upper");
    Put("rilo7", "exact");
    Put("RILO7", "other");
    std::filesystem::create_directory("Games");
    Put("Games/Log3", "log");
    EXPECT_EQ(HostPath("score.dat"), "SCORE.DAT");
    EXPECT_EQ(HostPath("rilo7"), "rilo7");  // an exact match wins
    EXPECT_EQ(HostPath("Games/LOG3"), "Games/Log3");
    EXPECT_EQ(HostPath("new.txt"), "new.txt");
    Handle h;
    ASSERT_EQ(Open("Score.Dat", Access::Read, h), 0);
    char buf[8];
    uint32_t got = 0;
    EXPECT_EQ(Read(h, buf, sizeof buf, got), 0);
    EXPECT_EQ(std::string(buf, got), "upper");
    EXPECT_EQ(Close(h), 0);
    ASSERT_EQ(Create("score.dat", h), 0);  // empties the file that is there, not a second one
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Get("SCORE.DAT"), "");
    EXPECT_FALSE(std::filesystem::exists("score.dat"));
    EXPECT_EQ(Delete("games/log3"), 0);
    EXPECT_FALSE(Exists("Games/Log3"));
}

TEST(DosFiles, ErrorCodes) {
    TestDir dir;
    Handle h;
    EXPECT_EQ(Open("missing", Access::Read, h), runerror::kFileNotFound);
    EXPECT_EQ(Open("nodir/missing", Access::Read, h), runerror::kPathNotFound);
    EXPECT_EQ(Create("nodir/new", h), runerror::kPathNotFound);
    EXPECT_EQ(Delete("missing"), runerror::kFileNotFound);
    std::filesystem::create_directory("sub");
    EXPECT_EQ(Open("sub", Access::Read, h), runerror::kAccessDenied);
    EXPECT_EQ(Delete("sub"), runerror::kAccessDenied);
    uint32_t got;
    char c;
    EXPECT_EQ(Read(12345, &c, 1, got), runerror::kInvalidHandle);
    Put("ro", "x");
    ASSERT_EQ(Open("ro", Access::Read, h), 0);
    EXPECT_EQ(Write(h, "y", 1), runerror::kAccessDenied);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Close(h), runerror::kInvalidHandle);
}

TEST(DosFiles, ANewFileBesideTakesThePermissionsAndReplacesWhole) {
    TestDir dir;
    Put("Hall.Txt", "old content");
    ::chmod("Hall.Txt", 0640);
    std::filesystem::create_symlink("Hall.Txt", "link");
    for (const char* name : {"hall.txt", "link"}) {
        Handle h;
        std::string fresh;
        ASSERT_EQ(CreateBeside(name, h, fresh), 0);
        EXPECT_EQ(Get("Hall.Txt"), name == std::string("link") ? "new hall.txt" : "old content");
        const std::string text = std::string("new ") + name;
        ASSERT_EQ(Write(h, text.data(), static_cast<uint32_t>(text.size())), 0);
        EXPECT_EQ(Commit(h), 0);
        EXPECT_EQ(Close(h), 0);
        ASSERT_EQ(Rename(fresh, name), 0);
        EXPECT_EQ(Get("Hall.Txt"), text);  // through the link to the file it names
        struct stat st;
        ASSERT_EQ(::stat("Hall.Txt", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
    EXPECT_TRUE(std::filesystem::is_symlink("link"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

}  // namespace
}  // namespace pc::dos
