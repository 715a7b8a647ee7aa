// The modem's command mode: what a player types and what the modem answers, its echo included.
#include <gtest/gtest.h>

#include <string>

#include "host/modem/at_commands.h"
#include "host/modem/modem_line.h"

namespace {

// Types the text and then drains the modem until it has nothing more to give. There is no Poll and
// no clock in between, so this suits only answers that are ready as soon as the CR, or the slash
// of A/, has been sent. The loop matters for the very long line, whose echo alone is larger than
// the buffer.
std::string Answer(host::ModemLine& modem, const std::string& typed) {
    for (char c : typed) modem.SendByte(static_cast<uint8_t>(c));
    std::string got;
    uint8_t buf[256];
    while (size_t n = modem.TakeBytes(buf, sizeof buf)) got.append(reinterpret_cast<char*>(buf), n);
    return got;
}

// An answer is the echo, CR included, followed by the result, which in words has CR LF on both
// sides: "AT\r" gives "AT\r" and then "\r\nOK\r\n". A command takes effect before its own result
// is written, so ATV0 already answers "0\r". A backspace echoes as "\b \b", which wipes the
// character from the screen, and does nothing of the kind to the command line's AT once that has
// been rubbed out: "E0\r" is then merely echoed.
TEST(ModemCommands, AnswersEachLineAsAHayesModemDoes) {
    // Two characters and 38 more make 40, the longest line accepted; one more "E" in the table
    // below turns OK into ERROR.
    const std::string fortyChars = "AT" + std::string(38, 'E');  // E alone is E0: each is a command
    struct Case {
        const char* what;
        std::string typed, answer;
    } cases[] = {
        {"AT alone", "AT\r", "AT\r\r\nOK\r\n"},
        {"small letters", "at\r", "at\r\r\nOK\r\n"},
        {"what comes before AT is passed over", "xyzAT\r", "xyzAT\r\r\nOK\r\n"},
        {"blanks between commands", "AT E1 V1 Q0\r", "AT E1 V1 Q0\r\r\nOK\r\n"},
        {"no echo after E0", "ATE0\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
        {"numbers after V0, its own result too", "ATV0\rATFOO\r", "ATV0\r0\rATFOO\r4\r"},
        {"nothing after Q1", "ATQ1\rAT\rATQ9\r", "ATQ1\rAT\rATQ9\r"},
        {"unknown command", "ATY\r", "ATY\r\r\nERROR\r\n"},
        {"a bad value", "ATE2\r", "ATE2\r\r\nERROR\r\n"},
        {"X0 to X4", "ATX0X1X2X3X4\rATX5\r", "ATX0X1X2X3X4\r\r\nOK\r\nATX5\r\r\nERROR\r\n"},
        {"a register set and read", "ATS0=2S0?\r", "ATS0=2S0?\r\r\n002\r\n\r\nOK\r\n"},
        {"the factory's S7 and S12", "ATS7?S12?S2?\r", "ATS7?S12?S2?\r\r\n050\r\n\r\n050\r\n\r\n043\r\n\r\nOK\r\n"},
        {"a register value past 255", "ATS12=256\r", "ATS12=256\r\r\nERROR\r\n"},
        {"a register without = or ?", "ATS7\r", "ATS7\r\r\nERROR\r\n"},
        {"Z puts the factory's settings back", "ATS0=3\rATZ\rATS0?\r",
         "ATS0=3\r\r\nOK\r\nATZ\r\r\nOK\r\nATS0?\r\r\n000\r\n\r\nOK\r\n"},
        {"&F too", "ATE0\rAT&F\rAT\r", "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
        {"&C and &D", "AT&C0&D0&D3\rAT&D4\rAT&Q\r", "AT&C0&D0&D3\r\r\nOK\r\nAT&D4\r\r\nERROR\r\nAT&Q\r\r\nERROR\r\n"},
        {"I tells what the modem is", "ATI\r", "ATI\r\r\nRiloComm modem\r\n\r\nOK\r\n"},
        {"A/ repeats the last line at once", "ATS0?\rA/", "ATS0?\r\r\n000\r\n\r\nOK\r\nA/\r\n000\r\n\r\nOK\r\n"},
        {"backspace takes a character back", "ATQ\b\r", "ATQ\b \b\r\r\nOK\r\n"},
        {"backspace over the T, then T again", "AT\bT\r", "AT\b \bT\r\r\nOK\r\n"},
        {"backspace over the whole AT: no command line", "AT\b\bE0\r", "AT\b \b\b \bE0\r"},
        {"backspace over AT, then AT anew", "AT\b\bATE0\rAT\r", "AT\b \b\b \bATE0\r\r\nOK\r\n\r\nOK\r\n"},
        {"a line of 40 characters", fortyChars + "\r", fortyChars + "\r\r\nOK\r\n"},
        {"a line over 40 characters", fortyChars + "E\r", fortyChars + "E\r\r\nERROR\r\n"},
        {"a very long line", "AT" + std::string(300, '9') + "\r", "AT" + std::string(300, '9') + "\r\r\nERROR\r\n"},
        {"commands before the error took effect", "ATE0Y\rAT\r", "ATE0Y\r\r\nERROR\r\n\r\nOK\r\n"},
        {"H, and H with a bad value", "ATH\rATH0\rATH2\r", "ATH\r\r\nOK\r\nATH0\r\r\nOK\r\nATH2\r\r\nERROR\r\n"},
        {"ATO and ATA with no call", "ATO\rATA\r", "ATO\r\r\nNO CARRIER\r\nATA\r\r\nNO CARRIER\r\n"},
        {"a dial with no number", "ATDT\r", "ATDT\r\r\nERROR\r\n"},
        {"a malformed host", "ATDT bbs example\r", "ATDT bbs example\r\r\nERROR\r\n"},
        {"a port out of range", "ATD127.0.0.1:99999\r", "ATD127.0.0.1:99999\r\r\nERROR\r\n"},
        {"a number the phonebook does not hold", "ATDT 555-1234\r", "ATDT 555-1234\r\r\nNO CARRIER\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new modem for each case, because echo, result form and registers outlast a line: after
        // ATE0 or ATQ1 the next case would lose its echo or its results.
        host::ModemLine modem({}, -1, "", "ANSI");
        // Raises DTR and RTS, as a terminal with the port open does.
        modem.SetModemControl(true, true);
        EXPECT_EQ(Answer(modem, c.typed), c.answer);
    }
}

// The X level, held in `set`, decides which results may be told apart. BUSY needs more than X2 and
// NO ANSWER is told at X3; at X2 both fall back to NO CARRIER. X0 leaves the rate out of CONNECT.
TEST(ModemCommands, ResultsInWordsAndNumbers) {
    using host::modem::Result;
    struct Case {
        Result result;
        int set;
        const char* words;
        // The digit with a CR and no line feed. It follows the same fallback as the words: Busy is
        // 7 at X4 but 3 at X2. Connect stays 1 at every level, with or without a rate in its
        // words.
        const char* number;
    } cases[] = {
        {Result::Ok, 4, "\r\nOK\r\n", "0\r"},
        {Result::Connect, 4, "\r\nCONNECT 57600\r\n", "1\r"},
        {Result::Connect, 0, "\r\nCONNECT\r\n", "1\r"},
        {Result::Connect, 1, "\r\nCONNECT 57600\r\n", "1\r"},
        {Result::Connect, 2, "\r\nCONNECT 57600\r\n", "1\r"},
        {Result::Connect, 3, "\r\nCONNECT 57600\r\n", "1\r"},
        {Result::Busy, 2, "\r\nNO CARRIER\r\n", "3\r"},
        {Result::Ring, 4, "\r\nRING\r\n", "2\r"},
        {Result::NoCarrier, 4, "\r\nNO CARRIER\r\n", "3\r"},
        {Result::Error, 4, "\r\nERROR\r\n", "4\r"},
        {Result::Busy, 4, "\r\nBUSY\r\n", "7\r"},
        {Result::NoAnswer, 3, "\r\nNO ANSWER\r\n", "8\r"},
        {Result::NoAnswer, 2, "\r\nNO CARRIER\r\n", "3\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.words) + " X" + std::to_string(c.set));
        // Starts from the factory's settings so that only the X level, and below it the form,
        // differ between checks.
        host::modem::Settings s = host::modem::FactorySettings();
        s.resultSet = c.set;
        EXPECT_EQ(host::modem::ResultText(c.result, s, 57600), c.words);
        // Only the form changes here; the level stays, so a result lowered in words must be
        // lowered in numbers too.
        s.verbose = false;
        EXPECT_EQ(host::modem::ResultText(c.result, s, 57600), c.number);
    }
}

}  // namespace
