/*
 * Decodes one picture file into a QImage for the loader thread. DecodeFile picks a decoder from
 * the file name, reads the file through TFileBytes and turns exceptions into a status and message.
 * PNG goes through this program's codec and BitmapToImage, BMP and ICO through Qt's QImageReader,
 * and GIF through ReadGif, while PSD and TIFF give no picture. LoadImage writes the display form,
 * the optional display copy and the Animated flag into a TBufImage before setting Loaded, which
 * lets other threads read them once they see Loaded.
 */
#include "imaging/Decode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <bit>
#include <cstdlib>
#include <new>
#include <vector>

#include "codecs/ByteReader.h"
#include "codecs/CodecError.h"
#include "codecs/PngReader.h"
#include "imaging/BitmapImage.h"
#include "imaging/BufImage.h"
#include "imaging/FileBytes.h"
#include "imaging/ImageUtils.h"

namespace quvel::imaging {

namespace {

using TDecoder = TDecodeResult (*)(std::span<const std::uint8_t>, const TDecodeOptions&);

// Dispatch by extension, in this fixed order. Wiring a reader in is a change to its decoder
// below, not here.
TDecoder DecoderFor(QStringView name) {
    // A name that matches several tests gets the first decoder listed.
    if (IsJpeg(name)) return DecodeJpeg;
    if (IsBmp(name)) return DecodeBmp;
    if (IsPng(name)) return DecodePng;
    if (IsGif(name)) return DecodeGif;
    if (IsPsd(name)) return DecodePsd;
    if (IsTiff(name)) return DecodeTiff;
    if (IsIco(name)) return DecodeIco;
    return nullptr;
}

// A decoder whose reader has not landed yet: it finishes without a picture.
TDecodeResult NoReaderYet() {
    return {};
}

QByteArray RawBytes(std::span<const std::uint8_t> bytes) {
    // fromRawData does not copy: the QByteArray reads the caller's bytes in place, so they must
    // outlive it.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

// The formats BitmapToImage produces; anything else from Qt's readers is converted to them.
QImage ReadyToPaint(QImage image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_Indexed8:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            return image;
        default:
            // Any other format from Qt becomes ARGB32 when it carries alpha and RGB32 otherwise.
            return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32);
    }
}

// Qt's readers refuse pictures above their allocation limit; ours is the bitmap cap.
constexpr int kQtAllocationLimitMiB = static_cast<int>(codecs::kMaxBitmapBytes >> 20);

QImage ReadWithQt(std::span<const std::uint8_t> bytes, const char* format, int imageNumber) {
    QByteArray data = RawBytes(bytes);
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, format);
    // Qt takes the limit in MiB; shifting the byte cap right by 20 converts it, so a 1 GiB cap
    // gives 1024.
    reader.setAllocationLimit(kQtAllocationLimitMiB);
    // Orientation metadata is not applied: the picture comes back as stored.
    reader.setAutoTransform(false);
    // Image 0 is where the reader starts, so only later entries need a jump; a failed jump or read
    // becomes a CodecError carrying Qt's error text.
    if (imageNumber > 0 && !reader.jumpToImage(imageNumber)) {
        throw codecs::CodecError(reader.errorString().toStdString());
    }
    QImage image = reader.read();
    if (image.isNull()) throw codecs::CodecError(reader.errorString().toStdString());
    return image;
}

codecs::PixelFormat FormatOfBits(int bits) {
    switch (bits) {
        case 1:
            return codecs::PixelFormat::Bpp1;
        case 4:
            return codecs::PixelFormat::Bpp4;
        case 8:
            return codecs::PixelFormat::Bpp8;
        case 16:
            return codecs::PixelFormat::Bpp15;
        case 24:
            return codecs::PixelFormat::Bpp24;
        case 32:
            return codecs::PixelFormat::Bpp32;
        default:
            return codecs::PixelFormat::None;
    }
}

