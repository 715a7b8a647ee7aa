// What the views over the user's own terminal share: its keys and mouse reports read raw from
// standard input and decoded, when the idle wait saw them or at a busy PC's interval.
#pragma once
#include <cstdint>
#include <vector>

#include "host/os/wait.h"
#include "host/view/input_decoder.h"
#include "host/view/key_queue.h"
#include "host/view/view.h"

namespace host {

class TerminalView : public View {
public:
    bool InputDue(uint64_t nowUs) override { return reads_.Due(nowUs); }
    void ReadInput(uint64_t nowUs, std::vector<InputEvent>& events) override {
        ReadUserTerminal(input_, events, nowUs);
    }
    uint64_t InputExpiresUs() const override { return input_.NextDueUs(); }
    void ExpireInput(uint64_t nowUs, std::vector<InputEvent>& events) override { input_.Expire(nowUs, events); }

protected:
    // Standard input is read at least every `busyReadIntervalUs` while the PC is too busy to wait.
    explicit TerminalView(uint64_t busyReadIntervalUs) : reads_(busyReadIntervalUs) {}
    // A sequence cut off when the terminal changed hands is forgotten.
    void ForgetInput() { input_ = TerminalInput(); }

private:
    TerminalInput input_;
    TerminalReads reads_;
};

}  // namespace host
