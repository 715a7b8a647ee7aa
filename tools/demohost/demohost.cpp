// A small host of our own for trying the terminal: run behind a port with exec:, it speaks the
// game's side of the control sequences (identification, board pages, quit) and walks the player
// through a few screens in the game's style. A scripted tour, not the game.
//
//   RILO_COM1="exec:demohost" RiloComm 1 57600
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

constexpr char kEsc = '\x1B';
constexpr uint8_t kAck = 0x06;

// The board pages of our BOARD.CLR and BOARD.MON, by what they show.
constexpr char kPageTitle = '0';
constexpr char kPageBoard = '1';
constexpr char kPageDeed = '2';
constexpr char kPageMap = '3';

struct termios savedTermios;
bool rawTerminal = false;

void RestoreTerminal() {
    if (rawTerminal) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

// On a pseudo-terminal the line discipline would echo and cook the terminal's bytes.
void MakeRaw() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTermios) != 0) return;
    struct termios raw = savedTermios;
    cfmakeraw(&raw);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        rawTerminal = true;
        std::atexit(RestoreTerminal);
    }
}

void Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::exit(0);  // the terminal hung up
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The next byte from the terminal; nothing after `timeoutMs`. The end of the line ends the tour.
std::optional<uint8_t> Receive(int timeoutMs) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&fd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) return std::nullopt;
    if (ready <= 0) return std::nullopt;
    uint8_t byte;
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n <= 0) std::exit(0);
    return byte;
}

