// A telnet connection in binary mode both ways: telnet:HOST:PORT. The codec is apart from the
// socket so that the receive path can be driven (and fuzzed) on its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/line_fd.h"

struct telnet_t;
union telnet_event_t;

namespace host {

class TelnetCodec {
public:
    using Sink = std::function<void(const uint8_t* data, size_t length)>;
    // `toPort` gets the data bytes received; `toNet` gets what must go on the wire.
    TelnetCodec(Sink toPort, Sink toNet);
    ~TelnetCodec();
    TelnetCodec(const TelnetCodec&) = delete;
    TelnetCodec& operator=(const TelnetCodec&) = delete;

    void Start();  // offers and asks for BINARY and SUPPRESS-GO-AHEAD
    void Receive(const uint8_t* data, size_t length);
    void Send(uint8_t byte);

    bool BinaryReceive() const { return binaryIn_; }  // the far end WILL BINARY
    bool BinarySend() const { return binaryOut_; }    // we WILL BINARY, the far end said DO

private:
    static void OnEvent(telnet_t* t, telnet_event_t* ev, void* self);
    void Data(const uint8_t* data, size_t length);

    Sink toPort_, toNet_;
    telnet_t* telnet_ = nullptr;
    bool binaryIn_ = false, binaryOut_ = false;
    bool afterCr_ = false;
};

class TelnetLine final : public FdLine {
public:
    TelnetLine(int fd, std::string name);

private:
    void OnRead(const uint8_t* data, size_t length) override { codec_.Receive(data, length); }
    void OnSend(uint8_t byte) override { codec_.Send(byte); }

    TelnetCodec codec_;
};

std::unique_ptr<pc::SerialLine> OpenTelnetLine(const std::string& hostPort, std::string& error);

}  // namespace host