// The bit count a BMP file declares (0 when the header cannot tell).
int BmpBitCount(std::span<const std::uint8_t> bytes) {
    try {
        codecs::ByteReader reader(bytes);
        // The info header size follows the 14-byte file header. A 12-byte header stores width and
        // height as 16-bit values, so its bit count sits at 14 + 4 + 2 + 2 + 2 = 24; larger
        // headers use 32-bit sizes and put it at 28.
        reader.Seek(14);
        const std::uint32_t headerSize = reader.U32LE();
        reader.Seek(headerSize == 12 ? 24 : 28);
        return reader.U16LE();
    } catch (const codecs::CodecError&) {
        // A file too short for these reads gives 0, which FormatOfBits maps to None.
        return 0;
    }
}

struct TIconEntry {
    int index = -1;
    int width = 0;
    int height = 0;
    int depth = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// The icon nearest to the standard size 32 x 32; among equals the deepest colour, then the
// first in the file.
TIconEntry PickIcon(std::span<const std::uint8_t> bytes) {
    codecs::ByteReader reader(bytes, "Invalid icon file.");
    // Directory header: a zero word, type 1 or 2, and a non-zero entry count, followed by one
    // 16-byte entry each.
    if (reader.U16LE() != 0) throw codecs::CodecError("Invalid icon file.");
    const int type = reader.U16LE();
    if (type != 1 && type != 2) throw codecs::CodecError("Invalid icon file.");
    const int count = reader.U16LE();
    if (count == 0) throw codecs::CodecError("Invalid icon file.");
    TIconEntry best;
    for (int i = 0; i < count; ++i) {
        TIconEntry e;
        e.index = i;
        e.width = reader.U8();
        e.height = reader.U8();
        const int colours = reader.U8();
        reader.Skip(3);  // reserved, planes
        e.depth = reader.U16LE();
        e.size = reader.U32LE();
        e.offset = reader.U32LE();
        if (e.width == 0) e.width = 256;
        if (e.height == 0) e.height = 256;
        // With no bit count, depth comes from the colour count: 16 colours give bit_width(15) = 4,
        // 2 colours give 1, and 0 colours is taken as 8.
        if (e.depth == 0) e.depth = colours == 0 ? 8 : std::bit_width(unsigned(colours - 1));
        const auto distance = [](const TIconEntry& x) {
            return std::abs(x.width - 32) + std::abs(x.height - 32);
        };
        // Distance sums the difference from 32 in each direction. 48 x 48 and 16 x 16 both score
        // 32, so the deeper one wins, and the strict comparisons keep the earlier entry on a full
        // tie.
        if (best.index < 0 || distance(e) < distance(best) ||
            (distance(e) == distance(best) && e.depth > best.depth)) {
            best = e;
        }
    }
    return best;
}

// Qt's reader uses the alpha of 32-bit icons but ignores the AND mask of the others; the mask
// is what makes their pixels transparent. Returns the mask rows (top-down, 1 = transparent)
// of a bitmap entry below 32 bits, or nothing (a PNG entry, a 32-bit one, a damaged one).
std::vector<std::span<const std::uint8_t>> IconMask(std::span<const std::uint8_t> bytes,
                                                    const TIconEntry& entry, QSize size) {
    try {
        codecs::ByteReader reader(bytes);
        reader.Seek(entry.offset);
        const std::uint32_t headerSize = reader.U32LE();
        if (headerSize < 40) return {};  // not a bitmap header (a PNG starts 0x89 'P' ...)
        const auto width = static_cast<std::int32_t>(reader.U32LE());
        // The stored height covers the colour rows and the mask rows together, so half of it is
        // the picture height.
        const auto height = static_cast<std::int32_t>(reader.U32LE()) / 2;
        reader.Skip(2);
        const int bits = reader.U16LE();
        // Skips compression, image size and the two resolution fields to reach the colour count.
        reader.Skip(16);
        const std::uint32_t coloursUsed = reader.U32LE();
        // A mask is used only when its size matches the image Qt decoded.
        if (bits >= 32 || bits <= 0 || width != size.width() || height != size.height() ||
            height <= 0) {
            return {};
        }
        const std::size_t paletteBytes =
            bits <= 8 ? std::size_t{coloursUsed ? coloursUsed : 1u << bits} * 4 : 0;
        const std::size_t xorStride = codecs::RowStride(std::uint32_t(width), bits);
        const std::size_t maskStride = codecs::RowStride(std::uint32_t(width), 1);
        reader.Seek(entry.offset + std::size_t{headerSize} + paletteBytes);
        // The colour rows come first, and the mask rows follow them.
        reader.Skip(xorStride * std::size_t(height));
        std::vector<std::span<const std::uint8_t>> rows(static_cast<std::size_t>(height));
        // The returned spans point into bytes, which must outlive the vector.
        const std::span<const std::uint8_t> data = reader.Data();
        const std::size_t start = reader.Position();
        reader.Skip(maskStride * std::size_t(height));  // throws when the mask is cut short
        for (int y = 0; y < height; ++y) {              // bottom-up in the file
            // For height 32, file row 0 becomes picture row 31.
            rows[std::size_t(height - 1 - y)] =
                data.subspan(start + std::size_t(y) * maskStride, maskStride);
        }
        return rows;
    } catch (const codecs::CodecError&) {
        return {};
    }
}

}  // namespace

