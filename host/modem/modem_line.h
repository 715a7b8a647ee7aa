// A Hayes modem of ours behind a COM port: RILO_COMn=modem[:OPTIONS]. In command mode it reads
// AT commands from what the port sends and answers in result codes; ATD dials a board over
// telnet (or raw TCP) through the lines of line_telnet and line_tcp; listen=PORT answers callers.
// Its DCD, CTS, DSR and RI come from its own state; DTR and RTS from the port drive it. Its
// timers (guard time, carrier wait, rings) run on the PC's clock, so tests can drive them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/modem/at_commands.h"
#include "host/modem/dial.h"
#include "host/modem/phonebook.h"
#include "pc/serial_line.h"

namespace host {

class ModemLine final : public pc::SerialLine {
public:
    // `listenFd` is a listening socket for answer mode (-1 for none), named `listenName`.
    ModemLine(Phonebook phonebook, int listenFd, std::string listenName, std::string terminalType);
    ~ModemLine() override;

    bool Poll() override;
    std::optional<uint8_t> TakeByte() override;
    size_t TakeBytes(uint8_t* to, size_t most) override;
    bool ByteAvailable() const override;
    void SendByte(uint8_t byte) override;
    bool SendReady() const override;
    void SetFormat(const pc::LineFormat& format) override { bitsPerSecond_ = format.bitsPerSecond; }
    void SetModemControl(bool dtr, bool rts) override;
    bool Cts() const override { return rts_; }  // the modem is always ready for what the port sends
    bool Dsr() const override { return true; }
    bool Dcd() const override;
    bool Ri() const override;
    int Fd() const override;
    bool OutputPending() const override;
    uint64_t NextDueUs() const override;
    bool TellsHangUp() const override { return true; }
    std::string Describe() const override;

    // Why the last call failed ("NO CARRIER: telnet:HOST:PORT: Connection refused"); empty when none did.
    const std::string& Failure() const { return failure_; }
    // How many calls or commands have failed so far: each one is told as it happens.
    unsigned Failures() const { return failures_; }
    unsigned CallFailures() const override { return failures_; }
    std::string LastCallFailure() const override { return failure_; }
    // What is told after the run: each phonebook line that could not be read, then the last failure.
    std::vector<std::string> ExitNotes() const override;
    int ListenPort() const { return listenPort_; }

private:
    enum class State : uint8_t {
        Command,  // no call: AT commands
        Dialling,  // ATD under way; a key typed gives up
        Online,  // bytes pass both ways
        Held,  // command mode after the escape, the call kept for ATO
    };

    void Say(modem::Result result);
    void RunCommands(const std::string& commands);
    void Dial(const std::string& number);
    bool PollDial(uint64_t nowUs);
    bool PollCall(uint64_t nowUs);
    bool PollCallers(uint64_t nowUs);
    void Ring(uint64_t nowUs);
    void Answer();
    void GoOnline(std::unique_ptr<pc::SerialLine> call, std::string name);
    // Ends the call, the dial or a waiting caller, as ATH does.
    void HangUp();
    // Says `result` and keeps why: `what` failed (a target, a command) and the reason.
    void Fail(modem::Result result, const std::string& what, std::string reason);
    void TrackEscape(uint8_t byte, uint64_t nowUs);
    uint64_t GuardUs() const;

    modem::Settings settings_ = modem::FactorySettings();
    modem::CommandReader reader_;
    Phonebook phonebook_;
    std::string terminalType_;
    State state_ = State::Command;
    std::string toPort_;  // the modem's own words (echo, results), ahead of the call's bytes
    size_t toPortTaken_ = 0;

    std::unique_ptr<pc::SerialLine> call_;
    std::string callName_;
    std::unique_ptr<modem::Dialler> dialler_;
    modem::DialTarget dialling_;
    std::optional<pc::AnsiMode> ansiBeforeCall_;  // the renderer to go back to when a board's own call ends
    uint64_t dialDeadlineUs_ = 0, nextDialCheckUs_ = 0;

    int listenFd_ = -1, listenPort_ = 0;
    std::string listenName_;
    int caller_ = -1;  // a caller waiting to be answered
    std::string callerName_;
    uint64_t nextAcceptUs_ = 0, nextRingUs_ = 0, ringingUntilUs_ = 0;

    // The escape: S12 of quiet, three S2 characters each within S12 of the last, S12 of quiet.
    int escapeCount_ = 0;
    uint64_t lastPortByteUs_ = 0, escapeDueUs_ = 0;

    uint32_t bitsPerSecond_ = 9600;
    bool dtr_ = false, rts_ = false;
    std::string failure_, failureReason_;
    unsigned failures_ = 0;
};

// Opens the modem from what follows "modem:" in the setting: a phonebook's path, listen=PORT
// or listen=ADDR:PORT (on 127.0.0.1 unless ADDR says otherwise), separated by commas.
std::unique_ptr<pc::SerialLine> OpenModemLine(const std::string& options, const std::string& terminalType,
                                              std::string& error);

}  // namespace host
