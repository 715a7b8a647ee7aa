/*
 * Carries a byte line over a telnet connection, with libtelnet doing the protocol. Network bytes
 * enter at Receive and come back from the library as events; OnEvent hands the data to Data, which
 * strips the NVT padding and passes it to the port. Bytes from the port enter at Send and return
 * as send events for the socket. The negotiation sets one binary flag for each direction, which
 * decides how CR is treated there.
 */
#include "host/line_telnet.h"

#include <libtelnet.h>

#include "host/line_tcp.h"

namespace host {
namespace {
// What we agree to: binary both ways, and no go-ahead. Everything else is refused.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
}  // namespace

TelnetCodec::TelnetCodec(Sink toPort, Sink toNet) : toPort_(std::move(toPort)), toNet_(std::move(toNet)) {
    // libtelnet keeps this pointer and gives it back to OnEvent, so the codec must stay at one
    // address for its whole life.
    telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
}

TelnetCodec::~TelnetCodec() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetCodec::Start() {
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
}

void TelnetCodec::Receive(const uint8_t* data, size_t length) {
    telnet_recv(telnet_, reinterpret_cast<const char*>(data), length);
}

void TelnetCodec::Send(uint8_t byte) {
    // libtelnet doubles IAC. Until binary is agreed, a bare CR goes as CR NUL, as NVT wants.
    if (byte == '\r' && !binaryOut_) {
        static const char kCrNul[2] = {'\r', '\0'};
        telnet_send(telnet_, kCrNul, 2);
        return;
    }
    const char c = static_cast<char>(byte);
    telnet_send(telnet_, &c, 1);
}

void TelnetCodec::Data(const uint8_t* data, size_t length) {
    if (binaryIn_) {
        // A CR remembered from NVT mode must not outlive it, or a real NUL after a later return to
        // NVT would be dropped.
        afterCr_ = false;
        toPort_(data, length);
        return;
    }
    // NVT: CR NUL stands for a bare CR; the NUL is not data.
    size_t start = 0;
    // For 41 0D 00 42 the NUL at index 2 sends out 41 0D and moves start to 3; the tail 42 follows
    // after the loop. afterCr_ is a member because CR may end one read and its NUL begin the next.
    for (size_t i = 0; i < length; ++i) {
        if (afterCr_ && data[i] == 0) {
            if (i > start) toPort_(data + start, i - start);
            start = i + 1;
        }
        afterCr_ = data[i] == '\r';
    }
    if (length > start) toPort_(data + start, length - start);
}

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* ev, void* selfPtr) {
    auto* self = static_cast<TelnetCodec*>(selfPtr);
    switch (ev->type) {
    case TELNET_EV_DATA:
        self->Data(reinterpret_cast<const uint8_t*>(ev->data.buffer), ev->data.size);
        break;
    case TELNET_EV_SEND:
        self->toNet_(reinterpret_cast<const uint8_t*>(ev->data.buffer), ev->data.size);
        break;
    // WILL and WONT speak of what the far end sends, DO and DONT of what we send, so each pair
    // moves its own flag.
    case TELNET_EV_WILL:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryIn_ = true;
        break;
    case TELNET_EV_WONT:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryIn_ = false;
        break;
    case TELNET_EV_DO:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryOut_ = true;
        break;
    case TELNET_EV_DONT:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryOut_ = false;
        break;
    default:
        break;  // go-aheads, sub-negotiations of refused options, warnings: nothing to do
    }
}

TelnetLine::TelnetLine(int fd, std::string name)
    : FdLine(fd, std::move(name)),
      codec_([this](const uint8_t* d, size_t n) { Deliver(d, n); }, [this](const uint8_t* d, size_t n) { Queue(d, n); }) {
    // The offers come back through toNet_ into Queue, so this can run only once codec_ and the
    // base are built.
    codec_.Start();
    FlushOut();
}

std::unique_ptr<pc::SerialLine> OpenTelnetLine(const std::string& hostPort, std::string& error) {
    const int fd = ConnectTcp(hostPort, error);
    if (fd < 0) return nullptr;
    return std::make_unique<TelnetLine>(fd, "telnet:" + hostPort);
}

}  // namespace host
