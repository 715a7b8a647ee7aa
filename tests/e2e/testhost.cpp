// The end-to-end tests' own host, run behind a port with exec:. It plays a script and keeps
// every byte the terminal sent in a log file, so a test can see what a key or a click sent.
//
//   testhost SCRIPT LOG
//
// Script lines (C escapes allowed in TEXT: \e \r \n \t \\ \xHH):
//   send TEXT      send the bytes
//   expect TEXT    wait until the terminal has sent TEXT (since the last expect); 20 s at most
//   sleep MS       pause
//   hold           wait until the terminal hangs up
// A line starting with # is a comment. A failed expect writes "EXPECT FAILED" to the log.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

FILE* logFile = nullptr;
std::string received;  // what arrived since the last expect was met

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        switch (c) {
        case 'e': out += '\x1B'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x':
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
            break;
        default: out += c; break;
        }
    }
    return out;
}

void Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::exit(0);
        done += static_cast<size_t>(n);
    }
}

// Takes what the terminal sent within `timeoutMs`; false once it hung up.
bool Receive(int timeoutMs) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return true;
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return false;
    received.append(buffer, static_cast<size_t>(n));
    std::fwrite(buffer, 1, static_cast<size_t>(n), logFile);
    std::fflush(logFile);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: testhost SCRIPT LOG\n");
        return 2;
    }
    std::ifstream script(argv[1]);
    logFile = std::fopen(argv[2], "ab");
    if (!script || !logFile) {
        std::fprintf(stderr, "testhost: cannot open %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    termios modes;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &modes) == 0) {
        cfmakeraw(&modes);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    std::string line;
    while (std::getline(script, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t blank = line.find(' ');
        const std::string verb = line.substr(0, blank);
        const std::string text = blank == std::string::npos ? "" : Unescape(line.substr(blank + 1));
        if (verb == "send") {
            Send(text);
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(text)));
        } else if (verb == "expect") {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (received.find(text) == std::string::npos) {
                if (std::chrono::steady_clock::now() > until || !Receive(100)) {
                    std::fputs("\nEXPECT FAILED\n", logFile);
                    std::fflush(logFile);
                    return 1;
                }
            }
            received.erase(0, received.find(text) + text.size());
        } else if (verb == "hold") {
            while (Receive(1000)) {}
            return 0;
        }
    }
    return 0;
}
