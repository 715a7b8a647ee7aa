#include "host/lines/telnet.h"

#include <sys/socket.h>

#include <libtelnet.h>

#include <cstring>

#include "host/lines/tcp.h"
#include "pc/video.h"

namespace host {
namespace {
// What we agree to: binary both ways, no go-ahead, the server's echo (we never echo), and the
// window size and terminal type the server asks for. Everything else is refused.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};
}  // namespace

TelnetCodec::TelnetCodec(Sink toPort, Sink toNet, std::string terminalType)
    : toPort_(std::move(toPort)), toNet_(std::move(toNet)), terminalType_(std::move(terminalType)) {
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

TelnetCodec::Step TelnetCodec::Track(uint8_t byte) {
    switch (frame_) {
    case Frame::Data:
        if (byte == TELNET_IAC) frame_ = Frame::Iac;
        return Step::Pass;
    case Frame::Iac:
        frame_ = byte == TELNET_DO                                                     ? Frame::Do
                 : byte == TELNET_SB                                                   ? Frame::SbOption
                 : (byte == TELNET_WILL || byte == TELNET_WONT || byte == TELNET_DONT) ? Frame::Verb
                                                                                       : Frame::Data;
        return Step::Pass;
    case Frame::Verb: frame_ = Frame::Data; return Step::Pass;
    case Frame::Do: frame_ = Frame::Data; return byte == TELNET_TELOPT_NAWS ? Step::DoNaws : Step::Pass;
    case Frame::SbOption:
        frame_ = Frame::Sb;
        subnegotiationLength_ = 0;
        return Step::Pass;
    case Frame::Sb:
        if (byte == TELNET_IAC) {
            frame_ = Frame::SbIac;
            return dropping_ ? Step::Drop : Step::Pass;
        }
        if (!dropping_ && ++subnegotiationLength_ > kLongestSubnegotiation) dropping_ = true;
        return dropping_ ? Step::Drop : Step::Pass;
    case Frame::SbIac:
        if (byte == TELNET_IAC) {  // a doubled IAC inside the subnegotiation
            frame_ = Frame::Sb;
            if (!dropping_ && ++subnegotiationLength_ > kLongestSubnegotiation) dropping_ = true;
            return dropping_ ? Step::Drop : Step::Pass;
        }
        if (byte == TELNET_SE) {
            frame_ = Frame::Data;
            return dropping_ ? Step::EndDropped : Step::Pass;
        }
        // Any other command cuts the subnegotiation short, as libtelnet takes it.
        frame_ = Frame::Iac;
        if (dropping_) {
            Track(byte);
            return Step::EndDropped;
        }
        return Track(byte);
    }
    return Step::Pass;
}

void TelnetCodec::Feed(const uint8_t* data, size_t length) {
    if (length > 0) telnet_recv(telnet_, reinterpret_cast<const char*>(data), length);
}

// libtelnet holds the start of the overlong subnegotiation: it is ended for it, unheeded.
void TelnetCodec::EndDroppedSubnegotiation() {
    static const uint8_t kEnd[2] = {TELNET_IAC, TELNET_SE};
    dropping_ = false;
    quietSubnegotiation_ = true;
    Feed(kEnd, sizeof kEnd);
    quietSubnegotiation_ = false;
}

void TelnetCodec::Receive(const uint8_t* data, size_t length) {
    size_t start = 0, i = 0;  // bytes from `start` up to `i` are still to go to libtelnet
    while (i < length) {
        if (frame_ == Frame::Data) {  // plain data runs up to the next IAC
            const void* iac = std::memchr(data + i, TELNET_IAC, length - i);
            if (!iac) break;
            i = static_cast<size_t>(static_cast<const uint8_t*>(iac) - data);
        }
        switch (Track(data[i])) {
        case Step::Pass: ++i; break;
        case Step::Drop:
            Feed(data + start, i - start);
            start = ++i;
            break;
        case Step::EndDropped:
            Feed(data + start, i - start);
            EndDroppedSubnegotiation();
            if (data[i] != TELNET_SE) {
                // The command that cut it short goes on, after the IAC that was dropped with it.
                static const uint8_t kIac = TELNET_IAC;
                Feed(&kIac, 1);
                start = i++;
            } else {
                start = ++i;
            }
            break;
        case Step::DoNaws: {
            ++i;
            const unsigned sentBefore = windowSizesSent_;
            Feed(data + start, i - start);
            start = i;
            // Asked again while the option is on: libtelnet rightly sends no WILL, but the size is due.
            if (nawsOn_ && windowSizesSent_ == sentBefore) SendWindowSize();
            break;
        }
        }
    }
    Feed(data + start, length - start);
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

void TelnetCodec::SendWindowSize() {
    // Width and height as 16-bit numbers, high byte first; telnet_subnegotiation doubles an IAC among them.
    constexpr int kColumns = pc::video::kColumns, kRows = pc::video::kRows;
    const char size[4] = {static_cast<char>(kColumns >> 8), static_cast<char>(kColumns & 0xFF),
                          static_cast<char>(kRows >> 8), static_cast<char>(kRows & 0xFF)};
    telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, size, sizeof size);
    ++windowSizesSent_;
}

void TelnetCodec::Data(const uint8_t* data, size_t length) {
    if (binaryIn_) {
        afterCr_ = false;
        toPort_(data, length);
        return;
    }
    // NVT: CR NUL stands for a bare CR; the NUL is not data.
    size_t start = 0;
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
    case TELNET_EV_DATA: self->Data(reinterpret_cast<const uint8_t*>(ev->data.buffer), ev->data.size); break;
    case TELNET_EV_SEND: self->toNet_(reinterpret_cast<const uint8_t*>(ev->data.buffer), ev->data.size); break;
    case TELNET_EV_WILL:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryIn_ = true;
        break;
    case TELNET_EV_WONT:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryIn_ = false;
        break;
    case TELNET_EV_DO:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryOut_ = true;
        if (ev->neg.telopt == TELNET_TELOPT_TTYPE) self->ttypeOn_ = true;
        if (ev->neg.telopt == TELNET_TELOPT_NAWS) {
            self->nawsOn_ = true;
            self->SendWindowSize();
        }
        break;
    case TELNET_EV_DONT:
        if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binaryOut_ = false;
        if (ev->neg.telopt == TELNET_TELOPT_TTYPE) self->ttypeOn_ = false;
        if (ev->neg.telopt == TELNET_TELOPT_NAWS) self->nawsOn_ = false;
        break;
    case TELNET_EV_TTYPE:
        if (ev->ttype.cmd == TELNET_TTYPE_SEND && self->ttypeOn_ && !self->quietSubnegotiation_)
            telnet_ttype_is(self->telnet_, self->terminalType_.c_str());
        break;
    default: break;  // go-aheads, sub-negotiations of refused options: nothing to do
    }
}

TelnetLine::TelnetLine(int fd, std::string name, std::string terminalType)
    : FdLine(fd, std::move(name)),
      codec_([this](const uint8_t* d, size_t n) { Deliver(d, n); }, [this](const uint8_t* d, size_t n) { Queue(d, n); },
             std::move(terminalType)) {
    // A server's IAC DM comes as urgent data (telnetd at an interrupt): taken in line, as telnet clients do.
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
    codec_.Start();
    FlushOut();
}

std::unique_ptr<pc::SerialLine> OpenTelnetLine(const std::string& hostPort, const std::string& terminalType,
                                               std::string& error) {
    const int fd = ConnectTcp(hostPort, error);
    if (fd < 0) return nullptr;
    return std::make_unique<TelnetLine>(fd, "telnet:" + hostPort, terminalType);
}

}  // namespace host
