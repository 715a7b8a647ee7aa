/*
 * Runs the terminal inside the test process and turns the way it ends into an Outcome. Power
 * switches on the configured PC and starts its script; Run sets the command line and environment,
 * captures the output and calls term::Main. The powered flag links the two: Run powers a default
 * machine if it is unset and clears it afterwards, so one Power serves one Run.
 */
#include "tests/term/term_run.h"

#include <cstdio>
#include <sstream>

#include "pc/dos_env.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "pc/program.h"
#include "pc/video.h"
#include "term/term.h"

namespace termtest {

// Splits at line feeds and drops carriage returns. Empty lines are kept, and so is a last line
// without an ending: "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> Outcome::Lines() const {
    std::vector<std::string> lines;
    std::string line;
    for (char c : out) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string BoardPage(int n) {
    std::string page;
    for (int i = 0; i < 2000; ++i) {
        page += static_cast<char>('A' + n);
        page += static_cast<char>(n + 1);
    }
    char label[16];
    std::snprintf(label, sizeof label, "page %d", n);
    // Steps by two to replace characters and leave the attribute bytes between them alone.
    for (int i = 0; label[i]; ++i) page[i * 2] = label[i];
    return page;
}

std::string Board(int pages) {
    std::string board;
    for (int n = 0; n < pages; ++n) board += BoardPage(n);
    return board;
}

void TermRun::TearDown() {
    pc::dos::SetExecHooks(nullptr, nullptr);
    // Run removes its sink itself unless some other exception passes through it; the sink refers
    // to a local of Run and must not be called later.
    pc::SetStdOutSink(nullptr);
}

Script& TermRun::Power(Machine machine) {
    pc::Config config;
    config.monochrome = machine.mono;
    config.mouse = machine.mouse;
    config.desqview = machine.desqview;
    config.serial = term::kFossil ? pc::SerialHardware::Fossil : pc::SerialHardware::Uart;
    config.virtualClock = true;
    pc::PowerOn(config);
    powered = true;
    Script& script = StartScript();
    // A run that the script forgets to end stops after an hour of PC time, as a break.
    script.Break(3'600'000);
    return script;
}

Outcome TermRun::Run(const std::vector<std::string>& args) {
    if (!powered) Power();
    std::vector<std::string> argv{term::kFossil ? "RiloCommF" : "RiloComm"};
    argv.insert(argv.end(), args.begin(), args.end());
    pc::dos::SetCommandLine(argv);
    pc::dos::SetEnvironment(env);
    Outcome outcome;
    pc::SetStdOutSink([&outcome](std::string_view t) { outcome.out.append(t); });
    try {
        term::Main();
        // A plain return from Main counts as 0; an exit by exception brings its own code.
        outcome.status = 0;
    } catch (const pc::ProgramExit& e) {
        outcome.status = e.code;
    }
    pc::SetStdOutSink(nullptr);
    powered = false;
    return outcome;
}

std::string TermRun::Row(int row, uint16_t segment) const {
    const uint8_t* screen = pc::video::Memory(segment ? segment : term::ScreenSegment);
    std::string text;
    // Rows count from 1 and cells take two bytes, so row 2 starts at byte 160; the attributes are
    // skipped.
    for (int col = 0; col < 80; ++col) text += static_cast<char>(screen[((row - 1) * 80 + col) * 2]);
    return text;
}

}  // namespace termtest
