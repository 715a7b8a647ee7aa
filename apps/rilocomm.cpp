/*
 * Registers the web view, then runs term::Main under host::RunProgram as RiloComm.
 */
#include "host/boot.h"
#include "host/web/web_view.h"
#include "term/term.h"

int main(int argc, char** argv) {
    host::web::InstallWebView("RiloComm");
    return host::RunProgram(host::Program::RiloComm, argc, argv, term::Main);
}
