/*
 * BuildPng turns a PngRecipe into file bytes in a fixed order: the signature, IHDR, the caller's
 * ready-made chunks, then one or more IDATs, the trailing chunks and an optional IEND. The image
 * data comes from FilteredData, which reads pixels from RawImage one pass at a time (Adam7 or a
 * single pass), repacks each scanline and runs FilterRow on it. Surplus bytes are then appended,
 * and the whole buffer is zlib-compressed and cut into IDATs by IdatChunks. filterOf is called
 * once per scanline written, in order, with one counter running across all passes. Noise and
 * NoiseImage give repeatable pixel content.
 */
#pragma once

// Builds PNG files for tests from readable recipes: raw pixel rows, a filter per row, Adam7
// or not, and any chunks around the image data.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quvel::codecs::test {

using Bytes = std::vector<std::uint8_t>;

// Writes most significant byte first, the byte order PNG uses for lengths, dimensions and CRCs.
inline void PutU32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// One chunk: length, type, data, CRC (damaged on request).
inline Bytes Chunk(const std::string& type, const Bytes& data, bool badCrc = false) {
    Bytes out;
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    // The CRC covers the type and the data but not the length, which is why body is built apart
    // from out; crc32(0, Z_NULL, 0) supplies zlib's starting value.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), body.data(), static_cast<uInt>(body.size())));
    // Flipping the lowest bit makes the stored CRC wrong by exactly one bit.
    if (badCrc) crc ^= 1;
    PutU32(out, crc);
    return out;
}

