/*
 * Converts a codec bitmap into a QImage in one of two ways. Bpp1, Bpp8, and Bpp32 on little-endian
 * machines hand the bitmap's own pixel buffer to QImage. The other formats expand their rows into
 * a new image from NewPixelImage. The wrapping path moves the bitmap onto the heap and lets
 * QImage's cleanup callback delete it, so the pixels live as long as the image data. Palette
 * formats get a colour table built from the bitmap's palette, and ForDisplay later brings any
 * result to RGB32 or premultiplied ARGB32.
 */
#include "imaging/BitmapImage.h"

#include <bit>
#include <cstring>
#include <memory>

#include "imaging/PixelPool.h"

namespace quvel::imaging {

namespace {

QList<QRgb> ColorTable(const codecs::Palette& palette, int size) {
    QList<QRgb> table(size, qRgb(0, 0, 0));
    // Palette entries past size are dropped and missing ones stay black: a 3-entry palette for
    // Bpp1 (size 2) keeps only entries 0 and 1.
    const int n = std::min<int>(size, static_cast<int>(palette.size()));
    for (int i = 0; i < n; ++i)
        table[i] = qRgb(palette[i].r, palette[i].g, palette[i].b);
    return table;
}

// Cleanup callback given to QImage; info is the heap TBitmap that WrapBitmap hands over to the
// image.
void DeleteBitmap(void* info) noexcept {
    delete static_cast<codecs::TBitmap*>(info);
}

// A QImage over the bitmap's own pixels; the image frees the bitmap when it is done with it.
QImage WrapBitmap(codecs::TBitmap&& bitmap, QImage::Format format) {
    auto holder = std::make_unique<codecs::TBitmap>(std::move(bitmap));
    QImage image(holder->Bits(), static_cast<int>(holder->Width()),
                 static_cast<int>(holder->Height()), static_cast<qsizetype>(holder->Stride()),
                 format, &DeleteBitmap, holder.get());
    if (image.isNull()) throw std::bad_alloc();  // holder still ours: freed on unwinding
    // From here on the image's cleanup callback owns the bitmap, so the unique_ptr must not delete
    // it as well.
    holder.release();
    return image;
}

QImage Expand4(const codecs::TBitmap& bitmap, TPixelPool* pool) {
    const int w = static_cast<int>(bitmap.Width());
    const int h = static_cast<int>(bitmap.Height());
    QImage image = NewPixelImage(pool, w, h, QImage::Format_Indexed8);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.Row(static_cast<std::uint32_t>(y));
        uchar* dst = image.scanLine(y);
        // Each source byte holds two pixels, high nibble first. For w = 5 the loop writes x = 0..3
        // from bytes 0 and 1, and the odd last pixel x = 4 takes the high nibble of byte 2.
        for (int x = 0; x + 1 < w; x += 2) {
            const std::uint8_t v = src[x / 2];
            dst[x] = v >> 4;
            dst[x + 1] = v & 15;
        }
        if (w % 2) dst[w - 1] = src[w / 2] >> 4;
    }
    return image;
}

QImage Expand15(const codecs::TBitmap& bitmap, TPixelPool* pool) {
    const int w = static_cast<int>(bitmap.Width());
    const int h = static_cast<int>(bitmap.Height());
    QImage image = NewPixelImage(pool, w, h, QImage::Format_RGB32);
    // Widens a 5-bit channel to 8 bits by repeating its top bits: 31 gives 248 | 7 = 255, 16 gives
    // 128 | 4 = 132, and 0 stays 0.
    const auto expand = [](unsigned c5) { return c5 << 3 | c5 >> 2; };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.Row(static_cast<std::uint32_t>(y));
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Each pixel is 16 bits little-endian, with red in bits 10-14, green in 5-9 and blue
            // in 0-4; the top bit is not read and alpha is forced to 255.
            const unsigned v = src[2 * x] | src[2 * x + 1] << 8;
            dst[x] = 0xFF000000u | expand(v >> 10 & 31) << 16 | expand(v >> 5 & 31) << 8 |
                     expand(v & 31);
        }
    }
    return image;
}

QImage Expand24(const codecs::TBitmap& bitmap, TPixelPool* pool) {
    const int w = static_cast<int>(bitmap.Width());
    const int h = static_cast<int>(bitmap.Height());
    QImage image = NewPixelImage(pool, w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.Row(static_cast<std::uint32_t>(y));
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x, src += 3) {
            // Source bytes are B, G, R; the output pixel is opaque.
            dst[x] = 0xFF000000u | unsigned{src[2]} << 16 | unsigned{src[1]} << 8 | src[0];
        }
    }
    return image;
}

[[maybe_unused]] QImage Copy32(const codecs::TBitmap& bitmap, TPixelPool* pool) {
    const int w = static_cast<int>(bitmap.Width());
    const int h = static_cast<int>(bitmap.Height());
    QImage image = NewPixelImage(pool, w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = bitmap.Row(static_cast<std::uint32_t>(y));
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x, src += 4) {
            dst[x] =
                unsigned{src[3]} << 24 | unsigned{src[2]} << 16 | unsigned{src[1]} << 8 | src[0];
        }
    }
    return image;
}

}  // namespace

QImage BitmapToImage(codecs::TBitmap&& bitmap, TPixelPool* pool) {
    using codecs::PixelFormat;
    if (bitmap.Empty() || bitmap.Bits() == nullptr) return {};
    // QImage takes int sizes, so larger dimensions give a null image rather than a narrowing cast.
    if (bitmap.Width() > INT32_MAX || bitmap.Height() > INT32_MAX) return {};
    switch (bitmap.Format()) {
        case PixelFormat::Bpp1: {
            // The table is built before the move, because the bitmap is moved from on the next
            // line.
            QList<QRgb> table = ColorTable(bitmap.palette, 2);
            QImage image = WrapBitmap(std::move(bitmap), QImage::Format_Mono);
            image.setColorTable(std::move(table));
            return image;
        }
        case PixelFormat::Bpp4: {
            // Bpp4 copies the pixels, so the bitmap is still intact for reading its palette
            // afterwards.
            QImage image = Expand4(bitmap, pool);
            image.setColorTable(ColorTable(bitmap.palette, 16));
            return image;
        }
        case PixelFormat::Bpp8: {
            QList<QRgb> table = ColorTable(bitmap.palette, 256);
            QImage image = WrapBitmap(std::move(bitmap), QImage::Format_Indexed8);
            image.setColorTable(std::move(table));
            return image;
        }
        case PixelFormat::Bpp15:
            return Expand15(bitmap, pool);
        case PixelFormat::Bpp24:
            return Expand24(bitmap, pool);
        case PixelFormat::Bpp32:
            // ARGB32 is B, G, R, A in memory on little-endian machines: the same bytes.
            if constexpr (std::endian::native == std::endian::little) {
                return WrapBitmap(std::move(bitmap), QImage::Format_ARGB32);
            } else {
                return Copy32(bitmap, pool);
            }
        case PixelFormat::None:
        case PixelFormat::Custom:
            return {};
    }
    return {};
}

// Takes the image by value so that convertTo works on this copy; a null image (Format_Invalid)
// comes back unchanged.
QImage ForDisplay(QImage image) {
    switch (image.format()) {
        case QImage::Format_Invalid:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return image;
        default:
            // In place where the depth stays (ARGB32), so the pool's memory is kept.
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
            return image;
    }
}

}  // namespace quvel::imaging
