/*
 * Moves bytes from standard input into decoded events, and queued keys into the BIOS keyboard
 * buffer. Neither step waits: poll has a zero timeout, and keys that find no room stay queued in
 * order.
 */
#include "host/view/key_queue.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/view/quit_watch.h"
#include "pc/keyboard.h"
#include "pc/program.h"

namespace host {

void KeyQueue::Add(const BiosKey& key) {
    if (key == kAltXKey) {
        NoteQuitTyped();
        keys_.push_front(key);
    } else {
        keys_.push_back(key);
    }
}

bool KeyQueue::Feed(const std::function<int()>& room, const std::function<void(const BiosKey&)>& push) {
    bool fed = false;
    // Room is asked once, then counted down: with room for 3 and 5 keys waiting, 3 go and 2 stay.
    for (int free = keys_.empty() ? 0 : room(); free > 0 && !keys_.empty(); --free) {
        push(keys_.front());
        keys_.pop_front();
        fed = true;
    }
    return fed;
}

void ReadUserTerminal(TerminalInput& input, std::vector<InputEvent>& events, uint64_t nowUs) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    uint8_t buffer[512];
    while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            // The user's terminal is gone: a hang-up, even where SIGHUP is ignored (nohup).
            pc::RaiseBreak();
            break;
        }
        if (n < 0) break;
        // Must come before Feed: an ESC whose wait has run out becomes the Esc key here, instead
        // of joining a newly read letter as an Alt key.
        input.Expire(nowUs, events);
        input.Feed({buffer, static_cast<size_t>(n)}, nowUs, events);
        if (static_cast<size_t>(n) < sizeof buffer) break;
    }
}

bool FeedBiosKeyboard(KeyQueue& keys) {
    return keys.Feed(pc::keyboard::Room,
                     [](const BiosKey& key) { pc::keyboard::PushKey(key.character, key.scanCode); });
}

}  // namespace host
