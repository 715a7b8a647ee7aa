// What standard error says after a run, from what the run left behind.
#include "host/run/exit_notes.h"

#include "host/modem/modem_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(ExitNotes, NameTheSettingForAPortWithNothingBehindIt) {
    // Ports are indexed from zero, so failures[2] belongs to COM3 and failures[3] to COM4.
    host::LineSet lines;
    lines.failures[2] = "telnet:bbs.example:23: Connection refused";
    // COM2 unset and reached; COM3 set but unreachable and reached; COM4 unreachable, never reached.
    lines.failures[3] = "tcp:127.0.0.1:1: Connection refused";
    // The flags tell which ports the program reached, COM1 first: here COM2 and COM3.
    const std::string notes = host::ExitNotes(lines, {false, true, true, false}, {});
    EXPECT_THAT(notes, HasSubstr("COM2: nothing is behind this port (RILO_COM2 is not set).\n"
                                 "Set RILO_COM2 to the line behind COM2: telnet:HOST:PORT, tcp:HOST:PORT, "
                                 "serial:/dev/DEVICE (or /dev/DEVICE), exec:COMMAND or modem[:OPTIONS]"));
    EXPECT_THAT(notes,
                HasSubstr("COM3: telnet:bbs.example:23: Connection refused\nSet RILO_COM3 to the line behind COM3: "));
    // A failure is told even for a port never reached, but the advice on its setting is given only
    // for reached ones.
    EXPECT_THAT(notes, HasSubstr("COM4: tcp:127.0.0.1:1: Connection refused\n"));
    EXPECT_THAT(notes, Not(HasSubstr("RILO_COM4")));
    EXPECT_THAT(notes, Not(HasSubstr("COM1")));
}

TEST(ExitNotes, TellWhatWentWrongWithTheModem) {
    host::LineSet lines;
    // The second line of this book is bad, so the modem starts with a problem to tell while its
    // good entry still loads.
    auto modem = std::make_unique<host::ModemLine>(host::ParsePhonebook("ok telnet:h:23\nbad\n"), -1, "", "ANSI");
    EXPECT_EQ(modem->Describe(), "modem: phonebook line 2: expected NAME  telnet:HOST:PORT");
    // The carriage return ends the command and starts the dialling. The number isn't in this book,
    // so the call is refused without any network.
    for (char c : std::string("ATDT 555-1234\r")) modem->SendByte(static_cast<uint8_t>(c));
    // The move leaves modem null, so the Describe check and the typing have to come first.
    lines.lines[1] = std::move(modem);
    // The whole text is compared: the phonebook problem comes before the failed call, both are
    // told though no port is flagged as reached, and no RILO_COM2 advice follows.
    EXPECT_EQ(host::ExitNotes(lines, {}, {}),
              "COM2: modem: phonebook line 2: expected NAME  telnet:HOST:PORT\n"
              "COM2: modem: NO CARRIER: '555-1234' is not in the phonebook\n");
}

TEST(ExitNotes, ListTheFoldersAMissingFileWasLookedForIn) {
    // The first folder is the one labelled as current, so the order of the list matters.
    const std::string notes = host::ExitNotes({}, {}, {"BOARD.CLR", {"/home/p/game", "/usr/local/bin", "/usr/bin"}});
    EXPECT_EQ(notes,
              "BOARD.CLR was looked for in these folders, in this order:\n"
              "  /home/p/game (the current folder)\n"
              "  /usr/local/bin\n"
              "  /usr/bin\n"
              "Put BOARD.CLR in one of them, or add the folder that holds it to PATH.\n");
    // With no failure, no reached port and no missing file the notes are empty, without even a
    // newline.
    EXPECT_EQ(host::ExitNotes({}, {}, {}), "");
}

}  // namespace
