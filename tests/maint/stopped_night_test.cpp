// A night stopped at any change it makes to a file (a failing write, a kill), then run again,
// leaves exactly what the night run through leaves: every file, its bytes, no file more.
// Runs under libfaketime on 15 July 1993 (day 3117), as the golden nights do.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <vector>

#include "maint/calendar.h"
#include "maint/game_file.h"
#include "maint/rilomain.h"
#include "maint/score.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "pc/program.h"
#include "test_dir.h"

namespace maint {
namespace {

using testing::Put;
using testing::TestDir;
using Files = std::map<std::string, std::string>;

int ChangesMade = 0;
int StopAt = 0;  // the change that fails or is killed; 0: none
bool KillThere = false;

int CountChange(pc::dos::Change) {
    if (++ChangesMade != StopAt) return 0;
    if (KillThere) ::raise(SIGKILL);
    return pc::runerror::kDiskWriteError;
}

PlayerState Player(const std::string& name, const std::string& lastTurn, int out, int cash) {
    PlayerState p;
    p.name = name;
    p.tag = "T";
    p.cash = static_cast<int16_t>(cash);
    p.lastTurn = lastTurn;
    p.outFlag = static_cast<int16_t>(out);
    p.holdingCount = 2;
    p.holdings[1] = 100990001;
    p.holdings[2] = 140000001;
    for (auto& table : p.charTables) table.fill('c');
    return p;
}

void PutGame(int number, std::vector<PlayerState> players, int endDay = 0) {
    GameState game;
    game.status = InPlay;
    game.holdFlag = 'N';
    game.playerCount = static_cast<int16_t>(players.size());
    game.endDay = static_cast<int16_t>(endDay);
    for (size_t i = 0; i < players.size(); ++i) game.players[i + 1] = players[i];
    static TextOut out;
    ASSERT_EQ(pc::dos::Create(GameFileName(number), out.handle), 0);
    out.name = GameFileName(number);
    WriteGame(out, game);
    FlushText(out);
    pc::dos::Close(out.handle);
}

std::string Record(const std::string& name, int won, int lost) {
    std::string bytes(ScoreRecordSize, '\0');
    EncodeScoreRecord({name, static_cast<uint8_t>(lost), static_cast<uint8_t>(won)},
                      reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

// Something of every pass: a waiting game expires, a player is put out, deserted games end with
// a result (two new names: the free record, then the end of the file) and without one, and an
// overdue game ends in a tie.
void MakeNight() {
    Put("rilomain.ctl", "10\r\nhall.txt\r\nhall.ans\r\n");
    Put("score.dat", Record("Ann", 1, 0) + Record("***", 0, 0) + Record("Bo", 0, 2));
    Put("hall.txt", "old\r\n");
    Put("rilo1", "1\r\nwaiting\r\n07/01/93\r\n");
    PutGame(2, {Player("Ann", "07/14/93", 0, 10), Player("Idle", "06/01/93", 0, 20), Player("Cy", "07/14/93", 0, 5)});
    PutGame(3, {Player("New1", "07/14/93", 0, 1), Player("New2", "07/14/93", 1, 1), Player("Bo", "07/14/93", 1, 1)});
    Put("log3", "log\r\n");
    PutGame(4, {Player("Gone", "07/14/93", 1, 1), Player("Away", "07/14/93", 1, 1)});
    Put("log4", "log\r\n");
    PutGame(5, {Player("Ann", "07/14/93", 0, 30), Player("Dee", "07/14/93", 0, 30), Player("Bo", "07/14/93", 0, 7)},
            3000);
    Put("log5", "log\r\n");
}

// The names of the files that differ between two snapshots, for a short failure message.
std::string Differences(const Files& got, const Files& want) {
    std::string out;
    for (const auto& [name, bytes] : got)
        if (!want.contains(name) || want.at(name) != bytes) out += " " + name;
    for (const auto& [name, bytes] : want)
        if (!got.contains(name)) out += " -" + name;
    return out;
}

Files Snapshot() {
    Files files;
    for (const auto& e : std::filesystem::directory_iterator("."))
        files[e.path().filename().string()] = testing::Get(e.path().string());
    return files;
}

int RunNight() {
    pc::PowerOn(pc::Config{});
    pc::SetStdOutSink([](std::string_view) {});
    pc::SetStdErrSink([](std::string_view) {});
    int status = -1;
    try {
        Main({});
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    pc::SetStdOutSink(nullptr);
    pc::SetStdErrSink(nullptr);
    return status;
}

struct StoppedNight : ::testing::Test {
    Files whole;  // what the night run through leaves
    int changes = 0;
    void SetUp() override {
        ASSERT_EQ(DayNumber(TodayText()), 3117) << "run under libfaketime on 1993-07-15";
        TestDir dir;
        MakeNight();
        pc::dos::SetChangeHook(CountChange);
        ChangesMade = StopAt = 0;
        ASSERT_EQ(RunNight(), 0);
        changes = ChangesMade;
        whole = Snapshot();
        // The night did something of each kind.
        EXPECT_FALSE(whole.contains("rilo1") || whole.contains("rilo3") || whole.contains("rilo4") ||
                     whole.contains("rilo5") || whole.contains("log5"));
        EXPECT_EQ(whole.at("score.dat").size(), 5 * ScoreRecordSize);
        EXPECT_GT(changes, 20);
    }
    void TearDown() override {
        pc::dos::SetChangeHook(nullptr);
        StopAt = 0;
        KillThere = false;
    }
    void ExpectRerunEndsAsTheWholeNight(int k) {
        StopAt = 0;
        EXPECT_EQ(RunNight(), 0) << "stopped at change " << k;
        EXPECT_EQ(Differences(Snapshot(), whole), "") << "stopped at change " << k;
    }
};

TEST_F(StoppedNight, AFailureAtAnyChangeThenTwoRerunsTheFirstFailingThereToo) {
    for (int k = 1; k <= changes; ++k) {
        TestDir dir;
        StopAt = 0;
        MakeNight();
        StopAt = k;
        // Twice: the first run fails at change k, the rerun at its own change k. A run that is
        // not stopped (only a log that cannot be deleted is passed over) ends the case.
        bool stopped = true;
        for (int run = 0; run < 2 && stopped; ++run) {
            ChangesMade = 0;
            stopped = RunNight() != 0;
        }
        if (stopped) {
            ExpectRerunEndsAsTheWholeNight(k);
        } else {
            const std::string left = Differences(Snapshot(), whole);
            EXPECT_TRUE(left == "" || left == " log3" || left == " log4" || left == " log5") << k << ":" << left;
        }
    }
}

// Every file the night puts in place of another (through a rename) was flushed to the disk since
// it was made: a crash just after the rename never leaves an empty or half-written file.
std::vector<pc::dos::Change> Changes;
int RecordChange(pc::dos::Change change) {
    Changes.push_back(change);
    return 0;
}

TEST_F(StoppedNight, EveryReplacedFileIsOnTheDiskBeforeItsRename) {
    TestDir dir;
    MakeNight();
    Changes.clear();
    pc::dos::SetChangeHook(RecordChange);
    ASSERT_EQ(RunNight(), 0);
    using pc::dos::Change;
    int renames = 0;
    bool flushed = false, closed = false;  // the file being written since its creation
    for (const Change change : Changes) {
        if (change == Change::Create) flushed = closed = false;
        if (change == Change::Commit && !closed) flushed = true;
        if (change == Change::Close) closed = true;
        if (change == Change::Rename) {
            ++renames;
            EXPECT_TRUE(flushed && closed) << "rename " << renames;
            flushed = closed = false;
        }
    }
    EXPECT_GE(renames, 3 * 2 + 1) << "three games rewritten, two endings with their journal and hall";
}

TEST_F(StoppedNight, AKillAtAnyChange) {
    for (int k = 1; k <= changes; ++k) {
        TestDir dir;
        MakeNight();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ChangesMade = 0;
            StopAt = k;
            KillThere = true;
            RunNight();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "change " << k;
        ExpectRerunEndsAsTheWholeNight(k);
    }
}

TEST_F(StoppedNight, ABreakAtAnyConsoleLine) {
    // SIGTERM, SIGINT and SIGHUP are a Ctrl-Break, acted on at the next console write: the
    // usernum= lines, which all come before anything of their game is written.
    int lines = 0;
    {
        TestDir dir;
        StopAt = 0;
        MakeNight();
        pc::PowerOn(pc::Config{});
        pc::SetStdOutSink([&lines](std::string_view text) { lines += text == "\r\n" ? 0 : 1; });
        try {
            Main({});
        } catch (const pc::ProgramExit&) {}
        pc::SetStdOutSink(nullptr);
    }
    ASSERT_GT(lines, 5);
    for (int n = 0; n < lines; ++n) {
        TestDir dir;
        StopAt = 0;
        MakeNight();
        pc::PowerOn(pc::Config{});
        int written = 0, status = 0;
        if (n == 0) pc::RaiseBreak();
        pc::SetStdOutSink([&written, n](std::string_view) {
            if (++written == n) pc::RaiseBreak();
        });
        try {
            Main({});
        } catch (const pc::ProgramExit& e) {
            status = e.code;
        }
        pc::SetStdOutSink(nullptr);
        EXPECT_EQ(status, 255) << "break after console write " << n;
        ExpectRerunEndsAsTheWholeNight(n);
    }
}

}  // namespace
}  // namespace maint
