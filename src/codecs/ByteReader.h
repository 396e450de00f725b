#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "CodecError.h"

namespace quvel::codecs {

// Bounds-checked sequential reader over a byte buffer that it does not own. Every read of a
// codec goes through here: a read past the end throws the error text the reader was built
// with, so a short file is always a clean error and never an out-of-bounds access.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data,
                        std::string endOfDataError = "Unexpected end of data.")
        : data_(data), error_(std::move(endOfDataError)) {}

    std::size_t Size() const { return data_.size(); }
    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    std::span<const std::uint8_t> Data() const { return data_; }

    // Moves to an absolute offset; offsets past the end throw.
    void Seek(std::size_t offset) {
        if (offset > data_.size()) Fail();
        pos_ = offset;
    }
    void Skip(std::size_t count) {
        Require(count);
        pos_ += count;
    }
    bool CanRead(std::size_t count) const { return count <= Remaining(); }

    std::uint8_t U8() {
        Require(1);
        return data_[pos_++];
    }
    std::uint16_t U16LE() {
        Require(2);
        const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint16_t U16BE() {
        Require(2);
        const std::uint16_t v = static_cast<std::uint16_t>((data_[pos_] << 8) | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    std::uint32_t U32LE() {
        Require(4);
        const std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) |
                                static_cast<std::uint32_t>(data_[pos_ + 1]) << 8 |
                                static_cast<std::uint32_t>(data_[pos_ + 2]) << 16 |
                                static_cast<std::uint32_t>(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    std::uint32_t U32BE() {
        Require(4);
        const std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) << 24 |
                                static_cast<std::uint32_t>(data_[pos_ + 1]) << 16 |
                                static_cast<std::uint32_t>(data_[pos_ + 2]) << 8 |
                                static_cast<std::uint32_t>(data_[pos_ + 3]);
        pos_ += 4;
        return v;
    }

    // A view of the next count bytes, consumed.
    std::span<const std::uint8_t> Bytes(std::size_t count) {
        Require(count);
        auto view = data_.subspan(pos_, count);
        pos_ += count;
        return view;
    }
    // Copies exactly out.size() bytes.
    void Read(std::span<std::uint8_t> out) {
        Require(out.size());
        if (!out.empty()) std::memcpy(out.data(), data_.data() + pos_, out.size());
        pos_ += out.size();
    }
    // Copies at most out.size() bytes and returns how many were there.
    std::size_t ReadSome(std::span<std::uint8_t> out) {
        const std::size_t n = out.size() < Remaining() ? out.size() : Remaining();
        if (n != 0) std::memcpy(out.data(), data_.data() + pos_, n);
        pos_ += n;
        return n;
    }

    [[noreturn]] void Fail() const { throw CodecError(error_); }

private:
    void Require(std::size_t count) const {
        if (count > Remaining()) Fail();
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace quvel::codecs
