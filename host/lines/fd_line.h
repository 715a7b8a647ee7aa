// A line over a non-blocking descriptor: bytes are moved in Poll() through fixed buffers, so a
// slow or stalled far end never blocks the PC and no byte allocates.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/lines/read_ahead.h"
#include "pc/byte_ring.h"
#include "pc/serial_line.h"

namespace host {

class FdLine : public pc::SerialLine {
public:
    ~FdLine() override;

    bool Poll() override;
    std::optional<uint8_t> TakeByte() override;
    size_t TakeBytes(uint8_t* to, size_t most) override;
    // What the far end sent is held while RTS is down, as a modem with hardware flow control holds it.
    bool ByteAvailable() const override { return rts_ && !received_.Empty(); }
    void SendByte(uint8_t byte) override;
    // Room is kept for what the line says on its own (a protocol's replies) and for an escaped byte.
    bool SendReady() const override { return fd_ < 0 || outgoing_.Room() >= kSendReserve; }
    // A network line hangs up when DTR drops, as a modem does.
    void SetModemControl(bool dtr, bool rts) override;
    bool Dcd() const override { return fd_ >= 0; }
    int Fd() const override { return fd_ < 0 ? -1 : readFd_; }
    bool OutputPending() const override { return fd_ >= 0 && !outgoing_.Empty(); }
    std::string Describe() const override { return name_; }

protected:
    static constexpr size_t kSendReserve = 4 * 1024;

    FdLine(int fd, std::string name);
    // The descriptor is read on a thread of its own (a pty, whose reads are dear); the idle wait
    // then watches that thread's pipe for input. Without a thread, it is read here.
    void ReadOnThread();
    // Bytes read from the descriptor; a protocol line decodes them first.
    virtual void OnRead(const uint8_t* data, size_t length) { Deliver(data, length); }
    // A byte from the port; a protocol line encodes it first.
    virtual void OnSend(uint8_t byte) { Queue(&byte, 1); }
    virtual void OnHangup() {}
    // The descriptor is about to be closed by a hang-up: last chance to put the device back.
    virtual void BeforeClose() {}

    void Deliver(const uint8_t* data, size_t length);  // towards the port
    void Queue(const uint8_t* data, size_t length);  // towards the descriptor, as they are
    void Hangup();
    bool FlushOut();
    // Reads what the descriptor holds, as far as there is room; marks the end when it comes.
    bool ReadAvailable();
    // Counts bytes taken from the read-ahead, and deepens it for a PC that keeps up with a flood.
    void NoteReadAhead(size_t bytes);

    int fd_;
    int readFd_;  // where received bytes are read: fd_, or the read-ahead thread's pipe
    std::unique_ptr<ReadAhead> readAhead_;
    std::string name_;
    bool isSocket_ = false;
    bool ended_ = false;
    bool dtr_ = true;
    bool rts_ = true;
    unsigned touchesSinceRead_ = ~0u >> 1;  // the first touch reads
    uint64_t idleWaitsAtTouch_ = 0;  // the PC's idle waits at the last touch
    size_t readSinceMark_ = 0;  // bytes read from the read-ahead since markUs_
    uint64_t markUs_ = 0;
    pc::ByteRing<64 * 1024> received_;
    pc::ByteRing<64 * 1024> outgoing_;
};

// Makes a descriptor non-blocking and close-on-exec; false (errno set) when it cannot.
bool MakeNonBlocking(int fd);

}  // namespace host
