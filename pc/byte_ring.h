// A fixed-size byte FIFO: no allocation after construction, for the paths every byte takes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {

template <size_t N>
class ByteRing {
public:
    bool Empty() const { return count_ == 0; }
    bool Full() const { return count_ == N; }
    size_t Size() const { return count_; }
    size_t Room() const { return N - count_; }
    static constexpr size_t Capacity() { return N; }

    bool Push(uint8_t b) {
        if (count_ == N) return false;
        data_[(head_ + count_) % N] = b;
        ++count_;
        return true;
    }
    // As many of `n` bytes as there is room for, in order; the count pushed.
    size_t PushBytes(const uint8_t* bytes, size_t n) {
        size_t pushed = 0;
        while (pushed < n && count_ < N) {
            size_t length = 0;
            uint8_t* span = FreeSpan(length);
            length = length < n - pushed ? length : n - pushed;
            std::memcpy(span, bytes + pushed, length);
            Commit(length);
            pushed += length;
        }
        return pushed;
    }
    uint8_t Front() const { return data_[head_]; }
    uint8_t Pop() {
        const uint8_t b = data_[head_];
        head_ = (head_ + 1) % N;
        --count_;
        return b;
    }
    void Clear() { head_ = count_ = 0; }

    // The longest run of held bytes that lies in one piece, for a write(2).
    const uint8_t* Contiguous(size_t& length) const {
        length = count_ < N - head_ ? count_ : N - head_;
        return data_.data() + head_;
    }
    void Drop(size_t n) {
        head_ = (head_ + n) % N;
        count_ -= n;
    }
    // Free space that lies in one piece after the held bytes, for a read(2).
    uint8_t* FreeSpan(size_t& length) {
        const size_t tail = (head_ + count_) % N;
        length = count_ == N ? 0 : (tail >= head_ ? N - tail : head_ - tail);
        return data_.data() + tail;
    }
    void Commit(size_t n) { count_ += n; }

private:
    std::array<uint8_t, N> data_{};
    size_t head_ = 0, count_ = 0;
};

}  // namespace pc
