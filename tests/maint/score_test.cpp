/*
 * Checks RecordResult and WriteHallOfFame by the files they leave. Cases build score.dat from
 * 64-byte records, make the calls, then decode the file again or compare its text whole. The
 * fixture gives each case its own directory and gathers standard output, whose usernum= lines show
 * where each search ended.
 */
#include "maint/score.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/program.h"
#include "test_dir.h"

namespace maint {
namespace {

using testing::Get;
using testing::Put;
using testing::TestDir;

// ScoreRecord takes lost before won, so the two counts swap places on the way in. The buffer is
// filled before encoding, so a byte the encoder leaves alone holds the filler.
std::string Record(const std::string& name, int won, int lost, char filler = '\0') {
    ScoreRecord r{name, static_cast<uint8_t>(lost), static_cast<uint8_t>(won)};
    std::string bytes(64, filler);
    EncodeScoreRecord(r, reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

std::vector<ScoreRecord> Records() {
    const std::string data = Get("score.dat");
    std::vector<ScoreRecord> out;
    // Only whole records count: 67 bytes give one, and the 3 left over are ignored.
    for (size_t at = 0; at + 64 <= data.size(); at += 64)
        out.push_back(DecodeScoreRecord(reinterpret_cast<const unsigned char*>(data.data() + at)));
    return out;
}

struct Score : ::testing::Test {
    TestDir dir;
    std::string shown;
    void SetUp() override {
        pc::SetStdOutSink([this](std::string_view t) { shown += t; });
    }
    void TearDown() override { pc::SetStdOutSink(nullptr); }
};

TEST_F(Score, NewPlayersFillTheFreeRecordThenGoAtTheEnd) {
    RecordResult("Ann", true);  // no score.dat yet
    // Get has read Ann's record before Put truncates the file, which then holds Ann, the free ***
    // record and Cy.
    Put("score.dat", Get("score.dat") + Record("***", 9, 9) + Record("Cy", 0, 0));
    RecordResult("Ben", false);
    RecordResult("Dee", true);
    RecordResult("Ann", false);
    const auto r = Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].name, "Ann");
    EXPECT_EQ(r[0].gamesWon, 1);
    EXPECT_EQ(r[0].gamesLost, 1);
    EXPECT_EQ(r[1].name, "Ben");  // over the free record, its counts fresh
    EXPECT_EQ(r[1].gamesWon, 0);
    EXPECT_EQ(r[1].gamesLost, 1);
    EXPECT_EQ(r[3].name, "Dee");
    // A number is a record's position counted from 1, and 0 means not found. A new name costs two
    // searches, one for the name and one for a free record.
    EXPECT_EQ(shown,
              "usernum=0\r\nusernum=0\r\n"  // Ann: not found, no free record
              "usernum=0\r\nusernum=2\r\n"  // Ben: the free record
              "usernum=0\r\nusernum=0\r\n"  // Dee: appended
              "usernum=1\r\n");  // Ann again
}

TEST_F(Score, ANewPlayerTakesTheFirstOfSeveralFreeRecords) {
    Put("score.dat", Record("Ann", 1, 0) + Record("***", 0, 0) + Record("Cy", 0, 1) + Record("***", 0, 0));
    RecordResult("Ben", true);
    RecordResult("Dee", true);
    const auto r = Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].name, "Ben");
    EXPECT_EQ(r[3].name, "Dee");
    // Ben has used up record 2, so Dee's search for a free one goes on to record 4 and the file
    // does not grow.
    EXPECT_EQ(shown, "usernum=0\r\nusernum=2\r\nusernum=0\r\nusernum=4\r\n");
}

TEST_F(Score, NamesMatchExactlyOnTheirFirst61Characters) {
    const std::string long1 = std::string(61, 'x') + "tail one";
    const std::string long2 = std::string(61, 'x') + "another";
    // Five names make four records: case and a trailing space count, but the two long names are
    // alike up to character 61 and share one.
    for (const std::string& name : {std::string("ann"), std::string("Ann"), std::string("Ann "), long1, long2})
        RecordResult(name, true);
    const auto r = Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[3].name, std::string(61, 'x'));
    EXPECT_EQ(r[3].gamesWon, 2);
}

TEST_F(Score, AFullCountStaysFull) {
    // One more win would wrap 255 to 0 if it were simply added. The first loss takes 254 to 255
    // and the second changes nothing.
    Put("score.dat", Record("Max", 255, 254));
    RecordResult("Max", true);
    RecordResult("Max", false);
    RecordResult("Max", false);
    EXPECT_EQ(Records()[0].gamesWon, 255);
    EXPECT_EQ(Records()[0].gamesLost, 255);
}

TEST_F(Score, AShortPieceIsAReadErrorWhenAScanReachesIt) {
    // The literal is split because \x02ab would be read as one hex escape. The piece is 3 bytes,
    // making 67 in all.
    Put("score.dat", Record("Ann", 1, 0) +
                         "\x02"
                         "ab");
    std::string err;
    pc::SetStdErrSink([&err](std::string_view t) { err += t; });
    RecordResult("Ann", true);  // found before the piece
    EXPECT_EQ(Records()[0].gamesWon, 2);
    int status = 0;
    try {
        RecordResult("Bob", true);
    } catch (const pc::ProgramExit& e) {
        status = e.code;
    }
    pc::SetStdErrSink(nullptr);
    EXPECT_EQ(status, 100);
    EXPECT_EQ(err, "Runtime error 100 at score.dat record 2\n");
    EXPECT_EQ(Get("score.dat").size(), 67u);
}

TEST_F(Score, HallOfFameListsEveryRecordInFileOrder) {
    const std::string thirty(30, 'L');
    // A name of 30 characters fills its column, so the games won follow it with no space.
    Put("score.dat", Record("Ann", 1, 2) + Record("***", 0, 0, 'z') + Record(thirty, 12, 255));
    HallTextPath = "hall.txt";
    HallAnsiPath = "sub/hall.ans";
    std::filesystem::create_directory("sub");
    Put("hall.txt", std::string(100000, 'o'));  // the new file replaces all of the old
    WriteHallOfFame();
    const std::string rows =
        "Ann                           1              2\r\n"
        "***                           0              0\r\n" +
        thirty + "12              255\r\n";
    EXPECT_EQ(Get("hall.txt"),
              "                Zandervale Hall of Fame          \r\n"
              "                -----------------------          \r\n \r\n"
              "Player\"s Name           Games Won      Games Lost\r\n" +
                  rows);
    EXPECT_EQ(Get("sub/hall.ans"),
              "\x1b[31m                Zandervale Hall of Fame          \r\n"
              "                -----------------------          \r\n \r\n"
              "\x1b[32mPlayer\"s Name\x1b[33m           Games Won      Games Lost\r\n" +
                  rows);
    EXPECT_EQ(shown, "");
}

}  // namespace
}  // namespace maint
