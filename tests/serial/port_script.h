// A few lines of script drive the PC's ports as a program would, and say what must follow:
//   push 41 42        bytes arrive on COM1's line (hex)
//   out 3F9 01        OUT port, value
//   in 3FD 61         IN port, expect value
//   irq 4 1           IRQ 4 is (1) or is not (0) requested at the PIC
//   wait 200          the clock moves on by so many microseconds
//   sent 41           what the line has been given so far (hex; "sent" alone for nothing)
//   wanted 1          the idle wait reads (1) or does not read (0) COM1's line now
// A failure names the script's line.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/pic.h"
#include "pc/ports.h"
#include "tests/support/hex.h"
#include "tests/support/scripted_line.h"

namespace rilo_test {

inline void RunPortScript(rilo_test::ScriptedLine& line, const std::vector<std::string>& script) {
    for (size_t n = 0; n < script.size(); ++n) {
        SCOPED_TRACE("script line " + std::to_string(n + 1) + ": " + script[n]);
        std::istringstream in(script[n]);
        std::string op;
        in >> op;
        unsigned a = 0, b = 0;
        if (op == "push") {
            std::string bytes;
            while (in >> std::hex >> a) bytes += static_cast<char>(a);
            line.Push(bytes, pc::clock::NowUs());
        } else if (op == "out") {
            in >> std::hex >> a >> b;
            pc::outb(static_cast<uint16_t>(a), static_cast<uint8_t>(b));
        } else if (op == "in") {
            in >> std::hex >> a >> b;
            EXPECT_EQ(Hex(std::string(1, static_cast<char>(pc::inb(static_cast<uint16_t>(a))))),
                      Hex(std::string(1, static_cast<char>(b))));
        } else if (op == "irq") {
            in >> std::dec >> a >> b;
            pc::Service();
            EXPECT_EQ((pc::pic::Irr() >> a) & 1u, b);
        } else if (op == "wait") {
            in >> std::dec >> a;
            pc::clock::AdvanceBy(a);
            pc::Service();
        } else if (op == "wanted") {
            in >> std::dec >> a;
            EXPECT_EQ(pc::InputWanted(line), a != 0);
        } else if (op == "sent") {
            std::string bytes;
            while (in >> std::hex >> a) bytes += static_cast<char>(a);
            EXPECT_EQ(Hex(line.Sent()), Hex(bytes));
        } else {
            ADD_FAILURE() << "unknown script step";
        }
    }
}

}  // namespace rilo_test
