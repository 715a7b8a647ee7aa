/*
 * Runs the same term::Main as RiloCommF, without installing a web view.
 */
#include "host/run/run.h"
#include "term/term.h"

int main(int argc, char** argv) { return host::RunProgram(host::Program::RiloCommF, argc, argv, term::Main); }