const char* PixelFormatName(codecs::PixelFormat format) {
    switch (format) {
        case codecs::PixelFormat::Bpp1:
            return "1bit";
        case codecs::PixelFormat::Bpp4:
            return "4bit";
        case codecs::PixelFormat::Bpp8:
            return "8bit";
        case codecs::PixelFormat::Bpp15:
            return "15bit";
        case codecs::PixelFormat::Bpp24:
            return "24bit";
        case codecs::PixelFormat::Bpp32:
            return "32bit";
        case codecs::PixelFormat::Custom:
            return "custom";
        case codecs::PixelFormat::None:
            return "none";
    }
    // Reached only for a value outside the listed enumerators.
    return "none";
}

TDecodeResult FromBitmap(codecs::TBitmap&& bitmap, const TDecodeOptions& options) {
    TDecodeResult result;
    result.sourceFormat = bitmap.Format();
    result.image = BitmapToImage(std::move(bitmap), options.pool);
    // A null image from BitmapToImage, such as from an empty or Custom bitmap, is reported as
    // Empty.
    result.status = result.image.isNull() ? TDecodeStatus::Empty : TDecodeStatus::Picture;
    return result;
}

TDecodeResult DecodeBmp(std::span<const std::uint8_t> bytes, const TDecodeOptions&) {
    TDecodeResult result;
    result.image = ReadyToPaint(ReadWithQt(bytes, "bmp", 0));
    // The source format comes from the file's header; when that is unreadable or unlisted, Qt's
    // depth chooses between Bpp8 and Bpp32.
    result.sourceFormat = FormatOfBits(BmpBitCount(bytes));
    if (result.sourceFormat == codecs::PixelFormat::None) {
        result.sourceFormat =
            result.image.depth() <= 8 ? codecs::PixelFormat::Bpp8 : codecs::PixelFormat::Bpp32;
    }
    result.status = TDecodeStatus::Picture;
    return result;
}

TDecodeResult DecodeIco(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    const TIconEntry entry = PickIcon(bytes);
    const QImage icon =
        ReadWithQt(bytes, "ico", entry.index).convertToFormat(QImage::Format_ARGB32);
    const auto mask = IconMask(bytes, entry, icon.size());
    // Drawn over white: transparent icon pixels stay white.
    TDecodeResult result;
    result.image = NewPixelImage(options.pool, icon.width(), icon.height(), QImage::Format_RGB32);
    for (int y = 0; y < icon.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(result.image.scanLine(y));
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = src[x];
            const bool masked =
                !mask.empty() && (mask[std::size_t(y)][std::size_t(x) / 8] & (0x80 >> (x % 8)));
            const unsigned a = masked ? 0 : qAlpha(p);
            // Blends over white with rounding: a = 0 gives 255, a = 255 keeps c, and c = 0 at a =
            // 128 gives (255 * 127 + 127) / 255 = 127.
            const auto over = [a](unsigned c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            dst[x] = qRgb(over(qRed(p)), over(qGreen(p)), over(qBlue(p)));
        }
    }
    // The output is opaque RGB, so Bpp24 is reported whatever the icon's depth.
    result.sourceFormat = codecs::PixelFormat::Bpp24;
    result.status = TDecodeStatus::Picture;
    return result;
}

