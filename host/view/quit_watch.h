// Alt-X leaves whatever the host does. The program takes it at its own point in its main loop;
// one that has not within kQuitGraceUs of the key (it waits on the host, or in a timed step) is
// ended here as its loop would have ended it: the screen reset, the line closed, status 0.
#pragma once
#include <cstdint>

namespace host {

constexpr uint64_t kQuitGraceUs = 500'000;

// Watches for the rest of the run (the PC's power-on ends the watch).
void ArmQuitWatch();
// The player typed Alt-X now.
void NoteQuitTyped();

}  // namespace host
