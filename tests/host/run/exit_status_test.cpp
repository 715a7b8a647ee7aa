// The exit status a terminal program ends with, and the filter every quoted text goes through.
#include "host/run/exit_status.h"

#include <gtest/gtest.h>

#include "host/text/quoted_text.h"

namespace host {
namespace {

TEST(ExitStatus, TellsEachKindOfEnd) {
    struct Case {
        const char* consoleText;
        int programStatus;
        bool lineFailed;
        int status;
    } cases[] = {
        {"RiloComm version 2.7 active.   Alt-J to jump to OS, Alt-X to exit.\r\n", 0, false, 0},  // Alt-X, ESC Q
        {"\r\nRiloComm version 2.7\r\nSyntax:  RiloComm ComPort BaudRate [COLOR] [MONO]\r\n", 0, false, kExitUsage},
        {"Unable to open Comm Port!!\r\nRiloComm version 2.7 active.\r\n", 0, false, kExitFailed},
        {"FOSSIL for COM3 not loaded\r\n", 0, false, kExitFailed},
        {"BOARD.CLR not found\r\n", 0, false, kExitFailed},
        {"BOARD.MON not found\r\n", 0, false, kExitFailed},
        {"RiloComm version 2.7 active.\r\n", 0, true, kExitFailed},  // the line could not be opened
        {"RiloComm version 2.7 active.\r\n^C\r\n", 255, false, 255},  // a break
        {"BOARD.CLR not found\r\n", 255, false, 255},
        {"RiloComm version 2.7 active.\r\n", 100, false, 100},  // a run-time error keeps its number
        {"BOARD.CLR not found", 0, false, 0},  // a line not ended is no message yet
        {"xBOARD.CLR not found\r\n", 0, false, 0},
    };
    for (const Case& c : cases) {
        StartFailures seen;
        // Written in pieces, as the console writes.
        const std::string_view text = c.consoleText;
        for (size_t i = 0; i < text.size(); i += 3) seen.See(text.substr(i, 3));
        EXPECT_EQ(seen.ExitStatus(c.programStatus, c.lineFailed), c.status) << c.consoleText;
    }
}

TEST(QuotedText, NoControlReachesTheTerminalAndLinesStayShort) {
    EXPECT_EQ(QuotedLine("COM1: tcp:bbs.example:23"), "COM1: tcp:bbs.example:23");
    EXPECT_EQ(QuotedLine("a\033]52;c;eA==\007b"), "a\\x1b]52;c;eA==\\x07b");
    EXPECT_EQ(QuotedLine("Zürich ░"), "Zürich ░");  // UTF-8 stays
    EXPECT_EQ(QuotedLine("\xc0\xaf\x9b"), "\\xc0\\xaf\\x9b");  // not UTF-8, nor C1 controls
    EXPECT_EQ(QuotedLine(std::string(1000, 'x'), 10), "xxxxxxxxxx...");
    EXPECT_EQ(QuotedLines("one\r\n\033[2J\ntwo\n"), "one\\x0d\n\\x1b[2J\ntwo\n");
    EXPECT_EQ(QuotedLines(std::string(100000, 'z') + "\n").size(), kQuotedLineBytes + 4);
}

}  // namespace
}  // namespace host
