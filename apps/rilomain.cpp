// rilomain takes no arguments: it works on the current directory. --help and --version answer
// and exit; anything else is refused, so that a mistyped cron line does not run in the wrong place.
#include <cstdio>
#include <cstring>

#include "host/boot.h"
#include "maint/rilomain.h"

namespace {

constexpr const char* kUsage =
    "Usage: rilomain\n"
    "Nightly maintenance of the Zandervale game files in the current directory:\n"
    "expires waiting games, puts out idle players, ends deserted and overdue games,\n"
    "counts results in score.dat and rewrites the hall of fame named in rilomain.ctl.\n"
    "Run it from the game's directory, e.g. from cron: cd /srv/bbs/zandervale && rilomain\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::puts("rilomain (Zandervale) 1.0");
            return 0;
        }
        std::fprintf(stderr, "rilomain: takes no arguments (got '%s'); run it in the game's directory\n", argv[1]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    return host::RunProgram(host::Program::Rilomain, argc, argv, maint::Main);
}
