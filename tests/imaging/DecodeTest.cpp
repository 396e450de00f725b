/*
 * Checks the decoding layer end to end on real files and bytes. It covers the JPEG scale rule,
 * scaled output sizes that round up, pixel equality with libjpeg's own output, palette
 * quantization, and how errors, truncated and crafted files behave. Dispatch tests show that the
 * file extension alone chooses the decoder. File problems and reader errors leave LoadImage's
 * buffer marked loaded but empty, while an unsupported name leaves it unloaded. The BMP and ICO
 * cases build files by hand to fix depth reporting, mask transparency and which icon entry is
 * chosen.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <cstdio>

#include "TestSupport.h"
#include "codecs/CodecError.h"
#include "imaging/BitmapImage.h"
#include "imaging/BufImage.h"
#include "imaging/Decode.h"

namespace quvel::imaging {
namespace {

using codecs::PixelFormat;

// Taken together, the cases require the denominator to be the largest of 1, 2, 4 and 8 that is
// strictly below r, the smaller of the width and height ratios to the screen. So 7680 x 4320 gives
// exactly 4 and picks 2, while 7682 x 4322 is just over 4 and picks 4.
TEST(JpegScaleTest, RuleOnAFullHdScreen) {
    struct {
        std::uint32_t w, h;
        int denominator;
    } const cases[] = {
        {6000, 4000, 2},    // r = 3.125
        {4000, 3000, 2},    // r = 2.08
        {3840, 2160, 1},    // r = 2.0 exactly
        {3842, 2162, 2},    // just over 2
        {7680, 4320, 2},    // r = 4.0 exactly
        {7682, 4322, 4},    //
        {15360, 8640, 4},   // r = 8.0 exactly: 1/4, not 1/8
        {15362, 8642, 8},   //
        {20000, 20000, 8},  // r = 10.4
        {16000, 1000, 1},   // panorama: min(8.33, 0.93)
        {1000, 16000, 1},   //
        {1, 1, 1},          //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(JpegScaleDenominator(c.w, c.h, QSize(1920, 1080)), c.denominator);
    }
    // An empty screen size disables scaling, whatever the picture size.
    EXPECT_EQ(JpegScaleDenominator(6000, 4000, QSize()), 1);
}

// Uses the default options unless a test passes its own, so tests without a screen get the default
// screen; the camera test below shows it behaves like 1920 x 1080.
TDecodeResult DecodeBytes(const std::vector<std::uint8_t>& bytes, TDecodeOptions options = {}) {
    return DecodeJpeg(bytes, options);
}

// Sizes are scaled down with the screen: the rule only sees the ratios.
TEST(JpegDecodeTest, ScaledSizesWithUpwardRounding) {
    struct {
        int w, h;
        int outW, outH;
    } const cases[] = {
        {600, 400, 300, 200},   // r = 3.125 on 192 x 108: 1/2
        {400, 300, 200, 150},   // r = 2.08: 1/2
        {384, 216, 384, 216},   // r = 2.0: full size
        {601, 401, 301, 201},   // odd sizes round up
        {1536, 864, 384, 216},  // r = 8.0: 1/4
        {1545, 870, 194, 109},  // r > 8: 1/8, rounded up
        {1600, 100, 1600, 100}  // panorama: full size
    };
    TDecodeOptions options;
    options.screen = QSize(192, 108);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const TDecodeResult result = DecodeBytes(test::MakeJpeg(c.w, c.h), options);
        ASSERT_EQ(result.status, TDecodeStatus::Picture);
        EXPECT_EQ(result.image.size(), QSize(c.outW, c.outH));
        EXPECT_EQ(result.sourceFormat, PixelFormat::Bpp24);
        EXPECT_EQ(result.image.format(), QImage::Format_RGB32);
    }
}

TEST(JpegDecodeTest, CameraPictureOnFullHdScreenDecodesAtHalf) {
    const TDecodeResult result = DecodeBytes(test::MakeJpeg(6000, 4000));
    ASSERT_EQ(result.status, TDecodeStatus::Picture);
    EXPECT_EQ(result.image.size(), QSize(3000, 2000));
}

// Our pixels equal libjpeg's own RGB output with the same settings: channel order and rows.
TEST(JpegDecodeTest, PixelsMatchLibjpeg) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        // 203 x 101 on 100 x 50 gives ratios 2.03 and 2.02, so the half scale applies, with odd
        // sizes that exercise rounding.
        const std::vector<std::uint8_t> bytes = test::MakeJpeg(203, 101, 3, progressive);
        TDecodeOptions options;
        options.screen = QSize(100, 50);  // r = 2.02: 1/2
        const TDecodeResult result = DecodeBytes(bytes, options);
        ASSERT_EQ(result.status, TDecodeStatus::Picture);

        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        // These decompression settings must match the ones DecodeJpeg uses, or the pixels differ
        // and the mismatch count is not zero.
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_block_smoothing = TRUE;
        cinfo.scale_num = 1;
        cinfo.scale_denom = 2;
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        ASSERT_EQ(result.image.size(), QSize(int(cinfo.output_width), int(cinfo.output_height)));
        std::vector<JSAMPLE> row(cinfo.output_width * 3);
        int mismatches = 0;
        // Reads one scanline at a time; output_scanline is the index of the next row, so y is
        // taken before the read.
        while (cinfo.output_scanline < cinfo.output_height) {
            const int y = int(cinfo.output_scanline);
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&cinfo, rows, 1);
            for (int x = 0; x < int(cinfo.output_width); ++x) {
                const QRgb p = result.image.pixel(x, y);
                // Counts mismatching pixels instead of one expectation per channel, to avoid
                // thousands of failure lines; alpha must be opaque too.
                mismatches += qRed(p) != row[x * 3] || qGreen(p) != row[x * 3 + 1] ||
                              qBlue(p) != row[x * 3 + 2] || qAlpha(p) != 255;
            }
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        EXPECT_EQ(mismatches, 0);
    }
}

// Checks that a decode was quantized to an 8-bit palette. The highest index used must be above 1,
// so more than two colours were used, and below 236, a cap on the palette size. For grey files
// every palette entry used must have equal red, green and blue.
void ExpectQuantized(const TDecodeResult& result, bool grey) {
    ASSERT_EQ(result.status, TDecodeStatus::Picture);
    EXPECT_EQ(result.sourceFormat, PixelFormat::Bpp8);
    ASSERT_EQ(result.image.format(), QImage::Format_Indexed8);
    int maxIndex = 0;
    for (int y = 0; y < result.image.height(); ++y) {
        for (int x = 0; x < result.image.width(); ++x) {
            maxIndex = std::max<int>(maxIndex, result.image.constScanLine(y)[x]);
        }
    }
    EXPECT_LT(maxIndex, 236);
    EXPECT_GT(maxIndex, 1);  // more than two colours are used
    if (grey) {
        for (int i = 0; i <= maxIndex; ++i) {
            const QRgb c = result.image.color(i);
            EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << i;
        }
    }
}

TEST(JpegDecodeTest, GreyFilesAndPaletteDisplaysAreQuantized) {
    // A one-component file is quantized even with default options, unlike the colour files below.
    ExpectQuantized(DecodeBytes(test::MakeJpeg(64, 48, 1)), true);
    TDecodeOptions eightBit;
    eightBit.displayDepth = 8;
    // A colour file is quantized only when the display depth is 8; at depth 16 it stays 24-bit.
    ExpectQuantized(DecodeBytes(test::MakeJpeg(64, 48, 3), eightBit), false);
    TDecodeOptions sixteenBit;
    sixteenBit.displayDepth = 16;
    const TDecodeResult colour = DecodeBytes(test::MakeJpeg(64, 48, 3), sixteenBit);
    EXPECT_EQ(colour.sourceFormat, PixelFormat::Bpp24);
}

TEST(JpegDecodeTest, ErrorsAreReaderErrors) {
    // Each failure must arrive as CodecError: a four-component file, no bytes at all, and a PNG
    // signature.
    EXPECT_THROW(DecodeBytes(test::MakeJpeg(32, 32, 4)), codecs::CodecError);  // CMYK
    EXPECT_THROW(DecodeBytes({}), codecs::CodecError);
    EXPECT_THROW(DecodeBytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), codecs::CodecError);
    // The cancel flag is already set before decoding starts, so the decode must stop with an error
    // rather than return a picture.
    std::atomic<bool> cancel{true};
    TDecodeOptions cancelled;
    cancelled.cancel = &cancel;
    EXPECT_THROW(DecodeBytes(test::MakeJpeg(64, 64), cancelled), codecs::CodecError);
}

TEST(JpegDecodeTest, TruncatedFileKeepsPartialPicture) {
    std::vector<std::uint8_t> bytes = test::MakeJpeg(256, 256);
    // Keeps the first 60 percent of the bytes; the result must still be a picture at the full size
    // from the header.
    bytes.resize(bytes.size() * 6 / 10);
    const TDecodeResult result = DecodeBytes(bytes);
    ASSERT_EQ(result.status, TDecodeStatus::Picture);
    EXPECT_EQ(result.image.size(), QSize(256, 256));
}

// Every prefix of a small file either decodes or fails cleanly.
TEST(JpegDecodeTest, EveryPrefixIsDefined) {
    const std::vector<std::uint8_t> bytes = test::MakeJpeg(24, 16, 3, true);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        // The prefix runs from zero bytes up to the whole file; each must throw CodecError or give
        // the full 24 x 16 size, and any other exception fails the test.
        const std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
        try {
            const TDecodeResult result = DecodeBytes(prefix);
            EXPECT_EQ(result.image.size(), QSize(24, 16)) << n;
        } catch (const codecs::CodecError&) {
        }
    }
}

// The header promises 65000 x 65000; with a huge screen that is the output size, far above the
// 1 GiB cap: refused before anything is allocated.
TEST(JpegDecodeTest, OversizedPictureIsRefused) {
    std::vector<std::uint8_t> bytes = test::MakeJpeg(16, 16);
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        // Writes the same two bytes into both the height and width fields of the frame header; the
        // other bytes of the file are left alone.
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // SOF0: length, precision, h, w
            bytes[i + 5] = bytes[i + 7] = 0xFD;
            bytes[i + 6] = bytes[i + 8] = 0xE8;
            break;
        }
    }
    TDecodeOptions options;
    // A screen this large makes the scale rule pick 1, so the requested output is the full header
    // size, 65000 x 65000 x 4 bytes, well over 1 GiB.
    options.screen = QSize(65000, 65000);
    try {
        DecodeBytes(bytes, options);
        FAIL() << "decoded";
    } catch (const codecs::CodecError& e) {
        // Compares the exact message, so the refusal must come from the size check and not from
        // some later failure.
        EXPECT_STREQ(e.what(), codecs::kImageTooLarge);
    }
}

// Guards against crafted files: a progressive header promising 65000 x 65000 would make libjpeg
// ask for gigabytes of coefficient buffers, and hundreds of scans would keep the loader busy.
TEST(JpegDecodeTest, CraftedProgressiveFilesAreRefused) {
    std::vector<std::uint8_t> huge = test::MakeJpeg(16, 16, 3, true);
    for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC2) {  // SOF2
            huge[i + 5] = huge[i + 7] = 0xFD;
            huge[i + 6] = huge[i + 8] = 0xE8;
            break;
        }
    }
    // With the default screen the scale rule picks 1/8, and 8125 x 8125 must still be refused.
    EXPECT_THROW(DecodeBytes(huge), codecs::CodecError);  // decoded at 1/8: 8125 x 8125

    const std::vector<std::uint8_t> bytes = test::MakeJpeg(16, 16, 3, true);
    std::size_t lastScan = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        // Records the start of the last scan, marked by 0xFF 0xDA, so that this scan can be
        // copied.
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) lastScan = i;
    }
    // Assumes the file ends with the two-byte end marker; everything before it is kept and the
    // marker goes back at the end.
    const std::size_t end = bytes.size() - 2;  // EOI
    std::vector<std::uint8_t> many(bytes.begin(), bytes.begin() + long(end));
    // Appends 600 copies of the last scan, which gives the decoder hundreds of scans to read.
    for (int k = 0; k < 600; ++k)
        many.insert(many.end(), bytes.begin() + long(lastScan), bytes.begin() + long(end));
    many.insert(many.end(), bytes.begin() + long(end), bytes.end());
    try {
        DecodeBytes(many);
        FAIL() << "decoded";
    } catch (const codecs::CodecError& e) {
        // The exact message is required, so the scan limit must be the reason the file is refused.
        EXPECT_STREQ(e.what(), "Too many scans in JPEG file.");
    }
}

TEST(DispatchTest, ExtensionDecidesNotContent) {
    test::TTempFolder folder;
    // PNG bytes in a .jpg: the JPEG decoder fails; the content never redirects the dispatch.
    QByteArray png;
    QBuffer device(&png);
    device.open(QIODevice::WriteOnly);
    // Writes real PNG bytes into memory; the file is then named .jpg, so only the JPEG decoder is
    // tried.
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(&device, "png"));
    test::WriteFile(folder.File("x.jpg"), png);
    EXPECT_EQ(DecodeFile(folder.File("x.jpg"), {}).status, TDecodeStatus::ReaderError);

    TBufImage buffer;
    LoadImage(buffer, folder.File("x.jpg"), {});
    // A reader error still marks the buffer loaded, with no picture, so callers can tell a
    // finished failure from a pending load.
    EXPECT_TRUE(buffer.Loaded.load());
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_FALSE(buffer.Animated.load());

    test::WriteFile(folder.File("y.bmp"), test::MakeJpeg(8, 8));
    // JPEG bytes under a .bmp name fail too, while the same bytes as .jpeg decode, so the name
    // chooses the decoder.
    EXPECT_EQ(DecodeFile(folder.File("y.bmp"), {}).status, TDecodeStatus::ReaderError);
    test::WriteFile(folder.File("z.jpeg"), test::MakeJpeg(8, 8));
    EXPECT_EQ(DecodeFile(folder.File("z.jpeg"), {}).status, TDecodeStatus::Picture);
}

TEST(DispatchTest, FileProblemsGiveLoadedEmptyBuffers) {
    test::TTempFolder folder;
    // A named pipe and a directory, both with picture names, must give a file error just like a
    // missing file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.File("fifo.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder.Path()).mkdir("dir.jpg"));
    for (const char* name : {"missing.jpg", "fifo.jpg", "dir.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DecodeFile(folder.File(name), {}).status, TDecodeStatus::FileError);
        TBufImage buffer;
        LoadImage(buffer, folder.File(name), {});
        EXPECT_TRUE(buffer.Loaded.load());
        EXPECT_TRUE(buffer.IsEmpty());
    }
    // LoadGif reports a missing file by returning nullptr instead of throwing.
    EXPECT_EQ(LoadGif(folder.File("missing.gif")), nullptr);
}

TEST(DispatchTest, UnsupportedNameStaysUnloaded) {
    test::TTempFolder folder;
    test::WriteFile(folder.File("x.txt"), test::MakeJpeg(8, 8));
    EXPECT_EQ(DecodeFile(folder.File("x.txt"), {}).status, TDecodeStatus::Unsupported);
    TBufImage buffer;
    LoadImage(buffer, folder.File("x.txt"), {});
    // Unlike file and reader errors, an unsupported name leaves Loaded false.
    EXPECT_FALSE(buffer.Loaded.load());
}

// Converts a deterministic colour pattern into the requested format; channel values beyond 255
// wrap through qRgba, and lower-depth formats lose colours in the conversion.
QImage Pattern(int w, int h, QImage::Format format) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 37, y * 59, (x ^ y) * 13, 255));
    }
    return image.convertToFormat(format);
}

TEST(DispatchTest, LoadedPicturesArriveInTheScalersFormat) {
    // The window scales RGB32 and premultiplied ARGB32 only; the loader thread converts.
    test::TTempFolder folder;
    QImage translucent(3, 1, QImage::Format_ARGB32);
    translucent.setPixel(0, 0, qRgba(200, 100, 50, 128));
    // A fully transparent white pixel becomes all zeros once premultiplied, which tests the alpha
    // path.
    translucent.setPixel(1, 0, qRgba(255, 255, 255, 0));
    translucent.setPixel(2, 0, qRgba(10, 20, 30, 255));
    QImage palette(2, 1, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(1, 2, 3), qRgb(250, 240, 230)});
    palette.setPixel(0, 0, 0);
    palette.setPixel(1, 0, 1);
    struct Case {
        const char* name;
        QImage image;
        QImage::Format expected;
    };
    for (const Case& c :
         {Case{"alpha.png", translucent, QImage::Format_ARGB32_Premultiplied},
          Case{"palette.png", palette, QImage::Format_RGB32},
          Case{"plain.bmp", Pattern(5, 3, QImage::Format_RGB888), QImage::Format_RGB32}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image.save(folder.File(c.name)));
        TBufImage buffer;
        LoadImage(buffer, folder.File(c.name), {});
        ASSERT_FALSE(buffer.IsEmpty());
        // Alpha pictures must end up premultiplied ARGB32 and everything else RGB32, the two
        // formats the scaler accepts.
        EXPECT_EQ(buffer.Bitmap.format(), c.expected);
        // Same colours as decoded, only stored differently.
        const QImage decoded = DecodeFile(folder.File(c.name), {}).image;
        for (int x = 0; x < decoded.width(); ++x) {
            // decoded holds straight alpha, while pixel() on a premultiplied image returns
            // premultiplied values, so the decoded value is premultiplied first; opaque pixels are
            // unchanged by this.
            EXPECT_EQ(qPremultiply(decoded.pixel(x, 0)), buffer.Bitmap.pixel(x, 0)) << x;
        }
    }
    // Already in the format: the same pixels, not a copy.
    QImage plain(4, 4, QImage::Format_RGB32);
    plain.fill(Qt::red);
    // Equal bit addresses show that ForDisplay returns an image in the display format without
    // converting it.
    EXPECT_EQ(ForDisplay(plain).constBits(), plain.constBits());
}

TEST(BmpDecodeTest, QtReaderWithDeclaredDepth) {
    test::TTempFolder folder;
    struct {
        QImage::Format format;
        PixelFormat expected;
    } const cases[] = {
        {QImage::Format_RGB888, PixelFormat::Bpp24},
        {QImage::Format_Indexed8, PixelFormat::Bpp8},
        {QImage::Format_Mono, PixelFormat::Bpp1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        const QImage source = Pattern(13, 7, c.format);
        ASSERT_TRUE(source.save(folder.File("p.bmp"), "bmp"));
        // The reference is Qt's own read of the saved file, so the test checks that DecodeFile
        // matches Qt, not the source pattern, which saving may have changed.
        const QImage expected = QImage(folder.File("p.bmp"), "bmp");
        const TDecodeResult result = DecodeFile(folder.File("p.bmp"), {});
        ASSERT_EQ(result.status, TDecodeStatus::Picture);
        EXPECT_EQ(result.sourceFormat, c.expected);
        ASSERT_EQ(result.image.size(), QSize(13, 7));
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 13; ++x) {
                EXPECT_EQ(result.image.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            }
        }
    }
    // A 32-bit BMP (Qt writes 24 bits): 2 x 1 pixels, B G R A each.
    QByteArray bmp32("BM", 2);
    // Appends v as four little-endian bytes, the byte order of BMP header fields.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp32.append(char(v >> (8 * i) & 255));
    };
    // File size: 14-byte file header, 40-byte info header and 8 bytes of pixels; then reserved
    // zero and the pixel data offset 54.
    u32(14 + 40 + 8);
    u32(0);
    u32(14 + 40);
    // Info header: size 40, width 2, height 1, planes 1 and bit count 32 packed into one field, no
    // compression, image size 8, then four zero fields.
    for (std::uint32_t v : {40u, 2u, 1u, 1u | 32u << 16, 0u, 8u, 0u, 0u, 0u, 0u})
        u32(v);
    bmp32.append("\x10\x20\x30\xff\x40\x50\x60\xff", 8);
    test::WriteFile(folder.File("p32.bmp"), bmp32);
    const TDecodeResult result32 = DecodeFile(folder.File("p32.bmp"), {});
    ASSERT_EQ(result32.status, TDecodeStatus::Picture);
    EXPECT_EQ(result32.sourceFormat, PixelFormat::Bpp32);
    // The second pixel's bytes are 0x40 0x50 0x60 in blue, green, red order, so it reads as red
    // 0x60, green 0x50, blue 0x40.
    EXPECT_EQ(result32.image.pixel(1, 0), qRgb(0x60, 0x50, 0x40));

    // A six-byte file with a valid signature but no headers must give a reader error, not a crash
    // or a file error.
    test::WriteFile(folder.File("bad.bmp"), QByteArray("BM\x10\0\0\0", 6));
    EXPECT_EQ(DecodeFile(folder.File("bad.bmp"), {}).status, TDecodeStatus::ReaderError);
}

// An icon file built by hand: each entry a 32-bit BMP image with an AND mask.
struct TIcon {
    int size;
    // Width and height of a square entry in pixels; the bit depth is written into both the
    // directory entry and the image header.
    int depth;  // 32: alpha from the pixels; 24: opaque, the mask decides
    QRgb colour;
};

// Builds an icon file: a 6-byte header, one 16-byte directory entry per icon, then each image.
// Each image has a 40-byte header, bottom-up rows in blue, green, red order with alpha at depth
// 32, and a one-bit AND mask. The left half of every icon is transparent.
QByteArray MakeIco(const std::vector<TIcon>& icons) {
    auto u16 = [](QByteArray& b, int v) { b.append(char(v & 255)).append(char(v >> 8 & 255)); };
    auto u32 = [&](QByteArray& b, std::uint32_t v) {
        u16(b, int(v & 0xFFFF));
        u16(b, int(v >> 16));
    };
    std::vector<QByteArray> images;
    for (const TIcon& icon : icons) {
        QByteArray img;
        const int s = icon.size;
        u32(img, 40);
        u32(img, std::uint32_t(s));
        // The declared height is twice the size because it covers the colour rows and the mask
        // rows together.
        u32(img, std::uint32_t(s * 2));
        u16(img, 1);
        u16(img, icon.depth);
        u32(img, 0);
        for (int i = 0; i < 5; ++i)
            u32(img, 0);
        // Mask rows are padded to 32 bits: for size 16, (16 + 31) / 32 * 4 gives 4 bytes per row.
        const int maskStride = (s + 31) / 32 * 4;
        QByteArray mask(maskStride * s, '\0');
        for (int y = s - 1; y >= 0; --y) {  // bottom-up
            for (int x = 0; x < s; ++x) {
                // The left half is transparent (alpha 0 / mask bit set).
                const bool transparent = x < s / 2;
                img.append(char(qBlue(icon.colour))).append(char(qGreen(icon.colour)));
                img.append(char(qRed(icon.colour)));
                if (icon.depth == 32) img.append(transparent ? '\0' : '\xff');
                // Mask row s - 1 - y is filled while colour row y is written, so both are stored
                // bottom-up; the most significant bit is the leftmost pixel.
                if (transparent) mask[(s - 1 - y) * maskStride + x / 8] |= char(0x80 >> (x % 8));
            }
            // Pads each colour row to 4 bytes; img's size also counts the 40-byte header, which is
            // itself a multiple of 4, so the padding still comes out right.
            while (img.size() % 4)
                img.append('\0');
        }
        img.append(mask);
        images.push_back(img);
    }
    QByteArray file;
    u16(file, 0);
    u16(file, 1);
    u16(file, int(icons.size()));
    // Image data starts after the 6-byte header and the directory; each entry's offset then moves
    // on by the size of the images before it.
    std::uint32_t offset = 6 + 16 * std::uint32_t(icons.size());
    for (std::size_t i = 0; i < icons.size(); ++i) {
        file.append(char(icons[i].size)).append(char(icons[i].size)).append('\0').append('\0');
        u16(file, 1);
        u16(file, icons[i].depth);
        u32(file, std::uint32_t(images[i].size()));
        u32(file, offset);
        offset += std::uint32_t(images[i].size());
    }
    for (const QByteArray& img : images)
        file.append(img);
    return file;
}

TEST(IcoDecodeTest, TransparentPixelsAreWhite) {
    test::TTempFolder folder;
    for (const int depth : {32, 24}) {
        SCOPED_TRACE(depth);
        test::WriteFile(folder.File("i.ico"), MakeIco({{16, depth, qRgb(200, 10, 20)}}));
        const TDecodeResult result = DecodeFile(folder.File("i.ico"), {});
        ASSERT_EQ(result.status, TDecodeStatus::Picture);
        ASSERT_EQ(result.image.size(), QSize(16, 16));
        // Pixel (2, 5) lies in the transparent left half and must come out white at both depths;
        // (12, 5) keeps the icon colour.
        EXPECT_EQ(result.image.pixel(2, 5), qRgb(255, 255, 255));
        EXPECT_EQ(result.image.pixel(12, 5), qRgb(200, 10, 20));
    }
}

// Two 32-pixel entries exist, at 24 and 32 bits; the 32-bit one, colour 4, must win over it and
// over the 30- and 48-pixel entries.
TEST(IcoDecodeTest, PicksNearest32DeepestFirst) {
    test::TTempFolder folder;
    const QByteArray ico = MakeIco({{16, 32, qRgb(1, 1, 1)},
                                    {48, 32, qRgb(2, 2, 2)},
                                    {32, 24, qRgb(3, 3, 3)},
                                    {32, 32, qRgb(4, 4, 4)},
                                    {30, 32, qRgb(5, 5, 5)}});
    test::WriteFile(folder.File("m.ico"), ico);
    const TDecodeResult result = DecodeFile(folder.File("m.ico"), {});
    ASSERT_EQ(result.status, TDecodeStatus::Picture);
    ASSERT_EQ(result.image.size(), QSize(32, 32));
    EXPECT_EQ(result.image.pixel(20, 5), qRgb(4, 4, 4));

    // Thirty bytes hold the header, the first directory entry and part of the second, so the file
    // is cut inside its directory.
    test::WriteFile(folder.File("bad.ico"), ico.left(30));
    EXPECT_EQ(DecodeFile(folder.File("bad.ico"), {}).status, TDecodeStatus::ReaderError);
}

}  // namespace
}  // namespace quvel::imaging
