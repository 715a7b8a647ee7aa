// The journal of a game's ending: what WriteJournal leaves reads back whole, and a journal that
// is not whole as it was written (a damaged disk, an edited file) is a read error at its name.
#include "maint/game_ending.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "maint/file_rewrite.h"
#include "maint/score.h"
#include "pc/program.h"
#include "test_dir.h"

namespace maint {
namespace {

using testing::Get;
using testing::Put;
using testing::TestDir;

GameEnding TwoResults() {
    GameEnding ending{7, {}};
    EncodeScoreRecord({"Ann", 0, 1}, ending.results.records[1].data());
    EncodeScoreRecord({"Ben", 2, 0}, ending.results.records[3].data());
    return ending;
}

// ReadJournal's exit status (-1 when it returned) and what it told on standard error.
int Read(GameEnding& ending, std::string& err) {
    pc::SetStdErrSink([&err](std::string_view t) { err += t; });
    int status = -1;
    try {
        ReadJournal(ending);
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    pc::SetStdErrSink(nullptr);
    return status;
}

TEST(Journal, WhatIsWrittenReadsBackWhole) {
    TestDir dir;
    StartRewrites();
    WriteJournal(TwoResults());
    GameEnding back;
    std::string err;
    EXPECT_EQ(Read(back, err), -1) << err;
    EXPECT_EQ(back.game, 7);
    EXPECT_EQ(back.results.records, TwoResults().results.records);
}

TEST(Journal, OneThatIsNotWholeIsAReadError) {
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        bool named;  // the game it names can still be read
    } cases[] = {
        {"a byte of a record changed", [](std::string& j) { j[20] ^= 0x01; }, true},
        {"the last byte cut off", [](std::string& j) { j.pop_back(); }, true},
        {"a byte added", [](std::string& j) { j += 'x'; }, true},
        {"the checksum changed", [](std::string& j) { j.back() ^= 0x40; }, true},
        {"another tag", [](std::string& j) { j[0] = 'X'; }, false},
        {"empty", [](std::string& j) { j.clear(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        StartRewrites();
        WriteJournal(TwoResults());
        std::string journal = Get(std::string(JournalFileName));
        c.damage(journal);
        Put(std::string(JournalFileName), journal);
        GameEnding back;
        std::string err;
        EXPECT_EQ(Read(back, err), 100);
        const std::string_view told = err;
        EXPECT_TRUE(told.starts_with("rilomain: rilomain.jnl is not whole or not rilomain's own")) << err;
        EXPECT_NE(told.find(c.named ? "; it names game 7. " : "; no game can be read in it. "), std::string::npos) << err;
        EXPECT_NE(told.find("Moving it aside (mv rilomain.jnl rilomain.jnl.bad) lets the nights go on"),
                  std::string::npos);
        EXPECT_TRUE(told.ends_with("\nRuntime error 100 at rilomain.jnl\n")) << err;
        EXPECT_EQ(Get(std::string(JournalFileName)), journal) << "nothing is changed";
    }
}

}  // namespace
}  // namespace maint
