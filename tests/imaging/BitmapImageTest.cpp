/*
 * Tests how decoded bitmaps become QImage objects and how the pixel pool hands out and recycles
 * image memory. The bitmap tests compare each result, pixel by pixel, with the shared RGBA
 * conversion of the same bitmap. They also check which formats reuse the bitmap's own buffer, and
 * that the buffer outlives the call. The pool tests follow blocks through their life: freed when
 * an image dies, reused for a request that fits, capped by the pool's limits, and emptied by Trim.
 * Oversized requests must throw CodecError.
 */
#include <gtest/gtest.h>

#include "codecs/CodecError.h"
#include "imaging/BitmapImage.h"
#include "imaging/PixelPool.h"

namespace quvel::imaging {
namespace {

using codecs::PixelFormat;
using codecs::TBitmap;

// Builds a bitmap of the given format filled with deterministic pseudo-random bytes, so every run
// checks the same pixels. The fill covers every byte of each row up to Stride, padding included,
// and the palette gets paletteSize entries, each derived from its index.
TBitmap MakeBitmap(PixelFormat format, std::uint32_t w, std::uint32_t h, int paletteSize) {
    TBitmap bitmap;
    bitmap.Allocate(format, w, h, "test");
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = bitmap.Row(y);
        for (std::size_t i = 0; i < bitmap.Stride(); ++i) {
            // Linear congruential step; bits 16 to 23 of the new seed become the byte, because the
            // low bits of such a generator repeat quickly.
            seed = seed * 1103515245 + 12345;
            row[i] = static_cast<std::uint8_t>(seed >> 16);
        }
    }
    for (int i = 0; i < paletteSize; ++i) {
        bitmap.palette.push_back({std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3)});
    }
    return bitmap;
}

// Every format against the shared RGBA conversion, with odd widths and palettes shorter than
// the index range (missing entries are black).
TEST(BitmapImageTest, PixelsMatchToRgba) {
    struct {
        PixelFormat format;
        int paletteSize;
        QImage::Format expected;
        // Expected to hold only for formats whose bitmap layout QImage can use as it is: 1, 8 and
        // 32 bits; 4, 15 and 24 bits are converted into new memory.
        bool shared;  // the image uses the bitmap's own pixels
    } const cases[] = {
        {PixelFormat::Bpp1, 2, QImage::Format_Mono, true},
        {PixelFormat::Bpp1, 1, QImage::Format_Mono, true},
        {PixelFormat::Bpp4, 16, QImage::Format_Indexed8, false},
        {PixelFormat::Bpp4, 5, QImage::Format_Indexed8, false},
        {PixelFormat::Bpp8, 256, QImage::Format_Indexed8, true},
        {PixelFormat::Bpp8, 17, QImage::Format_Indexed8, true},
        {PixelFormat::Bpp15, 0, QImage::Format_RGB32, false},
        {PixelFormat::Bpp24, 0, QImage::Format_RGB32, false},
        {PixelFormat::Bpp32, 0, QImage::Format_ARGB32, true},
    };
    const auto pool = TPixelPool::Create();
    for (const auto& c : cases) {
        // Width 1 and 13 leave rows that do not fill whole bytes or words at the low depths; 64
        // fills them exactly.
        for (const std::uint32_t w : {1u, 13u, 64u}) {
            SCOPED_TRACE(std::to_string(int(c.format)) + " width " + std::to_string(w));
            TBitmap bitmap = MakeBitmap(c.format, w, 5, c.paletteSize);
            // The reference pixels are taken before the move, because BitmapToImage consumes the
            // bitmap.
            const std::vector<std::uint8_t> rgba = codecs::ToRgba(bitmap);
            // The address is captured before the move so the shared flag can be checked against
            // the image's bits afterwards.
            const std::uint8_t* bits = bitmap.Bits();
            const QImage image = BitmapToImage(std::move(bitmap), pool.get());
            ASSERT_EQ(image.format(), c.expected);
            ASSERT_EQ(image.size(), QSize(int(w), 5));
            EXPECT_EQ(image.constBits() == bits, c.shared);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < int(w); ++x) {
                    // rgba is packed with no row padding, four bytes per pixel: pixel (2, 1) at
                    // width 13 starts at (1 * 13 + 2) * 4 = 60.
                    const std::uint8_t* e = &rgba[(std::size_t(y) * w + std::size_t(x)) * 4];
                    EXPECT_EQ(image.pixel(x, y), qRgba(e[0], e[1], e[2], e[3])) << x << "," << y;
                }
            }
        }
    }
}