TDecodeResult DecodePng(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    codecs::TPNGGraphic png;
    png.LoadFromBytes(bytes);
    // LoadFromBytes throws CodecError on a bad file, which DecodeFile turns into ReaderError.
    return FromBitmap(png.TakeBitmap(), options);
}

TDecodeResult DecodePsd(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    // HOOK(psd): return FromBitmap(<codecs::TPSDGraphic's bitmap read from bytes>, options);
    (void)bytes;
    (void)options;
    return NoReaderYet();
}

TDecodeResult DecodeTiff(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    // HOOK(tiff): return FromBitmap(<codecs::TTIFFGraphic's bitmap read from bytes>, options);
    (void)bytes;
    (void)options;
    return NoReaderYet();
}

TDecodeResult DecodeGif(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    TGifPtr gif = ReadGif(bytes);
    const int frames = GifFrameCount(*gif);
    TDecodeResult result;
    // A multi-frame GIF is decoded here only when gifFirstFrame asks for it; otherwise its result
    // has no image.
    if (frames == 1 || options.gifFirstFrame) {
        result = FromBitmap(GifToBitmap(*gif, options.displayDepth), options);
    }
    result.frames = frames;
    // The animation is not kept here: LoadGif reads the file again when the entry is shown.
    if (frames != 1) result.status = TDecodeStatus::Animated;
    return result;
}

TDecodeResult DecodeFile(const QString& path, const TDecodeOptions& options) {
    const TDecoder decoder = DecoderFor(path);
    TDecodeResult result;
    if (!decoder) {
        result.status = TDecodeStatus::Unsupported;
        return result;
    }
    try {
        // The file bytes live until the decoder returns, which covers every span the decoders take
        // of them.
        const TFileBytes file(path, options.pool);
        return decoder(file.Bytes(), options);
    } catch (const TFileError& e) {
        result.status = TDecodeStatus::FileError;
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        result.status = TDecodeStatus::ReaderError;
        result.error = "Out of memory.";
    } catch (const std::exception& e) {
        result.status = TDecodeStatus::ReaderError;
        result.error = e.what();
    }
    return result;
}

void LoadImage(TBufImage& buffer, const QString& path, const TDecodeOptions& options,
               const TPrepareDisplay& prepare) {
    TDecodeResult result;
    try {
        result = DecodeFile(path, options);
    } catch (...) {
        // DecodeFile does not throw; this only guards the loader thread.
        result.status = TDecodeStatus::ReaderError;
    }
    // An unsupported file leaves the buffer untouched, and Loaded is never set.
    if (result.status == TDecodeStatus::Unsupported) return;
    if (result.status == TDecodeStatus::Picture) {
        buffer.Bitmap = ForDisplay(std::move(result.image));
        buffer.SourceFormat = result.sourceFormat;
        // The display copy is made from the converted picture, so prepare sees RGB32 or
        // premultiplied ARGB32.
        if (prepare && !buffer.IsEmpty()) {
            try {
                buffer.DisplayCopy = prepare(buffer.Bitmap);
            } catch (...) {
                // Only a shortcut: without it the window scales the picture itself.
                buffer.DisplayCopy = nullptr;
            }
        }
    }
    // Error statuses also reach this point, so such a buffer is marked Loaded with a null Bitmap.
    if (result.status == TDecodeStatus::Animated) buffer.Animated.store(true);
    // Set last, after every other field, because readers take it as the sign that the rest is
    // written.
    buffer.Loaded.store(true);
}

TGifPtr LoadGif(const QString& path) {
    try {
        // The bytes are read without a pool, and any failure gives nullptr.
        const TFileBytes file(path, nullptr);
        return ReadGif(file.Bytes());
    } catch (...) {
        return nullptr;
    }
}

}  // namespace quvel::imaging
