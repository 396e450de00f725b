#include "LzwDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace quvel::codecs {

namespace {

// Copies a string of up to 16 bytes from earlier output as two fixed 8-byte moves, which beats a
// library call for the short strings that dominate. It may write up to 16 bytes: the bytes past
// the string are overwritten by the next strings, or cleared when decoding stops. The source
// ends at or before the destination, so the string's own bytes are never overwritten before
// they are read.
inline void CopyShort(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, src, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(&b, src + 8, 8);
    std::memcpy(dst + 8, &b, 8);
}

constexpr std::size_t kShortCopy = 16;

// Ends decoding: short copies may have left bytes past the output's end point; they must not
// stay.
LzwResult Finish(std::uint8_t* dst, std::size_t pos, std::size_t capacity, LzwStop stop,
                 bool bitsLeftOver = false) {
    if (pos < capacity) std::memset(dst + pos, 0, std::min(kShortCopy, capacity - pos));
    return {stop, pos, bitsLeftOver};
}

}  // namespace

LzwResult LzwDecoder::Decode(int minCodeSize, LzwSource& source, std::span<std::uint8_t> out) {
    if (minCodeSize < 0 || minCodeSize > kMaxMinCodeSize) {
        throw std::invalid_argument("LZW minimum code size out of range");
    }
    const std::uint32_t clearCode = 1u << minCodeSize;
    const std::uint32_t endCode = clearCode + 1;
    const int firstWidth = minCodeSize + 1;
    std::uint32_t nextCode = clearCode + 2;
    int width = firstWidth;

    std::uint64_t bits = 0;
    int bitCount = 0;
    const std::uint8_t* in = nullptr;
    const std::uint8_t* inEnd = nullptr;

    std::uint8_t* const dst = out.data();
    // Offsets are 32-bit to keep the table small; callers never hand in more than that.
    const std::size_t capacity =
        std::min<std::size_t>(out.size(), std::numeric_limits<std::uint32_t>::max());
    std::size_t pos = 0;

    // The previous code's string as it stands in the output; none right after a clear.
    bool havePrev = false;
    std::size_t prevPos = 0;
    std::uint32_t prevLen = 0;

    for (;;) {
        // Bytes of the current chunk are taken eagerly, a new chunk only when a code needs it,
        // so the source is never read past the data the codes actually use.
        if (std::endian::native == std::endian::little && bitCount < width && inEnd - in >= 8) {
            // Eight bytes at once; the bits above the whole bytes taken are those of the next
            // byte, which is added again at the same place later, so they do no harm.
            std::uint64_t word;
            std::memcpy(&word, in, 8);
            bits |= word << bitCount;
            const int taken = (63 - bitCount) >> 3;
            in += taken;
            bitCount += taken * 8;
        }
        while (bitCount < width) {
            if (in == inEnd) {
                const std::span<const std::uint8_t> chunk = source.NextChunk();
                if (chunk.empty())
                    return Finish(dst, pos, capacity, LzwStop::EndOfData, bitCount > 0);
                in = chunk.data();
                inEnd = in + chunk.size();
            }
            do {
                bits |= std::uint64_t{*in++} << bitCount;
                bitCount += 8;
            } while (bitCount <= 56 && in != inEnd);
        }
        const std::uint32_t code = static_cast<std::uint32_t>(bits) & ((1u << width) - 1u);
        bits >>= width;
        bitCount -= width;

        if (pos == capacity) return {code == endCode ? LzwStop::EndCode : LzwStop::OutputFull, pos};
        if (code == clearCode) {
            nextCode = clearCode + 2;
            width = firstWidth;
            havePrev = false;
            continue;
        }
        if (code == endCode) return Finish(dst, pos, capacity, LzwStop::EndCode);

        const std::size_t start = pos;
        std::uint32_t len = 1;
        if (code < clearCode) {
            dst[pos++] = static_cast<std::uint8_t>(code);
        } else if (!havePrev) {
            // Right after a clear only literals exist; anything else would be its own prefix.
            return Finish(dst, pos, capacity, LzwStop::UndefinedFirstCode);
        } else if (code < nextCode) {
            len = length_[code];
            if (len <= kShortCopy && capacity - pos >= kShortCopy) {
                CopyShort(dst + pos, dst + offset_[code]);
                pos += len;
            } else {
                const std::size_t n = std::min<std::size_t>(len, capacity - pos);
                std::memcpy(dst + pos, dst + offset_[code], n);
                pos += n;
            }
        } else {
            // A code at or beyond the next free one: the previous string plus its first byte.
            len = prevLen + 1;
            if (len <= kShortCopy && capacity - pos >= kShortCopy) {
                CopyShort(dst + pos, dst + prevPos);
                dst[pos + prevLen] = dst[prevPos];
                pos += len;
            } else {
                const std::size_t n = std::min<std::size_t>(len, capacity - pos);
                std::memcpy(dst + pos, dst + prevPos, std::min<std::size_t>(prevLen, n));
                if (n == len) dst[pos + prevLen] = dst[prevPos];
                pos += n;
            }
        }

        if (havePrev && nextCode < kTableSize) {
            offset_[nextCode] = static_cast<std::uint32_t>(prevPos);
            length_[nextCode] = static_cast<std::uint16_t>(prevLen + 1);
            ++nextCode;
            if (nextCode >= (1u << width) && width < 12) ++width;
        }
        havePrev = true;
        prevPos = start;
        prevLen = len;
    }
}

}  // namespace quvel::codecs
