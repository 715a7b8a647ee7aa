/*
 * Checks the DOS-style services in pc::dos against real files and real child processes:
 * parameters, environment lookups, file search and running a program. Each test sets the state a
 * call depends on, makes the call, then compares the result with an exact value. That state
 * outlives a single call, so tests that install data folders or hooks clear them before they end.
 * Where files matter, a ScratchDir is the current directory, so bare names such as "ran.txt"
 * resolve inside it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "pc/dos_env.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace pc::dos;

// A file that can't be opened reads as "", so a script that never ran shows up as a mismatch, not
// as an error here.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DosCommandLine, ParametersAsTheHostSplitThem) {
    SetCommandLine({"RiloComm", "2", "2400", "AQ-"});
    // The program's name is entry 0 and isn't counted: four entries give 3, and the last parameter
    // is ParamStr(3). An index outside 0 to 3 gives "".
    EXPECT_EQ(ParamCount(), 3);
    EXPECT_EQ(ParamStr(0), "RiloComm");
    EXPECT_EQ(ParamStr(3), "AQ-");
    EXPECT_EQ(ParamStr(4), "");
    EXPECT_EQ(ParamStr(-1), "");
    SetCommandLine({"RiloComm"});
    EXPECT_EQ(ParamCount(), 0);
}

TEST(DosEnvironment, ComspecIsPresentedFromShellWhereUnset) {
    struct Case {
        std::vector<std::string> entries;
        std::string comspec;
    };
    // COMSPEC falls back to SHELL, an explicit COMSPEC wins over it, and with neither set the
    // result is "".
    for (const Case& c : {Case{{"SHELL=/bin/bash"}, "/bin/bash"},
                          Case{{"SHELL=/bin/bash", "COMSPEC=/bin/dash"}, "/bin/dash"}, Case{{"PATH=/bin"}, ""}}) {
        SetEnvironment(c.entries);
        EXPECT_EQ(GetEnv("COMSPEC"), c.comspec);
    }
    // Only the first '=' separates name from value, so "X=1=2" gives "1=2". Names are
    // case-sensitive.
    SetEnvironment({"PATH=/a:/b", "EMPTY=", "X=1=2"});
    EXPECT_EQ(GetEnv("PATH"), "/a:/b");
    EXPECT_EQ(GetEnv("X"), "1=2");
    EXPECT_EQ(GetEnv("EMPTY"), "");
    EXPECT_EQ(GetEnv("path"), "");
    SetEnvironment({"PATHEXT=.x", "PAT=/p", "PATH=/a"});
    EXPECT_EQ(GetEnv("PATH"), "/a") << "a name is matched whole, not as the start of another";
}

TEST(DosFileSearch, CurrentDirectoryFirstThenPathInOrder) {
    rilo_test::ScratchDir dir;
    const std::string first = dir.Make("first"), second = dir.Make("second"), nothing = dir.Make("nothing");
    dir.Make("decoy/BOARD.CLR");  // a directory of that name never counts
    dir.Write(second + "/BOARD.CLR", "2");
    dir.Write(first + "/BOARD.CLR", "1");
    // The matches come last, behind an empty folder and the decoy, and `first` carries a trailing
    // slash that must not be doubled in the result.
    const std::string path = nothing + ":" + dir.Path() + "/decoy:" + first + "/:" + second;
    EXPECT_EQ(FSearch("BOARD.CLR", path), first + "/BOARD.CLR");
    EXPECT_EQ(FSearch("BOARD.CLR", nothing + "::" + second), second + "/BOARD.CLR");
    EXPECT_EQ(FSearch("BOARD.MON", path), "");
    // A miss keeps where it looked, in order, for the user to be told.
    EXPECT_EQ(LastMissedSearch().name, "BOARD.MON");
    // The current directory is listed by its full path, although a hit there returns the bare
    // name.
    EXPECT_EQ(LastMissedSearch().folders,
              (std::vector<std::string>{dir.Path(), nothing, dir.Path() + "/decoy", first + "/", second}));
    EXPECT_EQ(FSearch("BOARD.CLR", ""), "");
    EXPECT_EQ(LastMissedSearch().folders, std::vector<std::string>{dir.Path()});
    dir.Write("BOARD.CLR", "here");
    EXPECT_EQ(FSearch("BOARD.CLR", path), "BOARD.CLR");
    EXPECT_EQ(LastMissedSearch().name, "");  // a find forgets the miss
    dir.Write(dir.Make("first/sub") + "/BOARD.CLR", "in sub");
    EXPECT_EQ(FSearch("sub/BOARD.CLR", first), "") << "a name with a folder is looked up there only";
    EXPECT_EQ(FExpand("BOARD.CLR"), dir.Path() + "/BOARD.CLR");
    // No folder x exists here, so ".." has to be resolved from the text alone.
    EXPECT_EQ(FExpand("./x/../BOARD.CLR"), dir.Path() + "/BOARD.CLR");
    EXPECT_EQ(FExpand("/a/./b/../c"), "/a/c");
}

TEST(DosFileSearch, DataFoldersComeAfterPathAndAreToldOnAMiss) {
    rilo_test::ScratchDir dir;
    const std::string onPath = dir.Make("on-path"), user = dir.Make("user"), installed = dir.Make("installed");
    dir.Write(installed + "/BOARD.CLR", "installed");
    SetDataFolders({user, installed});
    EXPECT_EQ(FSearch("BOARD.CLR", onPath), installed + "/BOARD.CLR");
    dir.Write(onPath + "/BOARD.CLR", "on path");
    EXPECT_EQ(FSearch("BOARD.CLR", onPath), onPath + "/BOARD.CLR") << "PATH goes first";
    dir.Write(installed + "/sub/BOARD.MON", "");
    EXPECT_EQ(FSearch("sub/BOARD.MON", onPath), "") << "a name with a folder is looked up there only";
    EXPECT_EQ(FSearch("BOARD.MON", onPath), "");
    EXPECT_EQ(LastMissedSearch().folders, (std::vector<std::string>{dir.Path(), onPath, user, installed}));
    // Folders left set would join the search lists that other tests in this process compare
    // exactly.
    SetDataFolders({});
}

TEST(DosExec, RunsTheProgramWithAnEmptyTailAndTheProgramsEnvironment) {
    rilo_test::ScratchDir dir;
    const std::string script = dir.Write("shell.sh", "#!/bin/sh\necho \"$# $MARK\" > ran.txt\nexit 3\n", true);
    SetEnvironment({"MARK=here", "PATH=/usr/bin:/bin"});
    std::vector<std::string> order;
    SetExecHooks([&] { order.push_back("hand over"); }, [&] { order.push_back("take back"); });
    SetExecFailureHook([&](std::string_view path, int error) {
        order.push_back("failed " + std::string(path) + " " + std::to_string(error));
    });
    // Exec's 0 means only that the program ran; its own exit status, 3, is read separately through
    // DosExitCode. The script's "$#" prints 0 because the empty tail passes no argument.
    EXPECT_EQ(Exec(script, ""), 0);
    EXPECT_EQ(ReadAll("ran.txt"), "0 here\n");
    EXPECT_EQ(DosExitCode(), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"hand over", "take back"}));
    // A program that cannot run is told before the terminal is taken back, while what was handed
    // over is still the user's screen; no program at all is told with nothing handed over.
    order.clear();
    EXPECT_EQ(Exec(dir.Path() + "/missing", ""), 2);
    EXPECT_EQ(Exec("", ""), 2);
    EXPECT_EQ(order,
              (std::vector<std::string>{"hand over", "failed " + dir.Path() + "/missing 2", "take back", "failed  2"}));
    // The hooks hold references to `order`, so they must be gone before it leaves scope.
    SetExecHooks(nullptr, nullptr);
    SetExecFailureHook(nullptr);
}

TEST(DosExec, ErrorCodesAsDosGivesThem) {
    rilo_test::ScratchDir dir;
    const std::string notExecutable = dir.Write("plain.txt", "text");
    // The execute permission gets this file past the refusal that plain.txt meets, so its contents
    // decide the code: 11 instead of 5.
    const std::string garbage = dir.Write("garbage", std::string("\x7f\x01\x02\x03", 4), true);
    struct Case {
        std::string path;
        int code;
    };
    // A missing file in an existing folder gives 2, a missing folder on the way gives 3, and a
    // directory is refused with 5 like a file without execute permission.
    for (const Case& c : {Case{"", 2}, Case{dir.Path() + "/missing", 2}, Case{dir.Path() + "/missing/sh", 3},
                          Case{notExecutable, 5}, Case{dir.Path(), 5}, Case{garbage, 11}}) {
        EXPECT_EQ(Exec(c.path, ""), c.code) << c.path;
    }
    FailNextExec(8);
    EXPECT_EQ(Exec("/bin/true", ""), 8);
    EXPECT_EQ(Exec("/bin/true", ""), 0) << "the switch holds for one call";
}

}  // namespace
