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
    // Two names that differ only in case need a host file system that tells them apart.
    Put("rilo7", "exact");
    Put("RILO7", "other");
    std::filesystem::create_directory("Games");
    Put("Games/Log3", "log");
    EXPECT_EQ(HostPath("score.dat"), "SCORE.DAT");
    EXPECT_EQ(HostPath("rilo7"), "rilo7");  // an exact match wins
    EXPECT_EQ(HostPath("Games/LOG3"), "Games/Log3");
    // A name without a match comes back unchanged, so a new file gets the spelling it was asked
    // for.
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
    // Here the directory is in the wrong case too, so every part of the path has to be matched,
    // not just the last.
    EXPECT_EQ(Delete("games/log3"), 0);
    EXPECT_FALSE(Exists("Games/Log3"));
}

TEST(DosFiles, ErrorCodes) {
    TestDir dir;
    Handle h;
    // A missing file in a folder that exists and a missing folder have different codes.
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
    // The refusal comes from the handle having been opened for reading, not from the permissions
    // of the file.
    EXPECT_EQ(Write(h, "y", 1), runerror::kAccessDenied);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Close(h), runerror::kInvalidHandle);
}

TEST(DosFiles, ANewFileBesideTakesThePermissionsAndReplacesWhole) {
    TestDir dir;
    Put("Hall.Txt", "old content");
    ::chmod("Hall.Txt", 0640);
    std::filesystem::create_symlink("Hall.Txt", "link");
    // The first round names the file in another case, the second through the link. The second
    // therefore starts from the text the first one wrote, and CreateBeside must leave that text
    // alone until the rename.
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
    // Hall.Txt and the link: neither round leaves its fresh file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2);
}

// A file made fresh (no old one to copy from) gets what the umask leaves of 0666, as any file the
// operator's tools make would, not the 0600 of a temporary file.
TEST(DosFiles, AFreshFileBesideTakesTheUmask) {
    TestDir dir;
    for (const mode_t mask : {mode_t{002}, mode_t{022}, mode_t{077}}) {
        const mode_t old = ::umask(mask);
        Handle h;
        std::string fresh;
        ASSERT_EQ(CreateBeside("hall.txt", h, fresh), 0);
        ::umask(old);
        EXPECT_EQ(Close(h), 0);
        ASSERT_EQ(Rename(fresh, "hall.txt"), 0);
        struct stat st;
        ASSERT_EQ(::stat("hall.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
        std::filesystem::remove("hall.txt");
    }
}

// A relative link is read from the folder it stands in, not from the current one.
TEST(DosFiles, ARelativeLinkInAnotherFolderIsFollowedFromItsOwnFolder) {
    TestDir dir;
    std::filesystem::create_directories("www/halls");
    std::filesystem::create_directory("halls");
    Put("halls/fame.txt", "the wrong one");  // where the link would lead from the current folder
    Put("www/halls/fame.txt", "old");
    std::filesystem::create_symlink("halls/fame.txt", "www/hall.txt");
    Handle h;
    std::string fresh;
    ASSERT_EQ(CreateBeside("www/hall.txt", h, fresh), 0);
    EXPECT_EQ(std::filesystem::path(fresh).parent_path(), "www/halls");
    ASSERT_EQ(Write(h, "new", 3), 0);
    EXPECT_EQ(Close(h), 0);
    ASSERT_EQ(Rename(fresh, "www/hall.txt"), 0);
    EXPECT_EQ(Get("www/halls/fame.txt"), "new");
    EXPECT_EQ(Get("halls/fame.txt"), "the wrong one");
    EXPECT_TRUE(std::filesystem::is_symlink("www/hall.txt"));
    EXPECT_EQ(FirstSameFile("www/hall.txt", {"halls/fame.txt", "www/halls/fame.txt"}), 1);
}

// Well-formed UTF-8 letters pass whole; anything else unprintable is escaped byte by byte, so C2
// 9B becomes two escapes.
TEST(DosFiles, ARunErrorShowsAPathsUnprintableBytesEscaped) {
    const struct {
        std::string_view text, shown;
    } cases[] = {
        {"hall.txt", "hall.txt"},
        {"a\x1b[31mb", "a\\x1b[31mb"},  // ESC never reaches the terminal
        {std::string_view("n\0ul\x7f", 5), "n\\x00ul\\x7f"},
        {"caf\xc3\xa9 \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xf0\x9f\x8e\xb2"},  // UTF-8 letters stay
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b"},  // a C1 control written in UTF-8
        {"\xc0\xaf \xed\xa0\x80", "\\xc0\\xaf \\xed\\xa0\\x80"},  // overlong, surrogate
        {"cut \xe2\x82", "cut \\xe2\\x82"},  // a sequence cut short
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
    std::string err;
    // The sink refers to the local err, so it has to be taken off before the test returns.
    SetStdErrSink([&err](std::string_view t) { err += t; });
    EXPECT_THROW(RunError(3,
                          "no\x1b"
                          "dir/hall.txt"),
                 ProgramExit);
    SetStdErrSink(nullptr);
    EXPECT_EQ(err, "Runtime error 3 at no\\x1bdir/hall.txt\n");
}

TEST(DosFiles, LeftoversBesideAFileAreItsOwnHiddenFreshNamesOnly) {
    TestDir dir;
    const std::string base(250, 'h');  // cut to 247 in the fresh names
    for (const std::string& name : {"." + base.substr(0, 247) + ".a1B2c3", std::string(".hall.txt.Zz9Zz9")})
        Put(name, "x");
    // Near misses that must survive: five characters, seven, a hyphen among the six, no leading
    // dot, and another file's name. With the directory below they make the six entries counted
    // later.
    for (const char* name :
         {".hall.txt.Zz9Zz", ".hall.txt.Zz9Zz99", ".hall.txt.Zz-Zz9", "hall.txt.Zz9Zz9", ".hall.txtx.Zz9Zz9"})
        Put(name, "x");
    std::filesystem::create_directory(".hall.txt.dir123");
    EXPECT_EQ(RemoveLeftoversBeside(base), 1);
    EXPECT_EQ(RemoveLeftoversBeside("hall.txt"), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 6);
    Handle h;
    std::string fresh;
    ASSERT_EQ(CreateBeside(base, h, fresh), 0);  // a name of 250 fits with its six characters
    // Dot, 247 characters, dot and six more make 255, the usual limit for a file name.
    EXPECT_EQ(fresh.size(), std::string("./").size() + 255);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(RemoveLeftoversBeside(base), 0);  // a run's own new files were not there when it looked
    pc::PowerOn(pc::Config{});  // the next run
    EXPECT_EQ(RemoveLeftoversBeside(base), 1);
}

}  // namespace
}  // namespace pc::dos
