/*
 * Holds decoded pictures in TBitmap and turns them into RGBA. TBitmap owns a malloc'd, zero-filled
 * buffer of rows, each aligned to 4 bytes. A reader calls Allocate with a format and size, fills
 * the rows through Row, and sets palette for indexed formats. ToRgba then expands the indexed,
 * 15-bit, 24-bit and 32-bit layouts to four bytes per pixel. BitsPerPixel and RowStride are the
 * sizing rules Allocate relies on.
 */
#include "Bitmap.h"

#include <cstring>
#include <limits>

#include "CodecError.h"

namespace quvel::codecs {

int BitsPerPixel(PixelFormat format, int customBits) {
    switch (format) {
        case PixelFormat::None:
            return 0;
        case PixelFormat::Bpp1:
            return 1;
        case PixelFormat::Bpp4:
            return 4;
        case PixelFormat::Bpp8:
            return 8;
        case PixelFormat::Bpp15:
            // Bpp15 pixels take 16 bits of storage, and the top bit is unused.
            return 16;
        case PixelFormat::Bpp24:
            return 24;
        case PixelFormat::Bpp32:
            return 32;
        case PixelFormat::Custom:
            return customBits;
    }
    return 0;
}

std::size_t RowStride(std::uint32_t width, int bitsPerPixel) {
    if (bitsPerPixel <= 0) return 0;
    const std::uint64_t bits = std::uint64_t{width} * static_cast<std::uint64_t>(bitsPerPixel);
    // Rounds the bit count up to whole 32-bit words, then turns it into bytes. Width 5 at 24 bits
    // is 120 bits: (120 + 31) / 32 = 4 words, or 16 bytes.
    const std::uint64_t stride = (bits + 31) / 32 * 4;
    // This can only trigger where size_t is narrower than 64 bits. A result of 0 signals failure,
    // as it does for a non-positive bitsPerPixel.
    if (stride > std::numeric_limits<std::size_t>::max()) return 0;
    return static_cast<std::size_t>(stride);
}

// Members start at their defaults, then copy assignment deep-copies the pixels.
TBitmap::TBitmap(const TBitmap& other) {
    *this = other;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this == &other) return *this;
    // Clearing first means a failed allocation leaves this bitmap empty rather than half-copied.
    Clear();
    // A source without pixels passes on only its format, size fields and palette.
    if (!other.Empty() && other.pixels_) {
        auto* p = static_cast<std::uint8_t*>(std::malloc(other.ByteSize()));
        if (p == nullptr) throw std::bad_alloc();
        std::memcpy(p, other.pixels_.get(), other.ByteSize());
        pixels_.reset(p);
    }
    format_ = other.format_;
    customBits_ = other.customBits_;
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    palette = other.palette;
    return *this;
}

void TBitmap::Allocate(PixelFormat format, std::uint32_t width, std::uint32_t height,
                       const char* errorText, int customBitsPerPixel) {
    Clear();
    const int bpp = quvel::codecs::BitsPerPixel(format, customBitsPerPixel);
    if (bpp <= 0) throw CodecError(errorText);
    const std::size_t stride = RowStride(width, bpp);
    // A zero width or height keeps the format but allocates nothing, so Empty() is true
    // afterwards.
    if (width == 0 || height == 0) {
        format_ = format;
        customBits_ = customBitsPerPixel;
        return;
    }
    // Dividing the limit by the height avoids overflowing stride times height. With the 1 GiB
    // limit and a height of 1024, any stride over 1 MiB is refused.
    if (stride == 0 || stride > kMaxBitmapBytes / height) throw CodecError(errorText);
    // calloc hands out fresh zero pages for large blocks, so zero-filling costs nothing extra.
    auto* p = static_cast<std::uint8_t*>(std::calloc(height, stride));
    if (p == nullptr) throw CodecError(errorText);
    pixels_.reset(p);
    format_ = format;
    customBits_ = customBitsPerPixel;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

void TBitmap::Clear() {
    pixels_.reset();
    format_ = PixelFormat::None;
    customBits_ = 0;
    width_ = height_ = 0;
    stride_ = 0;
    palette.clear();
}

std::vector<std::uint8_t> ToRgba(const TBitmap& bitmap) {
    std::vector<std::uint8_t> out;
    // Custom has a layout this function does not know, and an empty bitmap has no pixels, so both
    // give an empty vector.
    if (bitmap.Empty() || bitmap.Format() == PixelFormat::Custom) return out;
    const std::uint32_t w = bitmap.Width();
    out.resize(std::size_t{w} * bitmap.Height() * 4);
    std::uint8_t* dst = out.data();
    // Writes one palette entry as the next four output bytes. An index past the palette leaves c
    // at its zero default, which is black.
    auto indexed = [&](unsigned index) {
        PaletteEntry c;
        if (index < bitmap.palette.size()) c = bitmap.palette[index];
        *dst++ = c.r;
        *dst++ = c.g;
        *dst++ = c.b;
        *dst++ = 255;
    };
    for (std::uint32_t y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.Row(y);
        for (std::uint32_t x = 0; x < w; ++x) {
            switch (bitmap.Format()) {
                case PixelFormat::Bpp1:
                    // Bit 7 of each byte is the leftmost pixel: x = 9 reads byte 1, bit 6.
                    indexed((row[x / 8] >> (7 - x % 8)) & 1);
                    break;
                case PixelFormat::Bpp4:
                    // Even x is in the high nibble: x = 3 reads byte 1 with no shift.
                    indexed((row[x / 2] >> (x % 2 ? 0 : 4)) & 15);
                    break;
                case PixelFormat::Bpp8:
                    indexed(row[x]);
                    break;
                case PixelFormat::Bpp15: {
                    const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                    const auto expand = [](unsigned c5) {
                        // Widens 5 bits to 8 by copying the top bits into the low ones. For 31: 31
                        // << 3 = 248, 31 >> 2 = 7, and 248 | 7 = 255. For 0 the result stays 0.
                        return static_cast<std::uint8_t>(c5 << 3 | c5 >> 2);
                    };
                    *dst++ = expand(v >> 10 & 31);
                    *dst++ = expand(v >> 5 & 31);
                    *dst++ = expand(v & 31);
                    *dst++ = 255;
                    break;
                }
                case PixelFormat::Bpp24:
                    *dst++ = row[3 * x + 2];
                    *dst++ = row[3 * x + 1];
                    *dst++ = row[3 * x];
                    *dst++ = 255;
                    break;
                case PixelFormat::Bpp32:
                    *dst++ = row[4 * x + 2];
                    *dst++ = row[4 * x + 1];
                    *dst++ = row[4 * x];
                    *dst++ = row[4 * x + 3];
                    break;
                case PixelFormat::None:
                case PixelFormat::Custom:
                    break;
            }
        }
    }
    return out;
}

}  // namespace quvel::codecs
