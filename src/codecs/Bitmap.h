#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quvel::codecs {

// Pixel layouts of TBitmap. Rows are top-down; each row starts on a 4-byte boundary.
//   Bpp1   palette indices, 8 per byte, leftmost pixel in the high bit
//   Bpp4   palette indices, 2 per byte, leftmost pixel in the high nibble
//   Bpp8   palette index per byte
//   Bpp15  16-bit little-endian 0RRRRRGGGGGBBBBB
//   Bpp24  B, G, R
//   Bpp32  B, G, R, A
//   Custom a layout of its own with CustomBitsPerPixel() bits per pixel; not displayable
enum class PixelFormat { None, Bpp1, Bpp4, Bpp8, Bpp15, Bpp24, Bpp32, Custom };

int BitsPerPixel(PixelFormat format, int customBits = 0);

struct PaletteEntry {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
using Palette = std::vector<PaletteEntry>;

// Largest pixel buffer a reader may allocate; anything larger is refused as a format error.
inline constexpr std::size_t kMaxBitmapBytes = std::size_t{1} << 30;

// Row stride for a width, or 0 when the width overflows. Pure so readers can check sizes early.
std::size_t RowStride(std::uint32_t width, int bitsPerPixel);

// Owned pixel container that every reader fills. Freshly allocated pixels are zero.
class TBitmap {
public:
    TBitmap() = default;
    TBitmap(TBitmap&&) noexcept = default;
    TBitmap& operator=(TBitmap&&) noexcept = default;
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);

    // Allocates width x height pixels of the format, zero-filled. Throws CodecError with
    // errorText when the size overflows or exceeds kMaxBitmapBytes; the bitmap is then empty.
    void Allocate(PixelFormat format, std::uint32_t width, std::uint32_t height,
                  const char* errorText, int customBitsPerPixel = 0);
    void Clear();

    bool Empty() const { return width_ == 0 || height_ == 0; }
    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    int BitsPerPixel() const { return quvel::codecs::BitsPerPixel(format_, customBits_); }
    std::size_t Stride() const { return stride_; }
    std::size_t ByteSize() const { return stride_ * height_; }

    std::uint8_t* Bits() { return pixels_.get(); }
    const std::uint8_t* Bits() const { return pixels_.get(); }
    std::uint8_t* Row(std::uint32_t y) { return pixels_.get() + stride_ * y; }
    const std::uint8_t* Row(std::uint32_t y) const { return pixels_.get() + stride_ * y; }

    Palette palette;

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], FreeDeleter> pixels_;
    PixelFormat format_ = PixelFormat::None;
    int customBits_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::size_t stride_ = 0;
};

// The picture as 8-bit R, G, B, A per pixel with the palette applied; alpha is 255 except for
// Bpp32, which keeps its alpha byte. Indices past the palette read as black. Empty for Custom.
std::vector<std::uint8_t> ToRgba(const TBitmap& bitmap);

}  // namespace quvel::codecs