inline Bytes Signature() {
    return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

inline Bytes IhdrData(std::uint32_t w, std::uint32_t h, int depth, int colorType, int interlace = 0,
                      int compression = 0) {
    Bytes d;
    PutU32(d, w);
    PutU32(d, h);
    d.push_back(static_cast<std::uint8_t>(depth));
    d.push_back(static_cast<std::uint8_t>(colorType));
    d.push_back(static_cast<std::uint8_t>(compression));
    // The filter-method byte is always written as 0, since it has no parameter.
    d.push_back(0);
    d.push_back(static_cast<std::uint8_t>(interlace));
    return d;
}

inline Bytes Zlib(const Bytes& raw, int level = 6) {
    // compressBound gives a worst-case size; compress2 overwrites size with the real length, and
    // the buffer is shrunk to it afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    out.resize(size);
    return out;
}

// Colour type 2 maps to 3 samples, 4 to 2 and 6 to 4; every other value, including 3 (palette
// indices), counts as one sample.
inline int SamplesOf(int colorType) {
    switch (colorType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// The picture as PNG samples: rows of packed pixels, most significant bits first, 16-bit
// samples big-endian.
struct RawImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 8;
    int colorType = 0;
    Bytes rows;  // height rows of RowBytes(width) bytes

    int PixelBits() const { return depth * SamplesOf(colorType); }
    std::size_t RowBytes(std::uint32_t w) const {
        // Rounds the bit count up to whole bytes: width 5 at 2 bits per pixel is 10 bits, and
        // (10+7)/8 gives 2 bytes.
        return (std::size_t{w} * static_cast<std::size_t>(PixelBits()) + 7) / 8;
    }
    // The pixel's bits as one number (up to 64 bits).
    std::uint64_t Pixel(std::uint32_t x, std::uint32_t y) const {
        const std::size_t bits = static_cast<std::size_t>(PixelBits());
        const std::uint8_t* row = rows.data() + y * RowBytes(width);
        // Sub-byte pixels are packed from the high bits down. For 2 bits and x=3: bit = 6, shift =
        // 8-2-6 = 0, so the pixel is the lowest two bits of byte 0.
        if (bits < 8) {
            const std::size_t bit = x * bits;
            return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        }
        // At 8 bits or more, the pixel's bytes are joined big-endian, so a 16-bit RGBA pixel fills
        // all 64 bits.
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bits / 8; ++i)
            v = v << 8 | row[x * bits / 8 + i];
        return v;
    }
};

inline void SetPixel(Bytes& row, std::size_t x, std::size_t bits, std::uint64_t v) {
    // Clears the pixel's slot and then ORs v in. v is not masked, so it must fit in bits or it
    // overwrites neighbouring pixels.
    if (bits < 8) {
        const std::size_t bit = x * bits;
        const unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
        row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~(((1u << bits) - 1) << shift)) |
                                                 (v << shift));
        return;
    }
    // Fills from the last byte backwards with the low byte of v each time, which gives the same
    // big-endian layout that Pixel reads.
    for (std::size_t i = bits / 8; i-- > 0;) {
        row[x * bits / 8 + i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

inline std::uint8_t Paeth(int a, int b, int c) {
    // Takes whichever of left, above and upper-left is nearest to a+b-c, with ties going to a and
    // then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is chosen.
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Filters one row with the given type (0..4); prior is the unfiltered row above.
inline Bytes FilterRow(int type, const Bytes& row, const Bytes& prior, std::size_t bpp) {
    // Each filtered row starts with its filter-type byte.
    Bytes out{static_cast<std::uint8_t>(type)};
    for (std::size_t i = 0; i < row.size(); ++i) {
        // a and c look back bpp bytes and are zero within the first pixel; b and c come from the
        // unfiltered row above.
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int b = prior[i];
        const int c = i >= bpp ? prior[i - bpp] : 0;
        int pred = 0;
        switch (type) {
            case 1:
                pred = a;
                break;
            case 2:
                pred = b;
                break;
            case 3:
                // The average rounds down, for example (5+2)/2 = 3.
                pred = (a + b) / 2;
                break;
            case 4:
                pred = Paeth(a, b, c);
                break;
            // Type 0 and any unknown type predict 0, which copies the bytes; the given type byte
            // is still written as is.
            default:
                break;
        }
        // The subtraction wraps modulo 256 through the cast.
        out.push_back(static_cast<std::uint8_t>(row[i] - pred));
    }
    return out;
}

// The filtered, uncompressed image data. filterOf(n) picks the filter of the n-th row written.
inline Bytes FilteredData(const RawImage& img, bool interlaced,
                          const std::function<int(std::size_t)>& filterOf) {
    struct Pass {
        std::uint32_t row0, col0, rowStep, colStep;
    };
    // The Adam7 passes as first row, first column, row step and column step.
    const std::vector<Pass> adam7 = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                                     {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
    const std::vector<Pass> whole = {{0, 0, 1, 1}};
    const std::size_t bits = static_cast<std::size_t>(img.PixelBits());
    // Sub-byte depths filter against the byte one back, because bpp is at least 1.
    const std::size_t bpp = bits < 8 ? 1 : bits / 8;
    Bytes out;
    std::size_t n = 0;
    for (const Pass& p : interlaced ? adam7 : whole) {
        // A pass with no pixels writes no rows and uses no filterOf index; for example, width 4
        // skips the pass that starts at column 4.
        if (p.col0 >= img.width || p.row0 >= img.height) continue;
        // Pixel count of this pass per row, rounded up: width 10 with col0 4 and step 8 gives
        // (10-4+7)/8 = 1.
        const std::uint32_t pw = (img.width - p.col0 + p.colStep - 1) / p.colStep;
        // Every pass starts with an all-zero row above it, so the first row of each pass filters
        // against zeros.
        Bytes prior(img.RowBytes(pw), 0);
        for (std::uint32_t y = p.row0; y < img.height; y += p.rowStep) {
            Bytes row(img.RowBytes(pw), 0);
            for (std::uint32_t i = 0; i < pw; ++i)
                SetPixel(row, i, bits, img.Pixel(p.col0 + i * p.colStep, y));
            const Bytes filtered = FilterRow(filterOf(n++), row, prior, bpp);
            out.insert(out.end(), filtered.begin(), filtered.end());
            // The next row filters against this unfiltered row, not against its filtered bytes.
            prior = row;
        }
    }
    return out;
}

// A whole file: signature, IHDR, the chunks before, IDAT(s) of idatSize bytes each (0: one),
// the chunks after, IEND.
struct PngRecipe {
    RawImage image;
    bool interlaced = false;
    // By default filter types cycle 0,1,2,3,4 by row number.
    std::function<int(std::size_t)> filterOf = [](std::size_t n) {
        return static_cast<int>(n % 5);
    };
    std::vector<Bytes> before;  // chunks between IHDR and IDAT
    std::vector<Bytes> after;   // chunks between IDAT and IEND
    std::size_t idatSize = 0;
    bool withIend = true;
    // These bytes are compressed along with the rows, so they only show up after inflating.
    Bytes surplus;  // inflated bytes beyond the image's rows
};

inline Bytes Append(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes IdatChunks(const Bytes& z, std::size_t idatSize) {
    Bytes out;
    // With idatSize 0 the whole stream goes into one IDAT. Otherwise the pieces are consecutive
    // and the last one is shorter: 10 bytes at size 4 give 4, 4 and 2.
    if (idatSize == 0) return Chunk("IDAT", z);
    for (std::size_t at = 0; at < z.size(); at += idatSize) {
        const std::size_t n = std::min(idatSize, z.size() - at);
        out = Append(out, Chunk("IDAT", Bytes(z.begin() + static_cast<std::ptrdiff_t>(at),
                                              z.begin() + static_cast<std::ptrdiff_t>(at + n))));
    }
    return out;
}

inline Bytes BuildPng(const PngRecipe& r) {
    const RawImage& img = r.image;
    // Compression is left at 0 and interlace comes only from the flag; the before and after chunks
    // are inserted as given, CRCs included.
    Bytes out = Append(Signature(), Chunk("IHDR", IhdrData(img.width, img.height, img.depth,
                                                           img.colorType, r.interlaced ? 1 : 0)));
    for (const Bytes& c : r.before)
        out = Append(out, c);
    out =
        Append(out, IdatChunks(Zlib(Append(FilteredData(img, r.interlaced, r.filterOf), r.surplus)),
                               r.idatSize));
    for (const Bytes& c : r.after)
        out = Append(out, c);
    if (r.withIend) out = Append(out, Chunk("IEND", {}));
    return out;
}

// Deterministic pseudo-random bytes.
inline Bytes Noise(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    // The seed is mixed by multiplication and then stepped by xorshift (13, 17, 5); each output
    // byte is the top byte of the state.
    std::uint32_t s = seed * 2654435761u + 1;
    for (auto& b : out) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        b = static_cast<std::uint8_t>(s >> 24);
    }
    return out;
}

inline RawImage NoiseImage(std::uint32_t w, std::uint32_t h, int depth, int colorType,
                           std::uint32_t seed) {
    RawImage img{w, h, depth, colorType, {}};
    // Fills exactly RowBytes(w)*h bytes. Unused bits at the end of each row are noise as well, and
    // Pixel never reads them.
    img.rows = Noise(img.RowBytes(w) * h, seed);
    return img;
}

}  // namespace quvel::codecs::test
