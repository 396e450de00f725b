#pragma once

// Builds GIF files for tests from short readable recipes, malformed ones included:
//
//   GifBuilder().Screen(4, 2, MakePalette(4)).Image(0, 0, 4, 2)
//       .Pixels(2, {0, 1, 2, 3, 3, 2, 1, 0}).Trailer().Bytes()
//
// Pixels() encodes literals only (a clear code, one code per pixel, the end code); Codes() packs
// any code list, so streams with wrong codes can be written; Lzw() is a real LZW encoder.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "codecs/Bitmap.h"

namespace quvel::codecs::test {

// Palettes whose entries are easy to tell apart: entry i = (i, 2i, 3i) + offset.
inline Palette MakePalette(std::size_t entries, std::uint8_t offset = 0) {
    Palette p(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        p[i] = {static_cast<std::uint8_t>(i + offset), static_cast<std::uint8_t>(2 * i + offset),
                static_cast<std::uint8_t>(3 * i + offset)};
    }
    return p;
}

// Table size field for a palette of 2^(N+1) entries.
inline std::uint8_t SizeBits(const Palette& p) {
    std::uint8_t n = 0;
    while ((std::size_t{2} << n) < p.size())
        ++n;
    return n;
}

// Widths follow the decoder's rule: start at minCodeSize + 1, one bit more whenever the next
// free code reaches 2^width (at most 12), reset by a clear code.
inline std::vector<std::uint8_t> PackCodes(int minCodeSize, const std::vector<int>& codes) {
    const int clear = 1 << minCodeSize;
    int next = clear + 2;
    int width = minCodeSize + 1;
    bool havePrev = false;
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
        if (code == clear) {
            next = clear + 2;
            width = minCodeSize + 1;
            havePrev = false;
        } else if (code != clear + 1) {
            if (havePrev && next < 4096) {
                ++next;
                if (next >= (1 << width) && width < 12) ++width;
            }
            havePrev = true;
        }
    }
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc));
    return out;
}

// A plain LZW encoder (no clear codes after the first, so a full table stays full).
inline std::vector<int> LzwCodes(int minCodeSize, const std::vector<std::uint8_t>& pixels) {
    const int clear = 1 << minCodeSize;
    std::vector<int> codes{clear};
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    int current = -1;
    for (std::uint8_t p : pixels) {
        if (current < 0) {
            current = p;
            continue;
        }
        const auto found = table.find({current, p});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        codes.push_back(current);
        if (next < 4096) table[{current, p}] = next++;
        current = p;
    }
    if (current >= 0) codes.push_back(current);
    codes.push_back(clear + 1);
    return codes;
}

class GifBuilder {
public:
    GifBuilder& Raw(const std::vector<std::uint8_t>& bytes) {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    GifBuilder& Text(const std::string& text) {
        data_.insert(data_.end(), text.begin(), text.end());
        return *this;
    }
    GifBuilder& U16(int v) {
        return Raw({static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)});
    }

    // Header and logical screen descriptor, with a global table when the palette is not empty.
    GifBuilder& Screen(int width, int height, const Palette& global = {}, int background = 0,
                       const std::string& signature = "GIF89a") {
        Text(signature).U16(width).U16(height);
        Raw({static_cast<std::uint8_t>(global.empty() ? 0 : 0x80 | SizeBits(global)),
             static_cast<std::uint8_t>(background), 0});
        return Table(global);
    }
    GifBuilder& Table(const Palette& p) {
        for (const auto& c : p)
            Raw({c.r, c.g, c.b});
        return *this;
    }
    GifBuilder& Image(int left, int top, int width, int height, const Palette& local = {},
                      bool interlaced = false) {
        Raw({0x2C}).U16(left).U16(top).U16(width).U16(height);
        Raw({static_cast<std::uint8_t>((local.empty() ? 0 : 0x80 | SizeBits(local)) |
                                       (interlaced ? 0x40 : 0))});
        return Table(local);
    }
    // Graphic control extension; transparentIndex < 0 means no transparency.
    GifBuilder& Control(int delay, int disposal = 0, int transparentIndex = -1) {
        const int packed = (disposal << 2) | (transparentIndex >= 0 ? 1 : 0);
        Raw({0x21, 0xF9, 4, static_cast<std::uint8_t>(packed)}).U16(delay);
        return Raw({static_cast<std::uint8_t>(transparentIndex < 0 ? 0 : transparentIndex), 0});
    }
    GifBuilder& Comment(const std::vector<std::string>& lines) {
        Raw({0x21, 0xFE});
        for (const auto& line : lines)
            SubBlock(std::vector<std::uint8_t>(line.begin(), line.end()));
        return Raw({0});
    }
    GifBuilder& Loop(int count, const std::string& id = "NETSCAPE2.0") {
        Raw({0x21, 0xFF, 11}).Text(id);
        return Raw({3, 1}).U16(count).Raw({0});
    }
    GifBuilder& SubBlock(const std::vector<std::uint8_t>& bytes) {
        data_.push_back(static_cast<std::uint8_t>(bytes.size()));
        return Raw(bytes);
    }
    // Minimum code size, data split into sub-blocks of at most 255 bytes, and (unless told
    // otherwise) the zero-size terminator.
    GifBuilder& Data(int minCodeSize, const std::vector<std::uint8_t>& bytes,
                     bool terminate = true) {
        data_.push_back(static_cast<std::uint8_t>(minCodeSize));
        for (std::size_t i = 0; i < bytes.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, bytes.size() - i);
            SubBlock({bytes.begin() + static_cast<std::ptrdiff_t>(i),
                      bytes.begin() + static_cast<std::ptrdiff_t>(i + n)});
        }
        if (terminate) data_.push_back(0);
        return *this;
    }
    GifBuilder& Codes(int minCodeSize, const std::vector<int>& codes, bool terminate = true) {
        return Data(minCodeSize, PackCodes(minCodeSize, codes), terminate);
    }
    GifBuilder& Pixels(int minCodeSize, const std::vector<std::uint8_t>& pixels) {
        std::vector<int> codes{1 << minCodeSize};
        codes.insert(codes.end(), pixels.begin(), pixels.end());
        codes.push_back((1 << minCodeSize) + 1);
        return Codes(minCodeSize, codes);
    }
    GifBuilder& Lzw(int minCodeSize, const std::vector<std::uint8_t>& pixels) {
        return Codes(minCodeSize, LzwCodes(minCodeSize, pixels));
    }
    GifBuilder& Trailer() { return Raw({0x3B}); }

    const std::vector<std::uint8_t>& Bytes() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
};

}  // namespace quvel::codecs::test
