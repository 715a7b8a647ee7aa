#include "host/boot.h"
#include "host/web/web_view.h"
#include "term/term.h"

int main(int argc, char** argv) {
    host::web::InstallWebView("RiloCommF");
    return host::RunProgram(host::Program::RiloCommF, argc, argv, term::Main);
}
