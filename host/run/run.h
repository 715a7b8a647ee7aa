// Where a deliverable's entry meets Linux: settings, lines, signals, standard output, the
// session and its view; then the program runs on the PC and its exit status comes back.
#pragma once
#include <functional>

namespace host {

enum class Program { RiloComm, RiloCommF, Rilomain };

int RunProgram(Program program, int argc, char** argv, const std::function<void()>& body);

}  // namespace host
