// A telnet connection in binary mode both ways: telnet:HOST:PORT. The codec is apart from the
// socket so that the receive path can be driven (and fuzzed) on its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/lines/fd_line.h"

struct telnet_t;
union telnet_event_t;

namespace host {

// Speaks telnet as BBS servers expect of a caller: BINARY both ways, no go-ahead, the server's
// echo (never a local one), the window size of the PC's screen and a terminal type. Everything
// else is refused.
class TelnetCodec {
public:
    using Sink = std::function<void(const uint8_t* data, size_t length)>;
    // `toPort` gets the data bytes received; `toNet` gets what must go on the wire;
    // `terminalType` is the name told when the server asks (printable ASCII, at most 40 characters).
    TelnetCodec(Sink toPort, Sink toNet, std::string terminalType);
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    void Start();  // offers and asks for BINARY and SUPPRESS-GO-AHEAD
    void Receive(const uint8_t* data, size_t length);
    void Send(uint8_t byte);

    bool BinaryReceive() const { return binaryIn_; }  // the far end WILL BINARY
    bool BinarySend() const { return binaryOut_; }  // we WILL BINARY, the far end said DO

    // Longer subnegotiations are dropped whole before libtelnet, whose buffer stops at 16 KiB
    // and then reads the rest as data.
    static constexpr size_t kLongestSubnegotiation = 4096;

private:
    // Where the stream stands between commands, tracked ahead of libtelnet: to find each IAC DO
    // NAWS, which libtelnet passes over in silence once the option is on, and to keep an
    // overlong subnegotiation from it.
    enum class Frame : uint8_t { Data, Iac, Verb, Do, SbOption, Sb, SbIac };
    enum class Step : uint8_t {
        Pass,  // the byte goes to libtelnet
        Drop,  // the byte belongs to an overlong subnegotiation
        DoNaws,  // the byte ends an IAC DO NAWS
        EndDropped,  // the byte ends an overlong subnegotiation (its SE, or a command cutting it short)
    };

    static void OnEvent(telnet_t* t, telnet_event_t* ev, void* self);
    void Data(const uint8_t* data, size_t length);
    Step Track(uint8_t byte);
    void Feed(const uint8_t* data, size_t length);
    void EndDroppedSubnegotiation();
    void SendWindowSize();

    Sink toPort_, toNet_;
    std::string terminalType_;
    telnet_t* telnet_ = nullptr;
    bool binaryIn_ = false, binaryOut_ = false;
    bool nawsOn_ = false, ttypeOn_ = false;
    unsigned windowSizesSent_ = 0;
    bool afterCr_ = false;
    Frame frame_ = Frame::Data;
    size_t subnegotiationLength_ = 0;
    bool dropping_ = false;  // inside an overlong subnegotiation
    bool quietSubnegotiation_ = false;  // libtelnet is ending the cut-off one: it is not acted upon
};

class TelnetLine final : public FdLine {
public:
    TelnetLine(int fd, std::string name, std::string terminalType);

private:
    void OnRead(const uint8_t* data, size_t length) override { codec_.Receive(data, length); }
    void OnSend(uint8_t byte) override { codec_.Send(byte); }

    TelnetCodec codec_;
};

std::unique_ptr<pc::SerialLine> OpenTelnetLine(const std::string& hostPort, const std::string& terminalType,
                                               std::string& error);

}  // namespace host
