// Replacing a file whole: the new file beside the old one, renamed over it once complete, and a
// rename that fails is a run-time error at the file, with the new file taken away.
#include "maint/file_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/program.h"
#include "test_dir.h"

namespace maint {
namespace {

using testing::Get;
using testing::Put;
using testing::TestDir;

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes `text` as the new content of `name`; the exit status and what went to standard error.
struct Outcome {
    int status = -1;  // -1: the rewrite went through
    std::string err;
};
Outcome Rewrite(const std::string& name, const std::string& text) {
    Outcome o;
    pc::SetStdErrSink([&o](std::string_view t) { o.err += t; });
    StartRewrites();
    try {
        TextOut out;
        BeginRewrite(out, name);
        WriteLine(out, text);
        FinishRewrite(out);
    } catch (const pc::ProgramExit& e) {
        o.status = e.code;
    }
    pc::SetStdErrSink(nullptr);
    return o;
}

TEST(FileRewrite, TheNewContentTakesTheOldFilesPlaceAndNothingIsLeftBeside) {
    TestDir dir;
    Put("hall.txt", "old\r\n");
    const Outcome o = Rewrite("hall.txt", "new");
    EXPECT_EQ(o.status, -1) << o.err;
    EXPECT_EQ(Get("hall.txt"), "new\r\n");
    EXPECT_EQ(Entries("."), std::vector<std::string>{"hall.txt"});
}

// A close that fails (a delayed write error of NFS or a full disk): the old file stays, the new
// one goes.
TEST(FileRewrite, AFailedCloseKeepsTheOldFile) {
    TestDir dir;
    Put("hall.txt", "old\r\n");
    pc::dos::SetChangeHook([](pc::dos::Change change) { return change == pc::dos::Change::Close ? 101 : 0; });
    const Outcome o = Rewrite("hall.txt", "new");
    pc::dos::SetChangeHook(nullptr);
    EXPECT_EQ(o.status, 101);
    EXPECT_EQ(o.err, "Runtime error 101 at hall.txt\n");
    EXPECT_EQ(Get("hall.txt"), "old\r\n");
    EXPECT_EQ(Entries("."), std::vector<std::string>{"hall.txt"});
}

// A target that is a non-empty directory: the rename fails for every user, root included.
TEST(FileRewrite, AFailedRenameIsReportedAndTheNewFileIsTakenAway) {
    TestDir dir;
    std::filesystem::create_directory("hall.txt");
    Put("hall.txt/kept", "x");
    const Outcome o = Rewrite("hall.txt", "new");
    EXPECT_EQ(o.status, 5);
    EXPECT_EQ(o.err, "Runtime error 5 at hall.txt\n");
    EXPECT_EQ(Entries("."), std::vector<std::string>{"hall.txt"}) << "no new file is left beside it";
    EXPECT_EQ(Get("hall.txt/kept"), "x");
}

// A folder that becomes read-only while the new file is written: the rename is refused. Root
// may rename there all the same, so the case runs for other users only.
TEST(FileRewrite, ARenameInAFolderMadeReadOnlyIsReported) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may rename in a read-only folder";
    TestDir dir;
    std::filesystem::create_directory("halls");
    Put("halls/hall.txt", "old\r\n");
    pc::SetStdErrSink([](std::string_view) {});
    StartRewrites();
    int status = -1;
    try {
        TextOut out;
        BeginRewrite(out, "halls/hall.txt");
        WriteLine(out, "new");
        ::chmod("halls", 0555);
        FinishRewrite(out);
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    pc::SetStdErrSink(nullptr);
    ::chmod("halls", 0755);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(Get("halls/hall.txt"), "old\r\n");
}

}  // namespace
}  // namespace maint
