#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codecs/Bitmap.h"
#include "codecs/CodecError.h"

namespace quvel::codecs {

// Every failure of the row converter.
class EColorConversionError : public CodecError {
public:
    using CodecError::CodecError;
};

inline constexpr const char* kBadBitsPerSample =
    "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
inline constexpr const char* kBadSamplesPerPixel =
    "Sample count per pixel does not correspond to the given color scheme.";
inline constexpr const char* kBadSubsampling =
    "Subsampling value is invalid. Allowed are 1, 2 and 4.";
inline constexpr const char* kBadSubsamplingOrder =
    "Vertical subsampling value must be <= horizontal subsampling value.";
inline constexpr const char* kIndexedMismatch =
    "Conversion between indexed and non-indexed pixel formats is not supported.";
inline constexpr const char* kNoConversion =
    "Color conversion failed. Could not find a proper method.";

// Colour schemes by their fixed codes.
enum class ColorScheme : std::uint8_t {
    Unknown = 0,
    Indexed = 1,
    Grey = 2,
    GreyAlpha = 3,
    RGB = 4,
    RGBA = 5,
    BGR = 6,
    BGRA = 7,
    CMY = 8,
    CMYK = 9,
    CIELab = 10,
    YCbCr = 11,
    PhotoYCC = 12,
};

// Options of the source and target descriptions. Alpha is never set by hand: the converter
// derives it from the scheme of each side.
enum class ColorOptions : std::uint8_t {
    None = 0,
    ByteSwap = 1 << 0,         // source: 16-bit samples are big-endian (else little-endian)
    LabByteRange = 1 << 1,     // source: L* is stored as 0..255
    LabChromaOffset = 1 << 2,  // source: a*, b* are stored with an offset of 128
    ApplyGamma = 1 << 3,       // target: colour components go through the gamma table
    Alpha = 1 << 4,            // either side: the scheme carries alpha (derived)
};
constexpr ColorOptions operator|(ColorOptions a, ColorOptions b) {
    return static_cast<ColorOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr ColorOptions operator&(ColorOptions a, ColorOptions b) {
    return static_cast<ColorOptions>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr ColorOptions operator~(ColorOptions a) {
    return static_cast<ColorOptions>(~static_cast<unsigned>(a) & 0x1Fu);
}
constexpr bool Has(ColorOptions set, ColorOptions flag) {
    return (set & flag) != ColorOptions::None;
}

// How the colour components of a file palette are laid out.
enum class PaletteLayout : std::uint8_t {
    Triples8,   // R, G, B bytes per entry
    Quads8,     // R, G, B and an ignored byte per entry
    Planes8,    // all reds, then all greens, then all blues
    Triples16,  // as above with 16-bit components (byte order as the source's ByteSwap option)
    Quads16,
    Planes16,
};

// Turns decoded rows of one sample layout (the source) into bitmap rows of another (the target)
// and makes the matching palettes. Shared by the PNG, PSD and TIFF readers, each owning one.
class TColorManager {
public:
    TColorManager();

    void SetSourceBitsPerSample(int bits);
    void SetSourceSamplesPerPixel(int samples);
    void SetSourceColorScheme(ColorScheme scheme);
    void SetSourceOptions(ColorOptions options);
    void SetTargetBitsPerSample(int bits);
    void SetTargetSamplesPerPixel(int samples);
    void SetTargetColorScheme(ColorScheme scheme);
    void SetTargetOptions(ColorOptions options);

    int SourceBitsPerSample() const { return sourceBits_; }
    int SourceSamplesPerPixel() const { return sourceSamples_; }
    ColorScheme SourceColorScheme() const { return sourceScheme_; }
    ColorOptions SourceOptions() const { return sourceOptions_; }
    int TargetBitsPerSample() const { return targetBits_; }
    int TargetSamplesPerPixel() const { return targetSamples_; }
    ColorScheme TargetColorScheme() const { return targetScheme_; }
    ColorOptions TargetOptions() const { return targetOptions_; }
    float MainGamma() const { return mainGamma_; }
    float DisplayGamma() const { return displayGamma_; }
    const std::array<std::uint8_t, 256>& GammaTable() const { return gammaTable_; }

    // Bitmap layout of the target: 1 x 1 bit -> Bpp1, 1 x 2..4 -> Bpp4, 1 x 8..16 -> Bpp8,
    // 3 x 1..5 -> Bpp15, 3 x 6..16 -> Bpp24, 4 x 8..16 -> Bpp32, anything else Custom with
    // TargetBitsPerPixel() bits.
    PixelFormat TargetPixelFormat() const;
    int TargetBitsPerPixel() const {
        return BitsPerPixel(TargetPixelFormat(), targetBits_ * targetSamples_);
    }

    // Converts count pixels. Pixel i is converted only when bit 7 - (i mod 8) of mask is set;
    // skipped pixels leave the target alone and use no source samples. The interleaved form
    // reads all samples from one buffer, the planar form one sample from each plane. Buffers
    // shorter than the pixels need are a caller bug and throw std::length_error.
    void ConvertScanline(std::span<const std::uint8_t> source, std::uint8_t mask, std::size_t count,
                         std::span<std::uint8_t> target);
    void ConvertScanline(std::span<const std::span<const std::uint8_t>> planes, std::uint8_t mask,
                         std::size_t count, std::span<std::uint8_t> target);

    // A grey ramp of 2^min(target bits x samples, 8) entries, gamma-corrected when the target
    // applies gamma; minIsWhite reverses it.
    Palette BuildGreyPalette(bool minIsWhite) const;
    // A palette of at most 256 entries from file components, gamma-corrected when the target
    // applies gamma, and spread to match repacked indices when source and target widths differ.
    Palette BuildColourPalette(std::span<const std::uint8_t> components, PaletteLayout layout,
                               std::size_t count) const;
    // Sets both gammas (values of 0 or less mean 1.0 and 2.2) and rebuilds the table.
    void BuildGammaTable(float mainGamma, float displayGamma);
    // Luma coefficients (red, green, blue) and the recorded subsampling; rebuilds the tables.
    void SetYCbCrFactors(std::array<float, 3> coefficients, int horizontal, int vertical);
    std::array<int, 2> YCbCrSubsampling() const { return {subsamplingH_, subsamplingV_}; }

    // The conversions by which a row can be turned into the target, chosen on first use.
    enum class Method : std::uint8_t { None, Repack, FirstSample, RgbFamily, Cmyk, Lab, YCbCr };

private:
    struct Sources;

    void MarkChanged() { changed_ = true; }
    void ChooseConversion();
    void Convert(const Sources& src, std::uint8_t mask, std::size_t count,
                 std::span<std::uint8_t> target);
    void BuildYCbCrTables();

    int sourceBits_ = 8;
    int sourceSamples_ = 3;
    ColorScheme sourceScheme_ = ColorScheme::RGB;
    ColorOptions sourceOptions_ = ColorOptions::None;
    int targetBits_ = 8;
    int targetSamples_ = 3;
    ColorScheme targetScheme_ = ColorScheme::BGR;
    ColorOptions targetOptions_ = ColorOptions::None;
    float mainGamma_ = 1.0f;
    float displayGamma_ = 2.2f;
    std::array<std::uint8_t, 256> gammaTable_{};
    bool gammaIsIdentity_ = false;
    std::array<float, 3> luma_{0.299f, 0.587f, 0.114f};
    int subsamplingH_ = 1;
    int subsamplingV_ = 1;
    // YCbCr lookup tables, indexed by the byte value of Cr or Cb.
    std::array<int, 256> crToR_{}, cbToB_{}, crToG_{}, cbToG_{};
    ColorScheme ycbcrTablesFor_ = ColorScheme::Unknown;
    bool changed_ = true;
    Method method_ = Method::None;
};

}  // namespace quvel::codecs
