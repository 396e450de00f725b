#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quvel::codecs {

// Hands the compressed bytes to the decoder piece by piece (GIF: one data sub-block at a time).
// An empty span means the data has ended; the decoder then asks no more.
class LzwSource {
public:
    virtual std::span<const std::uint8_t> NextChunk() = 0;

protected:
    ~LzwSource() = default;
};

enum class LzwStop {
    OutputFull,          // every output byte was written; the code after them was not the end code
    EndCode,             // the end code came (possibly right after the last output byte)
    EndOfData,           // the source ran dry before a whole code could be read
    UndefinedFirstCode,  // the first code after a clear (or at the start) is not a literal
};

struct LzwResult {
    LzwStop stop = LzwStop::EndOfData;
    std::size_t written = 0;    // output bytes produced, from the start of the output
    bool bitsLeftOver = false;  // EndOfData: some bits were left, too few for a code
};

// Variable-width LZW as GIF uses it: codes packed least-significant bit first, the code width
// grows by one bit when the next free code reaches 2^width (no early change), at most 12 bits;
// a full table adds no entries until a clear code. A TIFF flavour (most-significant bit first,
// early change) would be a second decoder class next to this one.
//
// Every table entry is a string that already stands in the output (an entry is the previous
// string plus the first byte of the current one, and those are adjacent there), so an entry is
// kept as (offset, length) and decoding a code is one copy from earlier output. Entries only ever
// point backwards, so no chain can loop and no read leaves the output.
class LzwDecoder {
public:
    static constexpr int kMaxMinCodeSize = 11;  // 2^12 would leave no room for any entry
    static constexpr std::uint32_t kTableSize = 4096;

    // Decodes codes from source into out (in output order) until out is full, the end code, the
    // end of the data or an undefined first code. After the last output byte one more code is
    // read, so that an end code right behind the data is reported as EndCode. minCodeSize must be
    // 0..kMaxMinCodeSize; out must hold fewer than 2^32 bytes and come zero-filled (the bytes
    // past `written` are zero again on return). Literals wider than a byte (minCodeSize above 8)
    // are stored truncated to their low 8 bits.
    LzwResult Decode(int minCodeSize, LzwSource& source, std::span<std::uint8_t> out);

private:
    std::array<std::uint32_t, kTableSize> offset_{};
    std::array<std::uint16_t, kTableSize> length_{};
};

}  // namespace quvel::codecs
