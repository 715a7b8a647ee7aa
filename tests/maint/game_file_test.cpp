/*
 * Checks the game file's reader and writer against each other by building a game as text, reading
 * it into a GameState, writing it out again and comparing bytes or fields. CanonicalGame makes the
 * text and RoundTrip carries it through both halves inside the current TestDir. The remaining
 * tests damage or shorten that text to pin what is cut, what is filled in, and which errors stop
 * the program on reading and which on writing.
 */
#include "maint/game_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "maint/file_rewrite.h"
#include "pc/program.h"
#include "pc/video.h"
#include "test_dir.h"

namespace maint {
namespace {

using testing::Get;
using testing::Put;
using testing::TestDir;

// A canonical game of `players` players with `holdings` holdings each.
std::string CanonicalGame(int players, int holdings) {
    // Ten header lines; the third is the player count and the eighth the end day.
    std::string s = "2\r\nN\r\n" + std::to_string(players) + "\r\n4\r\n-5\r\n6\r\n7\r\n3200\r\n9\r\n10\r\n";
    for (int p = 0; p < players; ++p) {
        s += "Player " + std::to_string(p) + "\r\nTAG" + std::to_string(p) + "\r\n3\r\n1500\r\n";
        s += std::to_string(holdings) + "\r\n6\r\n7\r\n8\r\n07/14/93\r\n10\r\n0\r\n12\r\n";
        // Each holding is a distinct nine-digit number (100000000, 101010101, 102020202 and so
        // on), so the writer finds none of them damaged.
        for (int k = 0; k < holdings; ++k) s += std::to_string(100000000 + k * 1010101) + "\r\n";
        for (int k = 0; k < 82; ++k) s += std::to_string(k - 40 + p) + "\r\n";
        // The characters run from '!' to 'z', so no line holds a blank or a control character, and
        // adding p makes the players' tables differ.
        for (int k = 0; k < 82; ++k) s += std::string(1, static_cast<char>('!' + (k + p) % 90)) + "\r\n";
        for (int k = 0; k < 42; ++k) s += std::to_string(k * 100) + "\r\n";
    }
    return s;
}

// Needs a live TestDir, since it creates "g" and "w" in the current folder. A run-time error in
// ReadGame leaves as ProgramExit before "w" is created.
std::string RoundTrip(const std::string& data, GameState& game) {
    Put("g", data);
    TextIn in;
    EXPECT_EQ(OpenText(in, "g"), 0);
    ReadGame(in, game);
    CloseText(in);
    TextOut out;
    pc::dos::Handle h;
    EXPECT_EQ(pc::dos::Create("w", h), 0);
    out.handle = h;
    WriteGame(out, game);
    // The handle was opened here and lent to `out`, so it is flushed and closed here, in that
    // order; text still held in `out` could not reach a closed handle.
    FlushText(out);
    pc::dos::Close(h);
    return Get("w");
}

TEST(GameFile, CanonicalFilesComeBackByteForByte) {
    // Four players with 26 holdings are the largest counts tried; the range test below shows 5 and
    // 27 refused.
    for (const auto& [players, holdings] : {std::pair{1, 0}, {2, 1}, {4, 26}, {0, 0}}) {
        TestDir dir;
        GameState game;
        const std::string data = CanonicalGame(players, holdings);
        EXPECT_EQ(RoundTrip(data, game), data) << players << " players, " << holdings << " holdings";
    }
}

TEST(GameFile, FieldsLandWhereTheyBelong) {
    TestDir dir;
    GameState game;
    RoundTrip(CanonicalGame(2, 3), game);
    EXPECT_EQ(game.playerCount, 2);
    EXPECT_EQ(game.endDay, 3200);
    // Players and holdings count from 1 while the generated names count from 0, so players[2] is
    // "Player 1" and holdings[3] is 100000000 + 2 * 1010101.
    const PlayerState& p = game.players[2];
    EXPECT_EQ(p.name, "Player 1");
    EXPECT_EQ(p.cash, 1500);
    EXPECT_EQ(p.holdingCount, 3);
    EXPECT_EQ(p.holdings[3], 102020202);
    EXPECT_EQ(p.lastTurn, "07/14/93");
    // The file alternates between the two tables: for p = 1, line k = 0 gives 0 - 40 + 1 = -39 to
    // the first and k = 1 gives -38 to the second.
    EXPECT_EQ(p.numberTables[0][0], -39);  // entry 0 of the first table, then of the second
    EXPECT_EQ(p.numberTables[1][0], -38);
    EXPECT_EQ(p.charTables[1][40], '!' + 82 % 90);
    EXPECT_EQ(p.smallTables[3][1], 300);
    // The last of the 42 closing numbers, k = 41, lands in the tail.
    EXPECT_EQ(p.tail[1], 4100);
}

// The tag comes back cut to its 8 characters; the name and the last turn's date to 255.
TEST(GameFile, LongTextsComeBackCutToTheirFields) {
    TestDir dir;
    GameState game;
    std::string data = CanonicalGame(1, 0);
    const std::string name(300, 'n'), tag = "TAGTAGTAGTAG", turn = "07/14/93" + std::string(300, 'd');
    data.replace(data.find("Player 0"), 8, name);
    data.replace(data.find("TAG0"), 4, tag);
    data.replace(data.find("07/14/93"), 8, turn);
    // The reader must drop the rest of an overlong line, or the surplus would be taken for the
    // next field and shift everything after it.
    const std::string back = RoundTrip(data, game);
    EXPECT_EQ(game.players[1].name, name.substr(0, 255));
    EXPECT_EQ(game.players[1].tag, "TAGTAGTA");
    EXPECT_EQ(game.players[1].lastTurn, turn.substr(0, 255));
    std::string want = CanonicalGame(1, 0);
    want.replace(want.find("Player 0"), 8, name.substr(0, 255));
    want.replace(want.find("TAG0"), 4, "TAGTAGTA");
    want.replace(want.find("07/14/93"), 8, turn.substr(0, 255));
    EXPECT_EQ(back, want);
}

TEST(GameFile, AFileThatEndsEarlyReadsAsZerosEmptiesAndCtrlZ) {
    TestDir dir;
    GameState game;
    const std::string data = CanonicalGame(1, 0);
    // The text stops just before the date, yet the writer still produces every line of a complete
    // game.
    const std::string back = RoundTrip(data.substr(0, data.find("07/14/93")), game);
    EXPECT_EQ(game.players[1].lastTurn, "");
    EXPECT_EQ(game.players[1].charTables[0][0], '\x1a');
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = back.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(back.substr(at, end - at));
    // 10 header lines, 12 for the player, no holdings, then 82 numbers, 82 characters and 42
    // numbers make 228.
    ASSERT_EQ(lines.size(), 228u);
    EXPECT_EQ(lines[18], "");  // lastTurn
    EXPECT_EQ(lines[19], "0");  // the integers after it
    // The player's 12 lines fill 10 to 21 and the 82 numbers 22 to 103, so the characters take 104
    // to 185.
    EXPECT_EQ(lines[104], "\x1a");  // the first character line
    EXPECT_EQ(lines[185], "\x1a");
    EXPECT_EQ(lines[186], "0");
}

TEST(GameFile, RangeErrorsComeBeforeTheGameIsUsed) {
    const struct {
        std::string data;
        const char* message;
    } cases[] = {
        {"2\r\nN\r\n5\r\n", "Runtime error 201 at g line 3\n"},
        {"2\r\nN\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\nA\r\nB\r\n3\r\n4\r\n27\r\n",
         "Runtime error 201 at g line 15\n"},
        {"2\r\nN\r\n1\r\n0\r\n0\r\n0\r\n0\r\n40000\r\n", "Runtime error 201 at g line 8\n"},
    };
    for (const auto& c : cases) {
        TestDir dir;
        std::string err;
        pc::SetStdErrSink([&err](std::string_view t) { err += t; });
        GameState game;
        int status = -1;
        try {
            RoundTrip(c.data, game);
        } catch (const pc::ProgramExit& e) {
            status = e.code;
        }
        EXPECT_EQ(status, 201);
        EXPECT_EQ(err, c.message);
    }
    pc::SetStdErrSink(nullptr);
}

TEST(GameFile, DamagedHoldingShowsTheNoticeAndLeavesTheFileAsItWas) {
    // Eight digits, a minus with seven digits, and a single digit: all are shorter than nine
    // characters.
    for (int32_t bad : {99999999, -9999999, 0}) {
        TestDir dir;
        std::string shown, told;
        pc::SetStdOutSink([&shown](std::string_view t) { shown += t; });
        pc::SetStdErrSink([&told](std::string_view t) { told += t; });
        StartRewrites();
        uint8_t* screen = pc::video::Memory(pc::video::kColourSegment);
        // A text cell is two bytes, character then attribute, so this is the character at row 10,
        // column 0, counted from 0.
        screen[(10 * 80) * 2] = 'Z';  // what the console showed before
        std::string data = CanonicalGame(2, 2);
        // The first match is player 1's second holding, which is why the message below names
        // holding 2.
        data.replace(data.find("101010101"), 9, std::to_string(bad));
        Put("rilo4", data);
        GameState game;
        TextIn in;
        ASSERT_EQ(OpenText(in, "rilo4"), 0);
        // Reading accepts the bad holding; the check comes in WriteGame, after BeginRewrite has
        // started the new file and before anything replaces the old one.
        ReadGame(in, game);
        CloseText(in);
        int status = -1;
        try {
            TextOut out;
            BeginRewrite(out, "rilo4");
            WriteGame(out, game);
            FinishRewrite(out);
        } catch (const pc::ProgramExit& e) {
            status = e.code;
        }
        EXPECT_EQ(status, DamagedHoldingStop);
        EXPECT_EQ(told.substr(0, told.find(" is damaged")),
                  "rilomain: rilo4, player 1 (" + game.players[1].name + "), holding 2: '" + std::to_string(bad) + "'");
        EXPECT_EQ(screen[(10 * 80) * 2], ' ') << "the notice comes on a cleared screen";
        EXPECT_EQ(screen[0], ContactNotice[0][0]);
        EXPECT_EQ(Get("rilo4"), data) << bad;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1) << "the new file is left behind";
        EXPECT_EQ(shown, std::string(ContactNotice[0]) + "\r\n" + std::string(ContactNotice[1]) + "\r\n" +
                             std::string(ContactNotice[2]) + "\r\n");
    }
    pc::SetStdOutSink(nullptr);
    pc::SetStdErrSink(nullptr);
}

// The length counts the minus sign: -10000000 has nine characters and is whole, -9999999 has eight
// and is damaged.
TEST(GameFile, NineCharacterHoldingsAreWhole) {
    EXPECT_FALSE(HoldingIsDamaged(100000000));
    EXPECT_FALSE(HoldingIsDamaged(-10000000));
    EXPECT_TRUE(HoldingIsDamaged(99999999));
    EXPECT_TRUE(HoldingIsDamaged(-9999999));
}

}  // namespace
}  // namespace maint
