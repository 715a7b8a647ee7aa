// The AT command interpreter of our Hayes modem: gathering a command line from what the port
// types, running it over the modem's settings, and the texts of its result codes. No sockets
// here; the modem line acts on what a line asks for.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::modem {

// Result codes with their numbers, as ATV0 sends them.
enum class Result : uint8_t { Ok = 0, Connect = 1, Ring = 2, NoCarrier = 3, Error = 4, Busy = 7, NoAnswer = 8 };

// The S-registers the modem acts on.
enum Register : uint8_t {
    kRingsToAnswer = 0,  // S0: answer after so many rings; 0 never
    kRingCount = 1,  // S1: rings of the caller now waiting
    kEscapeChar = 2,  // S2: the escape character, '+'; above 127 no escape
    kCarriageReturn = 3,  // S3: ends a command line
    kLineFeed = 4,  // S4: follows the CR of a result in words
    kBackspace = 5,  // S5: takes back the last character typed
    kCarrierWait = 7,  // S7: seconds a dial waits for the far end
    kGuardTime = 12,  // S12: the escape's guard time, in fiftieths of a second
};

struct Settings {
    bool echo = true;  // E
    bool verbose = true;  // V: results in words
    bool quiet = false;  // Q: no results at all
    int resultSet = 4;  // X: 0 basic codes, 1 and above with the rate, 3 and above BUSY and NO ANSWER
    bool carrierFollowsCall = true;  // &C1; &C0 keeps DCD on
    int dtrAction = 2;  // &D: 0 ignored, 1 back to command mode, 2 hang up, 3 hang up and reset
    std::array<uint8_t, 256> s{};
};
Settings FactorySettings();

const char* ResultWords(Result result);  // "NO CARRIER"
// What a result code looks like on the port: words framed by CR LF, a number and CR, or
// nothing when quiet. `bitsPerSecond` goes with CONNECT from X1 on.
std::string ResultText(Result result, const Settings& settings, uint32_t bitsPerSecond);
// An information line (ATI, ATSn?) framed as the results are.
std::string InfoText(std::string_view line, const Settings& settings);

enum class Action : uint8_t {
    None,  // `result` is the line's answer
    Dial,  // dial `dial`; its result comes later
    Answer,  // take the waiting call
    Online,  // back to the call held by an escape
};

struct Outcome {
    Action action = Action::None;
    Result result = Result::Ok;
    bool hangUp = false;  // H or Z: the call ends before anything else happens
    std::string dial;  // for Action::Dial: the number, its T or P dropped, blanks trimmed
    std::vector<std::string> info;  // information lines, sent before the result
};

// Runs the commands that followed "AT" on one line, left to right; the first one that cannot
// be done stops the line with ERROR, those before it have taken effect.
Outcome Execute(std::string_view commands, Settings& settings);

// The longest command line, "AT" included; a longer one is ERROR.
inline constexpr size_t kLongestLine = 40;

// Gathers command lines from the bytes typed in command mode: what comes before "AT" is passed
// over, S5 takes back a character, S3 ends the line, and "A/" repeats the last line at once.
class CommandReader {
public:
    enum class Got : uint8_t { Nothing, Line, TooLong };
    Got Take(uint8_t byte, const Settings& settings);
    // After Line: the commands after "AT" (or those of the repeated line).
    const std::string& Commands() const { return last_; }
    void Clear();

private:
    enum class Stage : uint8_t { Start, SawA, InLine };
    Stage stage_ = Stage::Start;
    std::string line_;  // the commands typed so far, after "AT"
    size_t typed_ = 0;  // characters of the line, "AT" included, to find an overlong one
    std::string last_;
};

}  // namespace host::modem
