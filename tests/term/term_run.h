// Runs the whole terminal on the PC in-process: the machine as configured, the command line and
// environment as given, a scripted host on the stand-in link, keys and mouse from the script.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "tests/support/scratch_dir.h"
#include "tests/term/script.h"

namespace termtest {

struct Machine {
    bool mono = false;
    bool mouse = true;
    bool desqview = false;
};

struct Outcome {
    int status = -1;
    std::string out;  // what the console wrote, as standard output saw it
    std::vector<std::string> Lines() const;
};

// 4,000 bytes: every cell of page n holds the character 'A' + n in attribute n + 1, and the
// page's first row starts with "page n".
std::string BoardPage(int n);
std::string Board(int pages);

class TermRun : public ::testing::Test {
protected:
    void TearDown() override;

    // Powers the PC on and starts the script; call before scripting, then Run.
    Script& Power(Machine machine = {});
    Outcome Run(const std::vector<std::string>& args);

    std::string Row(int row, uint16_t segment = 0) const;  // the characters of a screen row

    rilo_test::ScratchDir dir;
    std::vector<std::string> env{"PATH="};
    bool powered = false;
};

}  // namespace termtest
