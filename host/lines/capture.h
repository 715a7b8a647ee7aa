// The capture of a session: every byte the port takes off its line, appended to a file exactly
// as the program receives it, so that the file replays through our own renderer. It stands
// between the port and its line from the start; the capture itself starts and stops during the
// run (RILO_CAPTURE, Alt-C).
#pragma once
#include <string>

#include "pc/serial_line.h"

namespace host {

class CapturingLine final : public pc::SerialLine {
public:
    explicit CapturingLine(pc::SerialLine& line) : line_(&line), hadCarrier_(line.Dcd()) {}
    ~CapturingLine() override { Stop(); }

    // Appends from now on to `path` (made when missing), never through a link at its last
    // name; false with `error` set when it cannot.
    bool Start(const std::string& path, std::string& error);
    // Captures into a file made new for it at `path`; where that name is taken, into the first
    // free of its numbered others (capture-X-2.ans, ...). The name taken comes back in Path().
    bool StartNew(const std::string& path, std::string& error);
    void Stop();
    // The file being captured into; "" while none is.
    const std::string& Path() const { return path_; }
    // Why a capture of this run ended by itself, the last to (a write that failed: "FILE: No
    // space left on device"); "" while none has.
    const std::string& Failure() const { return failure_; }

    // The port's own line, behind the capture.
    const pc::SerialLine& Line() const { return *line_; }
    // How often the line has lost its carrier since the start: a host that hangs up at once
    // is counted too, however soon after a look at the status it goes.
    unsigned CarrierLosses() const { return carrierLosses_; }

    bool Poll() override;
    std::optional<uint8_t> TakeByte() override;
    bool ByteAvailable() const override { return line_->ByteAvailable(); }
    size_t TakeBytes(uint8_t* to, size_t most) override;
    void SendByte(uint8_t byte) override { line_->SendByte(byte); }
    bool SendReady() const override { return line_->SendReady(); }
    void SetFormat(const pc::LineFormat& format) override { line_->SetFormat(format); }
    void SetModemControl(bool dtr, bool rts) override { line_->SetModemControl(dtr, rts); }
    bool Cts() const override { return line_->Cts(); }
    bool Dsr() const override { return line_->Dsr(); }
    bool Dcd() const override { return line_->Dcd(); }
    bool Ri() const override { return line_->Ri(); }
    int Fd() const override { return line_->Fd(); }
    bool OutputPending() const override { return line_->OutputPending(); }
    uint64_t NextDueUs() const override { return line_->NextDueUs(); }
    bool TellsHangUp() const override { return line_->TellsHangUp(); }
    std::string Describe() const override { return line_->Describe(); }
    uint32_t LockedRate() const override { return line_->LockedRate(); }
    std::vector<std::string> ExitNotes() const override { return line_->ExitNotes(); }
    unsigned CallFailures() const override { return line_->CallFailures(); }
    std::string LastCallFailure() const override { return line_->LastCallFailure(); }

private:
    void Keep(const uint8_t* bytes, size_t n);
    void Flush();
    bool Open(const std::string& path, int flags, std::string& error);
    void WatchCarrier();

    pc::SerialLine* line_;  // the port's own line, which outlives the capture
    int fd_ = -1;
    std::string path_;
    std::string pending_;  // taken bytes not yet written: one write for many bytes
    std::string failure_;
    bool hadCarrier_;
    unsigned carrierLosses_ = 0;
};

// Alt-C: stops `capture` where it runs, or starts it into a new capture-YYYYMMDD-HHMMSS.ans in the
// current folder. "" when done, else what went wrong (no capture: the program's port has no line).
std::string ToggleCapture(CapturingLine* capture);
// The name a capture started at `when` (local time) takes.
std::string CaptureFileName(time_t when);

}  // namespace host
