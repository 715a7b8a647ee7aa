// The PC's sense of time. Real time normally; in tests a virtual clock that moves only when the
// PC waits, so that a 30-second time-out costs nothing and every run is the same.
#pragma once
#include <cstdint>

namespace pc::clock {

uint64_t NowUs();
// The next NowUs reads the host's clock (after a wait, when time has surely moved on).
void Refresh();
void UseVirtual(bool on);  // also resets virtual time to 0
bool IsVirtual();
void AdvanceTo(uint64_t us);  // virtual clock only; never moves backwards
void AdvanceBy(uint64_t us);

}  // namespace pc::clock
