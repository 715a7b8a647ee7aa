// A line whose far end is a script: bytes arrive at set times on the PC's clock, and what the
// port sends, the format it sets and its modem lines are kept for a test to look at.
#pragma once
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/serial_line.h"

namespace rilo_test {

class ScriptedLine final : public pc::SerialLine {
public:
    // Bytes that are on the line from `atUs` on (now, by default).
    void Push(std::string_view bytes, uint64_t atUs = 0) {
        for (char c : bytes) incoming_.push_back({atUs, static_cast<uint8_t>(c)});
    }
    void Push(std::initializer_list<uint8_t> bytes, uint64_t atUs = 0) {
        for (uint8_t b : bytes) incoming_.push_back({atUs, b});
    }
    size_t Pending() const { return incoming_.size(); }

    bool Poll() override { return false; }
    std::optional<uint8_t> TakeByte() override {
        if (!ByteAvailable()) return std::nullopt;
        const uint8_t b = incoming_.front().second;
        incoming_.pop_front();
        ++taken_;
        return b;
    }
    bool ByteAvailable() const override { return !incoming_.empty() && incoming_.front().first <= pc::clock::NowUs(); }
    void SendByte(uint8_t byte) override { sent_.push_back(static_cast<char>(byte)); }

    void SetFormat(const pc::LineFormat& f) override { formats_.push_back(f); }
    void SetModemControl(bool dtr, bool rts) override {
        dtr_ = dtr;
        rts_ = rts;
        ++modemControlCalls_;
    }
    bool Cts() const override { return cts_; }
    bool Dsr() const override { return dsr_; }
    bool Dcd() const override { return dcd_; }
    bool Ri() const override { return ri_; }
    uint64_t NextDueUs() const override { return incoming_.empty() ? UINT64_MAX : incoming_.front().first; }
    std::string Describe() const override { return "script"; }

    // The far end's side of the modem lines.
    void SetCts(bool v) { cts_ = v; }
    void SetDsr(bool v) { dsr_ = v; }
    void SetDcd(bool v) { dcd_ = v; }
    void SetRi(bool v) { ri_ = v; }

    const std::string& Sent() const { return sent_; }
    void ClearSent() { sent_.clear(); }
    size_t Taken() const { return taken_; }
    const std::vector<pc::LineFormat>& Formats() const { return formats_; }
    bool Dtr() const { return dtr_; }
    bool Rts() const { return rts_; }
    int ModemControlCalls() const { return modemControlCalls_; }

private:
    std::deque<std::pair<uint64_t, uint8_t>> incoming_;
    std::string sent_;
    size_t taken_ = 0;
    std::vector<pc::LineFormat> formats_;
    bool cts_ = true, dsr_ = true, dcd_ = true, ri_ = false;
    bool dtr_ = false, rts_ = false;
    int modemControlCalls_ = 0;
};

}  // namespace rilo_test