std::string At(int row, int column) { return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H"; }

constexpr const char* kClearBelow = "\x1B[0m\x1B[K";

void ShowPage(char page) { Send(std::string{kEsc, 'M', page}); }

// The player's purse and what the tour lets him do with it.
struct Tour {
    int money = 1500;
    int owned = 0;
    std::string message = "Welcome, player. Click a choice or type its key.";
};

void ClearPrompt() {
    for (int row = 20; row <= 24; ++row) Send(At(row, 1) + kClearBelow);
}

void MainMenu(const Tour& tour) {
    ShowPage(kPageBoard);
    ClearPrompt();
    Send(At(20, 2) + "\x1B[1;33m" + tour.message + kClearBelow);
    Send(At(21, 2) + "\x1B[0;36mHarbourside Lane  \x1B[37mprice \x1B[1m275\x1B[0;37m, rent \x1B[1m22\x1B[0;37m." +
         "   Cash: \x1B[1;32m" + std::to_string(tour.money) + "\x1B[0;37m   Deeds: " + std::to_string(tour.owned));
    Send(At(22, 2) + "\x1B[1;37m(B)\x1B[0;37muy   \x1B[1;37m(P)\x1B[0;37mass   \x1B[1;31mA:\x1B[0;37mAttack" +
         "   \x1B[1;37m(D)\x1B[0;37meed   \x1B[1;37m(M)\x1B[0;37map   \x1B[1;37m(T)\x1B[0;37mitle   "
         "\x1B[1;37m(Q)\x1B[0;37muit");
    Send(At(23, 2) +
         "\x1B[0;37mLots for sale: \x1B[1;36m12  14  27\x1B[0;37m   (click a number, or type it and Enter)");
    Send(At(24, 2) + "\x1B[1;37mYour choice? \x1B[0m");
}

// Reads a word or number up to Enter, echoing as the game does. Nothing when the line went quiet.
std::optional<std::string> ReadLine(std::string line) {
    Send(line);
    while (true) {
        const auto byte = Receive(120'000);
        if (!byte) return std::nullopt;
        if (*byte == '\r' || *byte == '\n') return line;
        if ((*byte == 8 || *byte == 127) && !line.empty()) {
            line.pop_back();
            Send("\b \b");
        } else if (*byte >= 0x20 && *byte < 0x7F && line.size() < 30) {
            line += static_cast<char>(*byte);
            Send(std::string(1, static_cast<char>(*byte)));
        }
    }
}

void WaitForEnter(const char* what) {
    Send(At(25, 2) + "\x1B[0;37m" + what + " Press Enter (or click anywhere blank) to go back.\x1B[K");
    while (true) {
        const auto byte = Receive(120'000);
        if (!byte || *byte == '\r') return;
    }
}

void Identify() {
    Send("\x1B[0;1;37mAsking your terminal who it is...\x1B[0m\r\n");
    Send(std::string{kEsc, '\xFF'});
    // It answers ACK and "C"; anything else means it is not a terminal of ours.
    const auto first = Receive(30'000);
    const auto second = first ? Receive(5'000) : std::nullopt;
    if (first == kAck && second == 'C') {
        Send(std::string(1, static_cast<char>(kAck)));
        Pause(1'300);  // the terminal pauses a second after its greeting
    } else {
        Send("\r\nNo terminal of ours answered; the tour goes on anyway.\r\n");
        Pause(1'500);
    }
}

void Greeting() {
    Send("\x1B[0m\x1B[2J\x1B[H");
    Send("\x1B[1;33m  Z A N D E R V A L E\x1B[0;37m   demo host\r\n\r\n");
    Send("  A short scripted tour of what the terminal does: board pictures from your own\r\n");
    Send("  board file, menus you can click, and a quit the host asks for.\r\n\r\n");
    Pause(800);
}

void Attack(Tour& tour) {
    ClearPrompt();
    Send(At(20, 2) + "\x1B[1;31mAttack whom?\x1B[0;37m  Rivals on the board:  \x1B[1;37mMill Street   Ravenhold" +
         "   Quayside" + kClearBelow);
    Send(At(21, 2) + "\x1B[0;37mClick a name, or type it and Enter." + kClearBelow);
    Send(At(24, 2) + "\x1B[1;37mTarget? \x1B[0m");
    const auto target = ReadLine("");
    if (!target) return;
    tour.message = target->empty() ? "You hold your fire." : "You send the bailiffs to " + *target + ".";
}

void Lot(Tour& tour, char first) {
    const auto number = ReadLine(std::string(1, first));
    if (!number) return;
    if (*number == "12" || *number == "14" || *number == "27") {
        if (tour.money >= 140) {
            tour.money -= 140;
            ++tour.owned;
            tour.message = "You buy lot " + *number + " for 140.";
        } else {
            tour.message = "You cannot pay for lot " + *number + ".";
        }
    } else {
        tour.message = "Lot " + *number + " is not for sale.";
    }
}

// One choice at the menu: a key typed alone, or what a click sent (a word ends with Enter and
// comes in one burst, so a letter followed at once by more letters is a word, not a key).
std::string ReadChoice(uint8_t first) {
    std::string choice(1, static_cast<char>(first));
    while (const auto more = Receive(150)) {
        if (*more == '\r') break;
        choice += static_cast<char>(*more);
    }
    return choice;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(
            "usage: demohost\n"
            "A scripted tour host for RiloComm and RiloCommF, speaking over standard input and output.\n"
            "Run it behind a port: RILO_COM1=exec:demohost RiloComm 1 57600\n");
        return 0;
    }
    MakeRaw();
    Greeting();
    Identify();
    Tour tour;
    ShowPage(kPageTitle);
    Send(At(24, 2) + "\x1B[0;1;37mWelcome to the tour. \x1B[0;37mPress Enter (or click) to see the board.\x1B[K");
    while (true) {
        const auto byte = Receive(120'000);
        if (!byte || *byte == '\r') break;
    }
    while (true) {
        MainMenu(tour);
        const auto byte = Receive(300'000);
        if (!byte) break;
        if (((*byte | 0x20) >= 'a' && (*byte | 0x20) <= 'z')) {
            if (const std::string choice = ReadChoice(*byte); choice.size() > 1) {
                tour.message = "No such choice: " + choice + ".";
                continue;
            }
        }
        switch (*byte) {
        case 'B':
        case 'b':
            if (tour.money >= 275) {
                tour.money -= 275;
                ++tour.owned;
                tour.message = "You buy Harbourside Lane for 275.";
            } else {
                tour.message = "You cannot pay for Harbourside Lane.";
            }
            break;
        case 'P':
        case 'p': tour.message = "You pass. The bank yawns."; break;
        case 'A':
        case 'a': Attack(tour); break;
        case 'D':
        case 'd':
            ShowPage(kPageDeed);
            WaitForEnter("The deed of Harbourside Lane.");
            break;
        case 'M':
        case 'm':
            ShowPage(kPageMap);
            WaitForEnter("The map of Zandervale.");
            break;
        case 'T':
        case 't':
            ShowPage(kPageTitle);
            WaitForEnter("The title page.");
            break;
        case 'Q':
        case 'q':
            ClearPrompt();
            Send(At(22, 2) + "\x1B[1;33mThanks for the tour. The host asks your terminal to quit.\x1B[0m");
            Pause(1'500);
            Send(std::string{kEsc, 'Q'});
            Pause(2'000);  // let the terminal read it before the line goes
            return 0;
        case '\r': tour.message = "Choose something: a key, a click, or a lot number."; break;
        default:
            if (*byte >= '0' && *byte <= '9') {
                Lot(tour, static_cast<char>(*byte));
            } else if (*byte >= 0x20 && *byte < 0x7F) {
                tour.message = std::string("No such choice: ") + static_cast<char>(*byte) + ".";
            }
            break;
        }
    }
    return 0;
}
