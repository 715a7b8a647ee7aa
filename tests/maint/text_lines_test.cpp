#include "maint/text_lines.h"

#include <gtest/gtest.h>

#include "pc/program.h"
#include "test_dir.h"

namespace maint {
namespace {

using testing::Put;
using testing::TestDir;

struct Reading : ::testing::Test {
    TestDir dir;
    TextIn in;
    void Open(const std::string& data) {
        Put("f", data);
        // A failed ASSERT here returns from Open only, not from the test that called it.
        ASSERT_EQ(OpenText(in, "f"), 0);
    }
    void TearDown() override { CloseText(in); }
};

TEST_F(Reading, IntegersSkipBlanksAndDropTheRestOfTheLine) {
    Open("  12 apples\r\n\r\n\t\r\n-7\r\n+3\n0042\r\n");
    EXPECT_EQ(ReadInteger(in), 12);
    EXPECT_EQ(ReadInteger(in), -7);  // the empty lines before it are passed over
    EXPECT_EQ(in.integerLine, 4);
    EXPECT_EQ(ReadInteger(in), 3);
    EXPECT_EQ(ReadInteger(in), 42);
    EXPECT_EQ(ReadInteger(in), 0);  // past the end
    // At the end of the file each reader has its own answer: 0, an empty string, or the character
    // 1A hex.
    EXPECT_EQ(ReadText(in, 255), "");
    EXPECT_EQ(ReadChar(in), '\x1a');
}

TEST_F(Reading, TextsAreCutAndCharactersTakeTheFirst) {
    Open("ABCDEFGHIJK\r\nshort\r\n\r\nxyz\r\n\r\r\n\nname\n");
    EXPECT_EQ(ReadText(in, 8), "ABCDEFGH");
    EXPECT_EQ(ReadText(in, 8), "short");
    EXPECT_EQ(ReadChar(in), '\r');  // an empty line
    EXPECT_EQ(ReadChar(in), 'x');
    EXPECT_EQ(ReadChar(in), '\r');  // a CR written back as CR CR LF reads the same
    EXPECT_EQ(ReadChar(in), '\r');  // an empty line ended by LF alone
    EXPECT_EQ(ReadText(in, 255), "name");
}

TEST_F(Reading, IntegersReadTheWholeSixteenBitRange) {
    Open("32767\r\n-32768\r\n0\r\n");
    EXPECT_EQ(ReadInteger(in), 32767);
    EXPECT_EQ(ReadInteger(in), -32768);
    EXPECT_EQ(ReadInteger(in), 0);
}

TEST_F(Reading, LongLinesAcrossTheBuffer) {
    const std::string name(5000, 'n');
    Open(name + "\r\n" + std::string(300, 't') + "\r\n77\r\n");
    // 255 characters are kept and the other 4745 dropped, so the next read starts on the t line.
    EXPECT_EQ(ReadText(in, 255), name.substr(0, 255));
    EXPECT_EQ(ReadText(in, 255), std::string(255, 't'));
    EXPECT_EQ(ReadInteger(in), 77);
}

TEST_F(Reading, Holdings) {
    // Unlike with ReadInteger, an empty line here is used up and gives 0 instead of being skipped.
    Open("123456789\r\n  -12345678\r\n12345678x\r\n\r\n99999999999\r\n+100000000\r\n2147483647\r\n");
    EXPECT_EQ(ReadHolding(in), 123456789);
    EXPECT_EQ(ReadHolding(in), -12345678);
    EXPECT_EQ(ReadHolding(in), 0);  // something after the digits
    EXPECT_EQ(ReadHolding(in), 0);  // an empty line
    EXPECT_EQ(ReadHolding(in), 0);  // beyond 32 bits
    EXPECT_EQ(ReadHolding(in), 100000000);
    EXPECT_EQ(ReadHolding(in), 2147483647);
}

// Each bad integer line ends the run with its error number, naming the file and its line.
TEST(ReadingErrors, MalformedAndOutOfRangeIntegers) {
    const struct {
        const char* data;
        const char* message;
        int status;
    } cases[] = {
        {"1\r\n12x\r\n", "Runtime error 106 at f line 2\n", 106},
        {"1\r\n\r\nabc\r\n", "Runtime error 106 at f line 3\n", 106},
        {"-\r\n", "Runtime error 106 at f line 1\n", 106},
        {"+-5\r\n", "Runtime error 106 at f line 1\n", 106},
        {"32768\r\n", "Runtime error 201 at f line 1\n", 201},
        {"-32769\r\n", "Runtime error 201 at f line 1\n", 201},
        {"123456789012345678901234567890\r\n", "Runtime error 201 at f line 1\n", 201},
    };
    for (const auto& c : cases) {
        TestDir dir;
        std::string err;
        pc::SetStdErrSink([&err](std::string_view t) { err += t; });
        Put("f", c.data);
        TextIn in;
        ASSERT_EQ(OpenText(in, "f"), 0);
        int status = -1;
        // Reading past the end gives 0 without an error, so only the exception leaves this loop.
        try {
            while (true) ReadInteger(in);
        } catch (const pc::ProgramExit& e) {
            status = e.code;
        }
        EXPECT_EQ(status, c.status) << c.data;
        EXPECT_EQ(err, c.message) << c.data;
        CloseText(in);
    }
    pc::SetStdErrSink(nullptr);
}

TEST(Writing, LinesEndInCrLf) {
    TestDir dir;
    TextOut out;
    pc::dos::Handle h;
    ASSERT_EQ(pc::dos::Create("o", h), 0);
    out.handle = h;
    WriteIntegerLine(out, -32768);
    WriteCharLine(out, '\r');
    WriteLine(out, "text");
    for (int i = 0; i < 20000; ++i) WriteIntegerLine(out, i % 10);
    FlushText(out);
    pc::dos::Close(h);
    const std::string got = testing::Get("o");
    // 8 bytes for -32768, 3 for the CR and its line end, 6 for text: 17. i % 10 is one digit, so
    // each later line is 3 bytes.
    EXPECT_EQ(got.substr(0, 17), "-32768\r\n\r\r\ntext\r\n");
    EXPECT_EQ(got.size(), 17u + 20000u * 3u);
}

}  // namespace
}  // namespace maint

