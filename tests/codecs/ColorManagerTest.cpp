/*
 * Tests TColorManager, which converts scanlines between schemes, sample widths and sample counts
 * given by source and target setters, and builds grey and colour palettes with an optional gamma
 * table. Tests set both sides through Make, then call ConvertScanline with a pixel count and an
 * eight-bit mask that picks which pixels to convert. Unsupported pairs surface from the conversion
 * call as EColorConversionError, carrying one of the k-prefixed texts. Undersized buffers or
 * planes throw std::length_error instead.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "codecs/ColorManager.h"

namespace quvel::codecs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One side of a conversion: its scheme, bits per sample and samples per pixel.
struct Side {
    ColorScheme scheme;
    int bits;
    int samples;
};

// Builds a manager from both descriptions; options default to none, so tests that need a byte swap
// or gamma pass them explicitly.
TColorManager Make(Side src, Side dst, ColorOptions srcOptions = ColorOptions::None,
                   ColorOptions dstOptions = ColorOptions::None) {
    TColorManager cm;
    cm.SetSourceColorScheme(src.scheme);
    cm.SetSourceBitsPerSample(src.bits);
    cm.SetSourceSamplesPerPixel(src.samples);
    cm.SetSourceOptions(srcOptions);
    cm.SetTargetColorScheme(dst.scheme);
    cm.SetTargetBitsPerSample(dst.bits);
    cm.SetTargetSamplesPerPixel(dst.samples);
    cm.SetTargetOptions(dstOptions);
    return cm;
}

// Converts count pixels into a target prefilled with fill.
Bytes Convert(TColorManager& cm, const Bytes& src, std::size_t count, std::uint8_t mask = 0xFF,
              std::size_t targetBytes = 0, std::uint8_t fill = 0) {
    // The default target size is the pixel count times TargetBitsPerPixel, rounded up to whole
    // bytes. For example, four 4-bit pixels take 2 bytes, and three 5-bit pixels take 15 bits,
    // which round up to 2 bytes.
    if (targetBytes == 0)
        targetBytes = (count * static_cast<std::size_t>(cm.TargetBitsPerPixel()) + 7) / 8;
    Bytes out(targetBytes, fill);
    cm.ConvertScanline(src, mask, count, out);
    return out;
}

// Returns the text of an EColorConversionError, or an empty string when nothing is thrown; other
// exception types pass through.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EColorConversionError& e) {
        return e.what();
    }
    return "";
}

// A fresh manager already converts 8-bit RGB to 8-bit BGR and has its gamma table built. Each
// pixel's first and third bytes trade places.
TEST(ColorManager, StartsAsRgbToBgrWithGammaForOnePointZeroAndTwoPointTwo) {
    TColorManager cm;
    EXPECT_EQ(cm.SourceColorScheme(), ColorScheme::RGB);
    EXPECT_EQ(cm.TargetColorScheme(), ColorScheme::BGR);
    EXPECT_EQ(cm.SourceBitsPerSample(), 8);
    EXPECT_EQ(cm.TargetSamplesPerPixel(), 3);
    EXPECT_EQ(cm.GammaTable()[128], 186);
    EXPECT_EQ(Convert(cm, {1, 2, 3, 4, 5, 6}, 2), (Bytes{3, 2, 1, 6, 5, 4}));
}

// Bits per sample must lie in 1 to 16 and samples per pixel in 1 to 4. Subsampling factors of 3 or
// 0 are refused. A second factor larger than the first gets its own text, and (4, 2) is accepted.
TEST(ColorManager, SettersRefuseOutOfRangeValuesWithTheirTexts) {
    TColorManager cm;
    for (int bits : {0, 17, -1}) {
        EXPECT_EQ(ErrorOf([&] { cm.SetSourceBitsPerSample(bits); }), kBadBitsPerSample);
        EXPECT_EQ(ErrorOf([&] { cm.SetTargetBitsPerSample(bits); }), kBadBitsPerSample);
    }
    for (int samples : {0, 5}) {
        EXPECT_EQ(ErrorOf([&] { cm.SetSourceSamplesPerPixel(samples); }), kBadSamplesPerPixel);
        EXPECT_EQ(ErrorOf([&] { cm.SetTargetSamplesPerPixel(samples); }), kBadSamplesPerPixel);
    }
    EXPECT_EQ(ErrorOf([&] {
                  cm.SetYCbCrFactors({0.299f, 0.587f, 0.114f}, 3, 1);
              }),
              kBadSubsampling);
    EXPECT_EQ(ErrorOf([&] {
                  cm.SetYCbCrFactors({0.299f, 0.587f, 0.114f}, 2, 0);
              }),
              kBadSubsampling);
    EXPECT_EQ(ErrorOf([&] {
                  cm.SetYCbCrFactors({0.299f, 0.587f, 0.114f}, 1, 2);
              }),
              kBadSubsamplingOrder);
    cm.SetYCbCrFactors({0.299f, 0.587f, 0.114f}, 4, 2);
    EXPECT_EQ(cm.YCbCrSubsampling(), (std::array<int, 2>{4, 2}));
    // The old values stay after a refusal.
    EXPECT_EQ(cm.SourceBitsPerSample(), 8);
    // Because the error derives from CodecError, callers that catch CodecError also catch
    // conversion errors.
    EXPECT_TRUE((std::is_base_of_v<CodecError, EColorConversionError>));
}

// The Alpha option is dropped on a scheme without alpha and added by the scheme when it has alpha,
// whatever order the calls come in.
TEST(ColorManager, AlphaFollowsTheScheme) {
    TColorManager cm;
    cm.SetSourceOptions(ColorOptions::Alpha | ColorOptions::ByteSwap);
    EXPECT_EQ(cm.SourceOptions(), ColorOptions::ByteSwap);  // RGB has no alpha
    cm.SetSourceColorScheme(ColorScheme::RGBA);
    EXPECT_EQ(cm.SourceOptions(), ColorOptions::ByteSwap | ColorOptions::Alpha);
    cm.SetTargetColorScheme(ColorScheme::BGRA);
    cm.SetTargetOptions(ColorOptions::ApplyGamma);
    EXPECT_EQ(cm.TargetOptions(), ColorOptions::ApplyGamma | ColorOptions::Alpha);
}

// Widths round up to a stored format. A 2-bit sample lives in a 4-bit pixel. 16-bit samples are
// stored as 8 bits. Three samples of up to 5 bits use the 16-bit Bpp15 layout, and 6 bits or more
// use Bpp24. Combinations with no stored format are Custom, with bits times samples per pixel.
TEST(ColorManager, TargetPixelFormat) {
    struct Case {
        int bits, samples;
        PixelFormat format;
        int bpp;
    };
    for (const Case& c :
         {Case{1, 1, PixelFormat::Bpp1, 1}, Case{2, 1, PixelFormat::Bpp4, 4},
          Case{4, 1, PixelFormat::Bpp4, 4}, Case{5, 1, PixelFormat::Custom, 5},
          Case{8, 1, PixelFormat::Bpp8, 8}, Case{16, 1, PixelFormat::Bpp8, 8},
          Case{1, 3, PixelFormat::Bpp15, 16}, Case{5, 3, PixelFormat::Bpp15, 16},
          Case{6, 3, PixelFormat::Bpp24, 24}, Case{16, 3, PixelFormat::Bpp24, 24},
          Case{8, 4, PixelFormat::Bpp32, 32}, Case{16, 4, PixelFormat::Bpp32, 32},
          Case{4, 4, PixelFormat::Custom, 16}, Case{8, 2, PixelFormat::Custom, 16}}) {
        TColorManager cm;
        cm.SetTargetBitsPerSample(c.bits);
        cm.SetTargetSamplesPerPixel(c.samples);
        EXPECT_EQ(cm.TargetPixelFormat(), c.format) << c.bits << "x" << c.samples;
        EXPECT_EQ(cm.TargetBitsPerPixel(), c.bpp) << c.bits << "x" << c.samples;
    }
}

// Setters accept each of these descriptions; the refusal only comes when converting. Pairs where
// one side has one sample and the other several give kIndexedMismatch. Grey and indexed do not
// convert into each other. Colour sides at 12 or 5 bits are not converted.
TEST(ColorManager, ConversionChoiceErrors) {
    struct Case {
        Side src, dst;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{ColorScheme::RGB, 8, 3}, {ColorScheme::Indexed, 8, 1}, kIndexedMismatch},
        {{ColorScheme::Grey, 8, 1}, {ColorScheme::BGR, 8, 3}, kIndexedMismatch},
        {{ColorScheme::Indexed, 8, 1}, {ColorScheme::RGB, 8, 3}, kIndexedMismatch},
        {{ColorScheme::Grey, 8, 1}, {ColorScheme::GreyAlpha, 8, 2}, kIndexedMismatch},
        {{ColorScheme::RGB, 8, 3}, {ColorScheme::GreyAlpha, 8, 2}, kNoConversion},
        {{ColorScheme::CMY, 8, 3}, {ColorScheme::BGR, 8, 3}, kNoConversion},
        {{ColorScheme::Unknown, 8, 3}, {ColorScheme::BGR, 8, 3}, kNoConversion},
        {{ColorScheme::RGB, 8, 3}, {ColorScheme::CMYK, 8, 4}, kNoConversion},
        {{ColorScheme::Grey, 4, 1}, {ColorScheme::Indexed, 4, 1}, kNoConversion},
        {{ColorScheme::Indexed, 8, 1}, {ColorScheme::Grey, 8, 1}, kNoConversion},
        {{ColorScheme::Grey, 16, 1}, {ColorScheme::Grey, 4, 1}, kNoConversion},
        {{ColorScheme::RGB, 12, 3}, {ColorScheme::BGR, 8, 3}, kNoConversion},
        {{ColorScheme::RGB, 8, 3}, {ColorScheme::BGR, 5, 3}, kNoConversion},
        // Pixels too small for their scheme would be read or written past their ends.
        {{ColorScheme::RGBA, 8, 3}, {ColorScheme::BGRA, 8, 4}, kBadSamplesPerPixel},
        {{ColorScheme::RGB, 8, 3}, {ColorScheme::BGRA, 8, 3}, kBadSamplesPerPixel},
    };
    for (const Case& c : cases) {
        TColorManager cm = Make(c.src, c.dst);
        // 64 source bytes are enough for two pixels of any case, so the only possible failure is
        // the choice of conversion.
        EXPECT_EQ(ErrorOf([&] { Convert(cm, Bytes(64), 2); }), c.error)
            << static_cast<int>(c.src.scheme) << " -> " << static_cast<int>(c.dst.scheme);
    }
}

// Each case keeps the same scheme, with one sample per pixel on both sides, so only the sample
// width changes.
TEST(ColorManager, RepackingScalesValuesToTheTargetWidth) {
    struct Case {
        ColorScheme scheme;
        int from, to;
        Bytes src;
        std::size_t count;
        Bytes want;
    };
    const std::vector<Case> cases = {
        // 2 -> 4 bits: 0, 1, 2, 3 become 0, 5, 10, 15.
        {ColorScheme::Grey, 2, 4, {0b00011011}, 4, {0x05, 0xAF}},
        {ColorScheme::Indexed, 2, 4, {0b00011011}, 4, {0x05, 0xAF}},
        // Same width: copied.
        {ColorScheme::Indexed, 4, 4, {0x12, 0x34}, 3, {0x12, 0x34}},
        {ColorScheme::Grey, 1, 1, {0b10110000}, 4, {0b10110000}},
        // Narrower: truncated.
        // Narrower: truncated; a 2-bit target still has 4-bit pixels (values 0..3).
        {ColorScheme::Grey, 4, 2, {0x0F, 0x7A}, 4, {0x03, 0x12}},
        {ColorScheme::Grey, 1, 8, {0b10100000}, 3, {255, 0, 255}},
        // Odd widths straddle bytes.
        {ColorScheme::Grey,
         3,
         8,
         {0b11100101, 0b00000000},
         3,
         {7 * 255 / 7, 1 * 255 / 7, 2 * 255 / 7}},
        {ColorScheme::Grey, 8, 5, {255, 0, 128}, 3, {0b11111000, 0b00011110}},
        // A 16-bit index source: little-endian unless swapped, then reduced to the 8-bit layout.
        {ColorScheme::Indexed, 16, 16, {0xFF, 0xFF, 0x00, 0x80}, 2, {255, 127}},
    };
    for (const Case& c : cases) {
        TColorManager cm = Make({c.scheme, c.from, 1}, {c.scheme, c.to, 1});
        EXPECT_EQ(Convert(cm, c.src, c.count), c.want) << c.from << " -> " << c.to;
    }
    // With the swap, bytes 0x80 0x00 read as 0x8000; 32768 × 255 / 65535 = 127.5 truncates to 127,
    // and 0x0101 gives 1.
    TColorManager swapped =
        Make({ColorScheme::Indexed, 16, 1}, {ColorScheme::Indexed, 8, 1}, ColorOptions::ByteSwap);
    EXPECT_EQ(Convert(swapped, {0x80, 0x00, 0x01, 0x01}, 2), (Bytes{127, 1}));
}

// 16-bit values reduce to 8 bits as v × 255 / 65535, truncated, so both 0x8000 and 0x7FFF give
// 127.
TEST(ColorManager, SixteenBitSamplesAreSwappedThenTruncated) {
    // Grey (and grey + alpha) into an 8-bit grey target: the first sample.
    TColorManager grey =
        Make({ColorScheme::GreyAlpha, 16, 2}, {ColorScheme::Grey, 8, 1}, ColorOptions::ByteSwap);
    // Each 4-byte pixel keeps only its first sample, so the alpha bytes 0 and 9 never reach the
    // output.
    EXPECT_EQ(Convert(grey, {0xFF, 0xFF, 0, 0, 0x80, 0x00, 9, 9, 0x7F, 0xFF, 0, 0}, 3),
              (Bytes{255, 127, 127}));
    TColorManager little = Make({ColorScheme::Grey, 16, 1}, {ColorScheme::Grey, 8, 1});
    // Without the swap, bytes 00 80 are 0x8000, giving 127, while FF 00 is 0x00FF, which reduces
    // to 0.
    EXPECT_EQ(Convert(little, {0x00, 0x80, 0xFF, 0x00}, 2), (Bytes{127, 0}));

    TColorManager rgb =
        Make({ColorScheme::RGB, 16, 3}, {ColorScheme::BGR, 8, 3}, ColorOptions::ByteSwap);
    // 0x0102 = 258 reduces to 1. The BGR target then reverses the three components.
    EXPECT_EQ(Convert(rgb, {0xFF, 0xFF, 0x80, 0x00, 0x01, 0x02}, 1), (Bytes{1, 127, 255}));
}

// Each case runs with two pixels, to catch wrong pixel strides, and once more through a mask to
// compare the masked path with the unmasked one.
TEST(ColorManager, RgbFamilyReordersAndHandlesAlpha) {
    struct Case {
        ColorScheme from, to;
        Bytes src;
        Bytes want;
    };
    const std::vector<Case> cases = {
        {ColorScheme::RGB, ColorScheme::BGR, {1, 2, 3}, {3, 2, 1}},
        {ColorScheme::BGR, ColorScheme::BGR, {1, 2, 3}, {1, 2, 3}},
        {ColorScheme::BGR, ColorScheme::RGB, {1, 2, 3}, {3, 2, 1}},
        {ColorScheme::RGBA, ColorScheme::BGRA, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {ColorScheme::RGBA, ColorScheme::BGR, {1, 2, 3, 4}, {3, 2, 1}},
        {ColorScheme::RGB, ColorScheme::BGRA, {1, 2, 3}, {3, 2, 1, 255}},  // opaque
        {ColorScheme::BGRA, ColorScheme::RGBA, {1, 2, 3, 4}, {3, 2, 1, 4}},
    };
    for (const Case& c : cases) {
        const int ss = c.src.size() == 4 ? 4 : 3, ds = c.want.size() == 4 ? 4 : 3;
        Bytes src = c.src, want = c.want;
        // The break after the first pass means exactly one shifted pixel is appended to both the
        // source and the expected output.
        for (int i = 0; i < 2; ++i) {  // two pixels: the second one shifted by 10
            for (int k = 0; k < ss; ++k)
                src.push_back(static_cast<std::uint8_t>(c.src[static_cast<std::size_t>(k)] + 10));
            for (int k = 0; k < ds; ++k) {
                const std::uint8_t v = c.want[static_cast<std::size_t>(k)];
                // An alpha of 255 added for a source without alpha stays 255 in the shifted pixel
                // too.
                want.push_back(v == 255 ? 255 : static_cast<std::uint8_t>(v + 10));
            }
            if (i == 0) break;
        }
        TColorManager cm = Make({c.from, 8, ss}, {c.to, 8, ds});
        EXPECT_EQ(Convert(cm, src, 2), want)
            << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to);
        // The general path (a mask) gives the same pixels.
        TColorManager masked = Make({c.from, 8, ss}, {c.to, 8, ds});
        Bytes sparse(want.size(), 0);
        // Mask 0xC0 selects pixels 0 and 1, which are all of them, so the masked path must give
        // the same bytes.
        masked.ConvertScanline(src, 0xC0, 2, sparse);
        EXPECT_EQ(sparse, want);
    }
}

TEST(ColorManager, GammaAppliesToColourComponentsOnly) {
    TColorManager cm = Make({ColorScheme::RGBA, 8, 4}, {ColorScheme::BGRA, 8, 4},
                            ColorOptions::None, ColorOptions::ApplyGamma);
    cm.BuildGammaTable(1.0f, 2.2f);
    // Red 128 becomes 186 and blue 255 stays 255, written in BGRA order; alpha 128 passes through
    // untouched.
    EXPECT_EQ(Convert(cm, {128, 0, 255, 128}, 1), (Bytes{255, 0, 186, 128}));
    // Indices are never gamma-corrected: the palette carries it.
    TColorManager grey = Make({ColorScheme::Grey, 8, 1}, {ColorScheme::Grey, 8, 1},
                              ColorOptions::None, ColorOptions::ApplyGamma);
    EXPECT_EQ(Convert(grey, {128}, 1), (Bytes{128}));
    EXPECT_EQ(grey.BuildGreyPalette(false)[128], (PaletteEntry{186, 186, 186}));
}

TEST(ColorManager, GammaTable) {
    TColorManager cm;
    // The exponent is 1 / (main × display). Here (128 / 255)^(1 / 2.2) × 255 = 186.4, stored as
    // 186.
    cm.BuildGammaTable(1.0f, 2.2f);
    EXPECT_EQ(cm.GammaTable()[0], 0);
    EXPECT_EQ(cm.GammaTable()[128], 186);
    EXPECT_EQ(cm.GammaTable()[255], 255);
    // Zero or negative values fall back to 1.0 and 2.2.
    cm.BuildGammaTable(0.0f, -1.0f);
    EXPECT_FLOAT_EQ(cm.MainGamma(), 1.0f);
    EXPECT_FLOAT_EQ(cm.DisplayGamma(), 2.2f);
    EXPECT_EQ(cm.GammaTable()[128], 186);
    // Exponent 1: the identity.
    cm.BuildGammaTable(0.5f, 2.0f);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(cm.GammaTable()[static_cast<std::size_t>(i)], i);
    // gAMA 2.5 darkens: (64 / 255)^(1 / 5.5) x 255 = 198.3.
    cm.BuildGammaTable(2.5f, 2.2f);
    EXPECT_EQ(cm.GammaTable()[64], 198);
}

// A grey palette has 2^bits entries, evenly stepped from 0. With 4 bits the step is 255 / 15 = 17.
TEST(ColorManager, GreyPalettes) {
    TColorManager cm;
    cm.SetTargetColorScheme(ColorScheme::Grey);
    cm.SetTargetSamplesPerPixel(1);
    cm.SetTargetBitsPerSample(4);
    const Palette p = cm.BuildGreyPalette(false);
    ASSERT_EQ(p.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(p[i].r, i * 17);
    const Palette w = cm.BuildGreyPalette(true);
    // With true the palette is reversed, so index 0 is white.
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(w[i], p[15 - i]);
    cm.SetTargetBitsPerSample(1);
    EXPECT_EQ(cm.BuildGreyPalette(false), (Palette{{0, 0, 0}, {255, 255, 255}}));
    cm.SetTargetBitsPerSample(16);  // capped at 256 entries
    EXPECT_EQ(cm.BuildGreyPalette(false).size(), 256u);
    cm.SetTargetBitsPerSample(5);  // step 255 div 31 = 8
    // Integer division makes the step 8 rather than 255 / 31, so the top entry is 248 and not 255.
    EXPECT_EQ(cm.BuildGreyPalette(false)[31].r, 248);
}

TEST(ColorManager, ColourPalettesFromEveryLayout) {
    TColorManager cm;
    cm.SetSourceColorScheme(ColorScheme::Indexed);
    cm.SetTargetColorScheme(ColorScheme::Indexed);
    const Palette want = {{1, 2, 3}, {4, 5, 6}};
    // Triples8 stores r, g, b per entry. Quads8 adds a fourth byte that is ignored. Planes8 stores
    // all reds, then all greens, then all blues.
    EXPECT_EQ(cm.BuildColourPalette(Bytes{1, 2, 3, 4, 5, 6}, PaletteLayout::Triples8, 2), want);
    EXPECT_EQ(cm.BuildColourPalette(Bytes{1, 2, 3, 0, 4, 5, 6, 0}, PaletteLayout::Quads8, 2), want);
    EXPECT_EQ(cm.BuildColourPalette(Bytes{1, 4, 2, 5, 3, 6}, PaletteLayout::Planes8, 2), want);
    // 16-bit components, big-endian with the swap option: 0xFFFF -> 255, 0x8000 -> 127.
    cm.SetSourceOptions(ColorOptions::ByteSwap);
    EXPECT_EQ(
        cm.BuildColourPalette(Bytes{0xFF, 0xFF, 0x80, 0x00, 0, 0}, PaletteLayout::Triples16, 1),
        (Palette{{255, 127, 0}}));
    // With two entries, each plane holds two 16-bit values: reds 0xFFFF and 0, greens 0x8000 and
    // 0, blues 0 and 0.
    EXPECT_EQ(cm.BuildColourPalette(Bytes{0xFF, 0xFF, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0},
                                    PaletteLayout::Planes16, 2),
              (Palette{{255, 127, 0}, {0, 0, 0}}));
    cm.SetSourceOptions(ColorOptions::None);
    // Unswapped 16-bit values are little-endian. 0x0909 = 2313 reduces to exactly 9, and the
    // fourth component is skipped.
    EXPECT_EQ(cm.BuildColourPalette(Bytes{0x00, 0x80, 1, 1, 9, 9, 9, 9}, PaletteLayout::Quads16, 1),
              (Palette{{127, 1, 9}}));
    // At most 256 entries.
    EXPECT_EQ(cm.BuildColourPalette(Bytes(300 * 3, 7), PaletteLayout::Triples8, 300).size(), 256u);
    // Too few components for the count is a caller bug.
    EXPECT_THROW(cm.BuildColourPalette(Bytes(5), PaletteLayout::Triples8, 2), std::length_error);
    // With gamma.
    cm.SetTargetOptions(ColorOptions::ApplyGamma);
    // The target's ApplyGamma option runs palette entries through the gamma table, so 128 becomes
    // 186.
    EXPECT_EQ(cm.BuildColourPalette(Bytes{128, 0, 255}, PaletteLayout::Triples8, 1),
              (Palette{{186, 0, 255}}));
}

// The palette is built for the target's index width and follows how pixels are repacked, so each
// repacked index finds its source colour.
TEST(ColorManager, ColourPalettesFollowRepackedIndices) {
    TColorManager cm;
    cm.SetSourceColorScheme(ColorScheme::Indexed);
    cm.SetTargetColorScheme(ColorScheme::Indexed);
    cm.SetSourceSamplesPerPixel(1);
    cm.SetTargetSamplesPerPixel(1);
    cm.SetSourceBitsPerSample(2);
    cm.SetTargetBitsPerSample(4);
    const Bytes four = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};
    // Going from 2 to 4 bits, indices 0, 1, 2 and 3 repack to 0, 5, 10 and 15, so the four colours
    // land at those entries.
    const Palette wide = cm.BuildColourPalette(four, PaletteLayout::Triples8, 4);
    ASSERT_EQ(wide.size(), 16u);
    EXPECT_EQ(wide[0].r, 10);
    EXPECT_EQ(wide[5].r, 20);
    EXPECT_EQ(wide[10].r, 30);
    EXPECT_EQ(wide[15].r, 40);
    // The repacked pixels find their colours there.
    const Bytes packed = Convert(cm, {0b00011011}, 4);
    EXPECT_EQ(packed, (Bytes{0x05, 0xAF}));
    // More entries than the source width can address stay in bounds.
    EXPECT_EQ(cm.BuildColourPalette(Bytes(256 * 3, 1), PaletteLayout::Triples8, 256).size(), 16u);
    // Narrower: entry j comes from index j x 15 / 3.
    cm.SetSourceBitsPerSample(4);
    cm.SetTargetBitsPerSample(2);
    Bytes sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.insert(sixteen.end(), 3, static_cast<std::uint8_t>(i));
    const Palette narrow = cm.BuildColourPalette(sixteen, PaletteLayout::Triples8, 16);
    ASSERT_EQ(narrow.size(), 4u);
    EXPECT_EQ(narrow[1].r, 5);
    EXPECT_EQ(narrow[3].r, 15);
}

TEST(ColorManager, Cmyk) {
    // Each channel is (255 − ink) × (255 − K) / 255. For half of everything that is 127 × 127 /
    // 255 = 63.25, which truncates to 63.
    TColorManager cm = Make({ColorScheme::CMYK, 8, 4}, {ColorScheme::RGB, 8, 3});
    // Pure cyan, white paper, full black, and half of everything.
    EXPECT_EQ(Convert(cm, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 128, 128, 128, 128}, 4),
              (Bytes{0, 255, 255, 255, 255, 255, 0, 0, 0, 63, 63, 63}));
    TColorManager wide =
        Make({ColorScheme::CMYK, 16, 4}, {ColorScheme::BGRA, 8, 4}, ColorOptions::ByteSwap);
    // C 0xFFFF, M 0, Y 0x8000, K 0 (big-endian): R 0, G 65535, B 32767 before the reduction.
    EXPECT_EQ(Convert(wide, {0xFF, 0xFF, 0, 0, 0x80, 0, 0, 0}, 1), (Bytes{127, 255, 0, 255}));
}

TEST(ColorManager, Lab) {
    struct Case {
        ColorOptions options;
        Bytes lab;
        Bytes rgb;
    };
    // L runs 0 to 100 by default. LabByteRange scales the byte to that range, so 153 × 100 / 255 =
    // 60 and both cases give the same colour.
    const std::vector<Case> cases = {
        {ColorOptions::None, {100, 0, 0}, {255, 255, 255}},
        {ColorOptions::None, {50, 0, 0}, {47, 47, 47}},
        {ColorOptions::None, {0, 0, 0}, {0, 0, 0}},
        {ColorOptions::None, {60, 40, 0xE2}, {127, 47, 142}},  // a 40, b -30 as signed bytes
        {ColorOptions::None, {5, 10, 10}, {4, 1, 0}},          // the linear segment
        {ColorOptions::LabByteRange, {153, 40, 0xE2}, {127, 47, 142}},
        {ColorOptions::LabByteRange | ColorOptions::LabChromaOffset,
         {200, 200, 60},
         {255, 70, 255}},
    };
    for (const Case& c : cases) {
        TColorManager cm = Make({ColorScheme::CIELab, 8, 3}, {ColorScheme::RGB, 8, 3}, c.options);
        EXPECT_EQ(Convert(cm, c.lab, 1), c.rgb)
            << int{c.lab[0]} << "," << int{c.lab[1]} << "," << int{c.lab[2]};
    }
}

TEST(ColorManager, YCbCrAndPhotoYcc) {
    // Neutral chroma of 128 gives grey. The results show each channel clamped to 0 and 255.
    TColorManager cm = Make({ColorScheme::YCbCr, 8, 3}, {ColorScheme::RGB, 8, 3});
    EXPECT_EQ(Convert(cm, {128, 128, 128, 100, 200, 50, 30, 90, 220}, 3),
              (Bytes{128, 128, 128, 0, 131, 228, 159, 0, 0}));
    TColorManager photo = Make({ColorScheme::PhotoYCC, 8, 3}, {ColorScheme::RGB, 8, 3});
    EXPECT_EQ(Convert(photo, {100, 200, 50}, 1), (Bytes{0, 147, 178}));
    // Other coefficients change the tables: with red 0 Cr no longer moves red... nor green.
    cm.SetYCbCrFactors({0.0f, 0.5f, 0.5f}, 2, 1);
    // cr = 2, cb = 1, gr = 0, gb = 1: R = 100 + 2 x (50 - 128), G = 100 - (200 - 128), B = 100
    // + 72.
    EXPECT_EQ(Convert(cm, {100, 200, 50}, 1), (Bytes{0, 28, 172}));
}

TEST(ColorManager, MaskConvertsOnlyItsPixelsAndConsumesOnlyTheirSamples) {
    // 8-bit grey: pixels 0, 2, 4, 6 of ten (mask 10101010) take the samples 1, 2, 3, 4, 5.
    TColorManager grey = Make({ColorScheme::Grey, 8, 1}, {ColorScheme::Grey, 8, 1});
    // The mask repeats every eight pixels, so pixel 8 matches bit 0x80 again and takes the fifth
    // sample. The fill byte 0xEE shows which pixels were left untouched.
    EXPECT_EQ(Convert(grey, {1, 2, 3, 4, 5}, 10, 0xAA, 10, 0xEE),
              (Bytes{1, 0xEE, 2, 0xEE, 3, 0xEE, 4, 0xEE, 5, 0xEE}));
    // Mask 0x08 (Adam7 pass 2): pixels 4 and 12 of 13.
    EXPECT_EQ(Convert(grey, {7, 8}, 13, 0x08, 13, 0),
              (Bytes{0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 8}));
    // Pixels past count are never written even when the mask would take them.
    EXPECT_EQ(Convert(grey, {7, 8}, 5, 0x08, 13, 0),
              (Bytes{0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Sub-byte targets keep the neighbours' bits.
    TColorManager two = Make({ColorScheme::Grey, 2, 1}, {ColorScheme::Grey, 4, 1});
    // Mask 0x50 picks pixels 1 and 3, which take the first two 2-bit samples, 3 and 2, scaled to
    // 15 and 10. The 9 nibbles from the fill survive in between.
    EXPECT_EQ(Convert(two, {0b11100000}, 4, 0x50, 2, 0x99), (Bytes{0x9F, 0x9A}));
    TColorManager one = Make({ColorScheme::Indexed, 1, 1}, {ColorScheme::Indexed, 1, 1});
    // Mask 0x22 picks pixels 2 and 6, which take the first two 1 bits; every other bit of the
    // target byte keeps the fill.
    EXPECT_EQ(Convert(one, {0b11000000}, 8, 0x22, 1, 0x00), (Bytes{0b00100010}));
    // 24-bit target with the Adam7 pass 6 mask.
    TColorManager rgb = Make({ColorScheme::RGB, 8, 3}, {ColorScheme::BGR, 8, 3});
    // Mask 0x55 picks pixels 1 and 3. Each takes three source bytes in turn, reversed, and the
    // fill 9 stays elsewhere.
    EXPECT_EQ(Convert(rgb, {1, 2, 3, 4, 5, 6}, 4, 0x55, 12, 9),
              (Bytes{9, 9, 9, 3, 2, 1, 9, 9, 9, 6, 5, 4}));
}

// A planar source gives one span per sample, read at the same pixel position in each plane. The
// BGRA target adds alpha 255.
TEST(ColorManager, PlanarSources) {
    TColorManager cm = Make({ColorScheme::RGB, 8, 3}, {ColorScheme::BGRA, 8, 4});
    const Bytes r = {1, 2}, g = {3, 4}, b = {5, 6};
    const std::vector<std::span<const std::uint8_t>> planes = {r, g, b};
    Bytes out(8);
    cm.ConvertScanline(planes, 0xFF, 2, out);
    EXPECT_EQ(out, (Bytes{5, 3, 1, 255, 6, 4, 2, 255}));
    // 16-bit planes, big-endian.
    TColorManager wide =
        Make({ColorScheme::CMYK, 16, 4}, {ColorScheme::RGB, 8, 3}, ColorOptions::ByteSwap);
    const Bytes c = {0xFF, 0xFF}, zero = {0, 0};
    const std::vector<std::span<const std::uint8_t>> cmyk = {c, zero, zero, zero};
    Bytes px(3);
    wide.ConvertScanline(cmyk, 0xFF, 1, px);
    EXPECT_EQ(px, (Bytes{0, 255, 255}));
    // Too few planes or short planes are caller bugs.
    const std::vector<std::span<const std::uint8_t>> two = {r, g};
    EXPECT_THROW(cm.ConvertScanline(two, 0xFF, 2, out), std::length_error);
    const std::vector<std::span<const std::uint8_t>> shortPlanes = {r, g, Bytes{1}};
    // A third plane of one byte is too short for two pixels.
    EXPECT_THROW(cm.ConvertScanline(shortPlanes, 0xFF, 2, out), std::length_error);
}

TEST(ColorManager, ShortBuffersAreRefusedNotOverrun) {
    TColorManager cm;  // RGB -> BGR
    Bytes out(6);
    // Two RGB pixels need 6 source bytes and 6 target bytes; one byte fewer on either side throws
    // before anything is written.
    EXPECT_THROW(cm.ConvertScanline(Bytes(5), 0xFF, 2, out), std::length_error);
    Bytes small(5);
    EXPECT_THROW(cm.ConvertScanline(Bytes(6), 0xFF, 2, small), std::length_error);
    // With a mask only the converted pixels need samples.
    EXPECT_NO_THROW(cm.ConvertScanline(Bytes(3), 0x80, 2, out));
}

// Changing the target scheme makes the next conversion use the new pair, including refusing one
// that no longer converts.
TEST(ColorManager, ChangingADescriptionChoosesAgain) {
    TColorManager cm;
    EXPECT_EQ(Convert(cm, {1, 2, 3}, 1), (Bytes{3, 2, 1}));
    cm.SetTargetColorScheme(ColorScheme::RGB);
    EXPECT_EQ(Convert(cm, {1, 2, 3}, 1), (Bytes{1, 2, 3}));
    cm.SetTargetColorScheme(ColorScheme::Indexed);
    EXPECT_EQ(ErrorOf([&] { Convert(cm, {1, 2, 3}, 1, 0xFF, 3); }), kIndexedMismatch);
}

}  // namespace
}  // namespace quvel::codecs
