#include "host/boot.h"
#include "maint/rilomain.h"

int main(int argc, char** argv) { return host::RunProgram(host::Program::Rilomain, argc, argv, maint::Main); }
