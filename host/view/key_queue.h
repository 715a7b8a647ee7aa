// Keys on their way from the user's terminal to the BIOS keyboard buffer. The buffer holds 15;
// a paste or a fast typist gives more at once, so the rest wait here until the program has
// taken some, and nothing typed is lost.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "host/view/input_decoder.h"
#include "pc/keyboard.h"

namespace host {

class KeyQueue {
public:
    // Alt-X goes ahead of the keys still waiting, so leaving never waits behind a paste.
    void Add(const BiosKey& key);
    // Hands keys to `push` while `room` says the buffer takes more; true when any went.
    bool Feed(const std::function<int()>& room, const std::function<void(const BiosKey&)>& push);
    bool Empty() const { return keys_.empty(); }
    size_t Size() const { return keys_.size(); }
    void Clear() { keys_.clear(); }

private:
    std::deque<BiosKey> keys_;
};

// Reads what the user's terminal (standard input) holds, without waiting, into `events`.
void ReadUserTerminal(TerminalInput& input, std::vector<InputEvent>& events, uint64_t nowUs);
// Hands waiting keys to the BIOS keyboard buffer while it has room; true when any went.
bool FeedBiosKeyboard(KeyQueue& keys);

// The BIOS keys of the two the terminal keeps for itself.
constexpr BiosKey kAltXKey{0x00, pc::keyboard::scan::kAltX};
constexpr BiosKey kAltJKey{0x00, pc::keyboard::scan::kAltJ};
// The presenter's own: the capture and the help. Alt keys send nothing by the programs' rules.
constexpr BiosKey kAltCKey{0x00, pc::keyboard::scan::kAltC};
constexpr BiosKey kAltHKey{0x00, pc::keyboard::scan::kAltH};

}  // namespace host
