/*
 * Tests TBitmap: row strides padded to four bytes, refusal of oversize sizes, ToRgba for paletted,
 * 15-bit and 32-bit layouts, and deep copies. Each test allocates with a format, a width, a height
 * and an error text, then writes raw bytes through Row.
 */
#include <gtest/gtest.h>

#include "codecs/Bitmap.h"
#include "codecs/CodecError.h"

namespace quvel::codecs {
namespace {

TEST(Bitmap, StrideIsFourByteAligned) {
    struct Case {
        std::uint32_t width;
        PixelFormat format;
        std::size_t stride;
    };
    // Each stride is the row's bit count rounded up to four bytes. For example, 33 pixels at 1 bit
    // are 5 bytes, padded to 8. Five pixels at 24 bits are 15 bytes, padded to 16. Three 15-bit
    // pixels take 2 bytes each, 6 in all, padded to 8.
    for (const Case& c : {Case{1, PixelFormat::Bpp1, 4}, Case{33, PixelFormat::Bpp1, 8},
                          Case{9, PixelFormat::Bpp4, 8}, Case{5, PixelFormat::Bpp8, 8},
                          Case{3, PixelFormat::Bpp15, 8}, Case{5, PixelFormat::Bpp24, 16},
                          Case{3, PixelFormat::Bpp32, 12}}) {
        TBitmap b;
        b.Allocate(c.format, c.width, 2, "bad");
        EXPECT_EQ(b.Stride(), c.stride) << c.width;
        // Row must step by exactly the stride, so the padding lies between rows and not inside
        // them.
        EXPECT_EQ(b.Row(1) - b.Row(0), static_cast<std::ptrdiff_t>(c.stride));
    }
}

TEST(Bitmap, RefusesOversizeAndOverflowingSizes) {
    TBitmap b;
    // Width times height times four overflows here; the refusal must leave the bitmap empty rather
    // than half-allocated.
    EXPECT_THROW(b.Allocate(PixelFormat::Bpp32, 0xFFFFFFFFu, 0xFFFFFFFFu, "too big"), CodecError);
    EXPECT_TRUE(b.Empty());
    // 1 GiB exactly is allowed in principle; one row more is not.
    EXPECT_THROW(b.Allocate(PixelFormat::Bpp32, 16384, 16385, "too big"), CodecError);
    // A zero width is not an error; it just gives an empty bitmap.
    EXPECT_NO_THROW(b.Allocate(PixelFormat::Bpp8, 0, 10, "bad"));
    EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, ToRgbaAppliesPaletteAndLayouts) {
    TBitmap b;
    b.Allocate(PixelFormat::Bpp4, 3, 1, "bad");
    b.palette = {{10, 20, 30}, {40, 50, 60}};
    b.Row(0)[0] = 0x10;  // pixels 1, 0
    b.Row(0)[1] = 0x70;  // pixel 7: past the palette, black
    // Each output pixel is four bytes with alpha 255: entry 1, then entry 0, then black for index
    // 7, which is past the two-entry palette.
    EXPECT_EQ(ToRgba(b),
              (std::vector<std::uint8_t>{40, 50, 60, 255, 10, 20, 30, 255, 0, 0, 0, 255}));

    b.Allocate(PixelFormat::Bpp15, 1, 1, "bad");
    b.Row(0)[0] = 0x1F;  // blue 31
    b.Row(0)[1] = 0x7C;  // red 31
    // The two bytes read little-endian are 0x7C1F, with red in bits 14 to 10 and blue in bits 4 to
    // 0; 31 scales to 255, giving magenta.
    EXPECT_EQ(ToRgba(b), (std::vector<std::uint8_t>{255, 0, 255, 255}));

    b.Allocate(PixelFormat::Bpp32, 1, 1, "bad");
    b.Row(0)[0] = 1;
    b.Row(0)[1] = 2;
    b.Row(0)[2] = 3;
    b.Row(0)[3] = 4;
    // The 32-bit source holds blue, green, red, alpha; only the first three are reversed, and the
    // fourth passes through as alpha.
    EXPECT_EQ(ToRgba(b), (std::vector<std::uint8_t>{3, 2, 1, 4}));
}

TEST(Bitmap, CopyIsDeep) {
    TBitmap a;
    a.Allocate(PixelFormat::Bpp8, 2, 2, "bad");
    a.Row(1)[1] = 7;
    // Changing a after the copy must not reach b, so the pixel buffer is duplicated rather than
    // shared.
    TBitmap b = a;
    a.Row(1)[1] = 9;
    EXPECT_EQ(b.Row(1)[1], 7);
    EXPECT_EQ(b.Width(), 2u);
}

}  // namespace
}  // namespace quvel::codecs