namespace maint {
namespace {

// A file that ends before the field asked for is told apart from a whole one, with its last line.
TEST(ReadingToTheEnd, AFileThatEndsBeforeAFieldIsToldWithItsLastLine) {
    const struct {
        std::string data;
        std::string reads;  // i: integer, t: text, c: character
        bool ranOut;
        int endedAt;
    } cases[] = {
        {"1\r\nnote\r\n07/01/93\r\n", "itt", false, 0},
        {"1\r\nnote\r\n07/01/93", "itt", false, 0},  // a last line without its line end is whole
        {"1\r\nnote\r\n", "itt", true, 2},
        {"1\r\nnote", "itt", true, 2},
        {"1\r\n", "itt", true, 1},
        {"1\r\n\r\n", "itt", true, 2},  // an empty text line is a line
        {"1\r\n\r\n\r\n", "ii", true, 3},  // the empty lines an integer passes over count
        {"1\r\n  ", "ii", true, 2},
        {"1\r\nY\r\n", "icc", true, 2},
        {"", "i", true, 0},
        {std::string(4095, ' ') + "\n", "i", true, 1},  // the end found in a second block
        {std::string(4095, ' ') + "\n1", "ii", true, 2},
        {std::string(4096, ' '), "i", true, 1},  // a full block, its last line without an end
    };
    for (const auto& c : cases) {
        testing::TestDir dir;
        testing::Put("f", c.data);
        TextIn in;
        ASSERT_EQ(OpenText(in, "f"), 0);
        for (const char kind : c.reads) {
            if (kind == 'i') ReadInteger(in);
            if (kind == 't') ReadText(in, 255);
            if (kind == 'c') ReadChar(in);
        }
        CloseText(in);
        EXPECT_EQ(in.ranOut, c.ranOut) << pc::Printable(c.data);
        EXPECT_EQ(in.endedAt, c.endedAt) << pc::Printable(c.data);
    }
}

}  // namespace
}  // namespace maint
