// rilomain works on the current directory. Besides --help and --version, which answer and exit,
// it takes only -n (--dry-run) and -v (--verbose); anything else is refused, so that a mistyped
// cron line does not run in the wrong place.
#include <cstdio>
#include <cstring>

#include "host/run/run.h"
#include "maint/rilomain.h"
#include "pc/program.h"

namespace {

constexpr const char* kUsage =
    "Usage: rilomain [-n | --dry-run] [-v | --verbose]\n"
    "Nightly maintenance of the Zandervale game files in the current directory:\n"
    "expires waiting games, puts out idle players, ends deserted and overdue games,\n"
    "counts results in score.dat and rewrites the hall of fame named in rilomain.ctl.\n"
    "Run it from the game's directory, e.g. from cron: cd /srv/bbs/zandervale && rilomain\n"
    "  -n, --dry-run  tell on standard output what the night would do; change nothing\n"
    "  -v, --verbose  sum up what the run did on standard error\n"
    "  -h, --help     this text;  --version  the version\n"
    "A run stopped part way (killed, a full disk, an error) is safe to run again: it\n"
    "finishes the game it was ending, and no result is ever counted twice.\n";

bool Is(const char* arg, const char* shortName, const char* longName) {
    return std::strcmp(arg, shortName) == 0 || std::strcmp(arg, longName) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    maint::NightOptions options;
    for (int i = 1; i < argc; ++i) {
        if (Is(argv[i], "-h", "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("rilomain (Zandervale) 1.0");
            return 0;
        }
        if (Is(argv[i], "-n", "--dry-run")) {
            options.dryRun = true;
        } else if (Is(argv[i], "-v", "--verbose")) {
            options.verbose = true;
        } else {
            std::fprintf(stderr, "rilomain: unknown argument '%s'; run it in the game's directory\n",
                         pc::Printable(argv[i]).c_str());
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    return host::RunProgram(host::Program::Rilomain, argc, argv, [&options] { maint::Main(options); });
}