TEST(BitmapImageTest, EmptyAndCustomGiveNullImages) {
    EXPECT_TRUE(BitmapToImage(TBitmap(), nullptr).isNull());
    TBitmap custom;
    // The Custom format has no QImage equivalent, so even an allocated bitmap must give a null
    // image.
    custom.Allocate(PixelFormat::Custom, 4, 4, "test", 12);
    EXPECT_TRUE(BitmapToImage(std::move(custom), nullptr).isNull());
}

// The shared pixels stay valid as long as any copy of the image.
TEST(BitmapImageTest, SharedPixelsOutliveTheCall) {
    QImage copy;
    {
        TBitmap bitmap = MakeBitmap(PixelFormat::Bpp32, 8, 8, 0);
        // Writes byte 2 of pixel 2 in row 3; reading it back as red fixes the 32-bit layout with
        // red as the third byte of each pixel.
        bitmap.Row(3)[4 * 2 + 2] = 0x77;
        const QImage image = BitmapToImage(std::move(bitmap), nullptr);
        // Only this copy survives the scope, so its pixels must stay valid after both the bitmap
        // and the first image are gone.
        copy = image;
    }
    EXPECT_EQ(qRed(copy.pixel(2, 3)), 0x77);
}

TEST(PixelPoolTest, RecyclesSimilarSizes) {
    const auto pool = TPixelPool::Create();
    const uchar* first = nullptr;
    {
        // 1000 x 1000 RGB32 needs 4,000,000 bytes; when the image dies that block goes back to the
        // pool.
        const QImage a = pool->NewImage(1000, 1000, QImage::Format_RGB32);
        first = a.constBits();
    }
    EXPECT_EQ(pool->FreeBlockCount(), 1u);
    {
        // A little smaller: the kept block serves it.
        const QImage b = pool->NewImage(990, 1000, QImage::Format_RGB32);
        EXPECT_EQ(b.constBits(), first);
        EXPECT_EQ(pool->FreeBlockCount(), 0u);
        // The block is taken: another picture gets new memory.
        const QImage c = pool->NewImage(1000, 1000, QImage::Format_RGB32);
        EXPECT_NE(c.constBits(), first);
    }
    {
        const QImage small = pool->NewImage(600, 400, QImage::Format_RGB32);
        // The 600 x 400 image needs 960,000 bytes; both 4 MB blocks, freed when b and c died, stay
        // in the pool while it uses new memory.
        EXPECT_EQ(pool->FreeBlockCount(), 2u);  // neither 4 MB block serves 1 MB
    }
    pool->Trim();
    EXPECT_EQ(pool->FreeBlockCount(), 0u);
    EXPECT_EQ(pool->FreeBytes(), 0u);
}

TEST(PixelPoolTest, KeepsWithinLimits) {
    // The test expects these limits to allow at most two free blocks and at most 64 MiB of free
    // memory.
    const auto pool = TPixelPool::Create({2, std::size_t{64} << 20});
    {
        std::vector<QImage> images;
        for (int i = 0; i < 5; ++i)
            images.push_back(pool->NewImage(1024, 1024, QImage::Format_RGB32));
    }
    // Five 4 MiB blocks come back when the vector dies, but only two may be kept.
    EXPECT_EQ(pool->FreeBlockCount(), 2u);
    EXPECT_LE(pool->FreeBytes(), std::size_t{64} << 20);
}

TEST(PixelPoolTest, ImagesOutliveTheirPool) {
    QImage image;
    {
        const auto pool = TPixelPool::Create();
        image = pool->NewImage(2048, 1024, QImage::Format_RGB32);
    }
    // Writing to the image after the pool is destroyed checks that its memory does not depend on
    // the pool.
    image.fill(Qt::red);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
}

TEST(PixelPoolTest, RefusesAboveOneGiB) {
    const auto pool = TPixelPool::Create();
    // 40000 x 40000 x 4 bytes is 6.4 GB, far over the 1 GiB cap, so the request throws instead of
    // returning a null image.
    EXPECT_THROW(pool->NewImage(40000, 40000, QImage::Format_RGB32), codecs::CodecError);
    EXPECT_THROW(NewPixelImage(nullptr, 40000, 40000, QImage::Format_RGB32), codecs::CodecError);
    // A zero width is not an error: it gives a null image without throwing.
    EXPECT_TRUE(pool->NewImage(0, 10, QImage::Format_RGB32).isNull());
}

}  // namespace
}  // namespace quvel::imaging
