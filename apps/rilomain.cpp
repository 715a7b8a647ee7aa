// rilomain works on the current directory. Besides --help and --version, which answer and exit,
// it takes only -n (--dry-run), -v (--verbose) and -w SECONDS (--wait), short options together
// as getopt takes them (-nv); anything else is refused, so that a mistyped cron line does not run
// in the wrong place.
#include <getopt.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/run/run.h"
#include "maint/rilomain.h"
#include "pc/program.h"

namespace {

constexpr const char* kUsage =
    "Usage: rilomain [-n | --dry-run] [-v | --verbose] [-w SECONDS | --wait=SECONDS]\n"
    "Nightly maintenance of the Zandervale game files in the current directory:\n"
    "expires waiting games, puts out idle players, ends deserted and overdue games,\n"
    "counts results in score.dat and rewrites the hall of fame named in rilomain.ctl.\n"
    "Run it from the game's directory, e.g. from cron: cd /srv/bbs/zandervale && rilomain\n"
    "  -n, --dry-run  tell on standard output what the night would do; change nothing\n"
    "  -v, --verbose  sum up what the run did on standard error\n"
    "  -w, --wait     seconds to wait for another run over the folder (default 60)\n"
    "  -h, --help     this text;  --version  the version\n"
    "A run stopped part way (killed, a full disk, an error) is safe to run again: it\n"
    "finishes the game it was ending, and no result is ever counted twice.\n";

// Returns the exit status 2, so that main can refuse and leave in one statement. The argument goes
// through pc::Printable before it reaches the terminal or a log.
int Refuse(const char* what, const char* arg) {
    std::fprintf(stderr, "rilomain: %s '%s'; run it in the game's directory\n", what, pc::Printable(arg).c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    maint::NightOptions options;
    // Each long option yields its short letter, so both forms share a case below. 'V' is missing
    // from the short string, which leaves --version without a short form.
    static const option kLong[] = {{"help", no_argument, nullptr, 'h'},     {"version", no_argument, nullptr, 'V'},
                                   {"dry-run", no_argument, nullptr, 'n'},  {"verbose", no_argument, nullptr, 'v'},
                                   {"wait", required_argument, nullptr, 'w'}, {nullptr, 0, nullptr, 0}};
    opterr = 0;  // the messages are our own
    // The leading '+' stops parsing at the first word that is not an option, leaving optind on it
    // for the check after the loop.
    for (int c; (c = getopt_long(argc, argv, "+hnvw:", kLong, nullptr)) != -1;) {
        switch (c) {
        // Options are handled in order: "--help -x" prints the text and returns 0, while "-x
        // --help" is refused first.
        case 'h': std::fputs(kUsage, stdout); return 0;
        case 'V': std::puts("rilomain (Zandervale) 1.0"); return 0;
        case 'n': options.dryRun = true; break;
        case 'v': options.verbose = true; break;
        case 'w': {
            char* end = nullptr;
            const long seconds = std::strtol(optarg, &end, 10);
            // An empty argument leaves *end at '\0' too, so it needs its own test; "60s" stops at
            // the 's' and is refused, and 0 passes. The INT_MAX bound keeps the cast below from
            // changing the value.
            if (*optarg == '\0' || *end != '\0' || seconds < 0 || seconds > INT_MAX)
                return Refuse("-w wants a number of seconds, not", optarg);
            options.lockWait = static_cast<int>(seconds);
            break;
        }
        default:
            // getopt_long leaves 'w' in optopt when -w or --wait ends the command line without its
            // value.
            if (optopt == 'w') return Refuse("-w wants a number of seconds after it, as in -w 60:", argv[optind - 1]);
            return Refuse("unknown argument", argv[optind - 1]);
        }
    }
    if (optind < argc) return Refuse("unknown argument", argv[optind]);
    // Reached only once the whole command line has been accepted. The lambda holds options by
    // reference, which stays valid because main's frame outlasts the call.
    return host::RunProgram(host::Program::Rilomain, argc, argv, [&options] { maint::Main(options); });
}
