/*
 * Converts rows of samples in many colour schemes and depths into TBitmap pixel layouts. Each
 * setter records part of the source or target description and marks the manager changed. The next
 * ConvertScanline call then runs ChooseConversion, which checks that the pair fits, picks one
 * Method and builds the YCbCr tables when needed. The two ConvertScanline overloads, for
 * interleaved samples and for one plane per sample, describe where samples lie in a Sources
 * record. Convert then walks the pixels the mask selects. BuildGreyPalette and BuildColourPalette
 * make palettes that match indices repacked the same way.
 */
#include "codecs/ColorManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quvel::codecs {

// Where the samples of the converted pixels are: sample k of the n-th converted pixel starts at
// base[k] + n * step (whole-byte samples). Packed samples (below 8 bits or not a multiple of 8)
// only occur with one sample per pixel: pixel n then starts at bit n * bitStep of base[0].
struct TColorManager::Sources {
    // There are four entries even for fewer samples, and the unused ones repeat a real sample, so
    // a read of any k stays inside the row.
    std::array<const std::uint8_t*, 4> base{};
    std::size_t step = 0;
    // The bit distance between consecutive pixels, used only for packed samples.
    std::size_t bitStep = 0;
    // Set only by the interleaved overload, and the 8-bit RGB fast path in Convert requires it.
    bool interleaved = false;
};

namespace {

// Samples each scheme reads or writes per pixel. Unknown gives 0, which no target sample count
// (1..4) can equal, so an Unknown target fails the check in ChooseConversion.
int SchemeSamples(ColorScheme scheme) {
    switch (scheme) {
        case ColorScheme::Unknown:
            return 0;
        case ColorScheme::Indexed:
        case ColorScheme::Grey:
            return 1;
        case ColorScheme::GreyAlpha:
            return 2;
        case ColorScheme::RGB:
        case ColorScheme::BGR:
        case ColorScheme::CMY:
        case ColorScheme::CIELab:
        case ColorScheme::YCbCr:
        case ColorScheme::PhotoYCC:
            return 3;
        case ColorScheme::RGBA:
        case ColorScheme::BGRA:
        case ColorScheme::CMYK:
            return 4;
    }
    return 0;
}

bool HasAlpha(ColorScheme scheme) {
    return scheme == ColorScheme::GreyAlpha || scheme == ColorScheme::RGBA ||
           scheme == ColorScheme::BGRA;
}

bool IsIndexedFamily(ColorScheme scheme) {
    return scheme == ColorScheme::Indexed || scheme == ColorScheme::Grey ||
           scheme == ColorScheme::GreyAlpha;
}

bool IsRgbFamily(ColorScheme scheme) {
    return scheme == ColorScheme::RGB || scheme == ColorScheme::RGBA ||
           scheme == ColorScheme::BGR || scheme == ColorScheme::BGRA;
}

bool IsBgrOrder(ColorScheme scheme) {
    return scheme == ColorScheme::BGR || scheme == ColorScheme::BGRA;
}

ColorOptions WithAlphaFlag(ColorOptions options, ColorScheme scheme) {
    // The Alpha bit follows the scheme alone: the caller's bit is dropped and set again only for
    // GreyAlpha, RGBA and BGRA.
    options = options & ~ColorOptions::Alpha;
    return HasAlpha(scheme) ? options | ColorOptions::Alpha : options;
}

// v x 255 / 65535, truncated.
inline std::uint8_t Reduce16(unsigned v) {
    // Truncates rather than rounds: 65535 gives 255, but 65534 gives 254 because 65534 × 255 /
    // 65535 is about 254.996.
    return static_cast<std::uint8_t>(v * 255u / 65535u);
}

inline unsigned Read16(const std::uint8_t* p, bool bigEndian) {
    // Callers pass the ByteSwap source option here to pick the big-endian order.
    return bigEndian ? (unsigned{p[0]} << 8 | p[1]) : (unsigned{p[1]} << 8 | p[0]);
}

inline std::uint8_t Clamp255(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// bits (1..16) at a bit offset, most significant bit first; reads only the bytes it covers.
inline unsigned ReadBits(const std::uint8_t* data, std::size_t bitOffset, int bits) {
    const std::uint8_t* p = data + bitOffset / 8;
    const int lead = static_cast<int>(bitOffset % 8);
    const int span = lead + bits;
    // Example: bit offset 6 and 4 bits give lead 6 and span 10. The window is then two bytes,
    // shifted right by 16 − 10 = 6 and masked to 4 bits.
    std::uint32_t window = p[0];
    // The second and third bytes are read only when the field reaches them, so a field ending in a
    // row's last byte reads nothing past it.
    if (span > 8) window = window << 8 | p[1];
    if (span > 16) window = window << 8 | p[2];
    const int total = span > 16 ? 24 : span > 8 ? 16 : 8;
    return (window >> (total - span)) & ((1u << bits) - 1);
}

// Writes bits (1..8) at a bit offset, most significant bit first, keeping the other bits.
inline void WriteBits(std::uint8_t* data, std::size_t bitOffset, int bits, unsigned value) {
    std::uint8_t* p = data + bitOffset / 8;
    const int lead = static_cast<int>(bitOffset % 8);
    // The field fits in one byte. Otherwise, because bits is at most 8, it spreads over exactly
    // two bytes.
    if (lead + bits <= 8) {
        const int shift = 8 - lead - bits;
        const unsigned m = ((1u << bits) - 1) << shift;
        p[0] = static_cast<std::uint8_t>((p[0] & ~m) | ((value << shift) & m));
        return;
    }
    // Example: lead 6 and 4 bits give shift 6 and mask 0x3C0. That covers the last two bits of
    // p[0] and the first two of p[1].
    const int shift = 16 - lead - bits;
    const unsigned m = ((1u << bits) - 1) << shift;
    const unsigned window = (unsigned{p[0]} << 8 | p[1]);
    const unsigned out = (window & ~m) | ((value << shift) & m);
    p[0] = static_cast<std::uint8_t>(out >> 8);
    p[1] = static_cast<std::uint8_t>(out);
}

// Number of pixels below count whose mask bit is set.
std::size_t MaskedCount(std::uint8_t mask, std::size_t count) {
    // Mask bit 0x80 is pixel 0 of each group of eight. With mask 0xAA and count 11, the full group
    // gives 4. The 3 remaining pixels use lead 0xE0, and 0xAA & 0xE0 = 0xA0 has 2 bits set, so the
    // total is 6.
    const std::size_t full = count / 8 * static_cast<std::size_t>(std::popcount(mask));
    const unsigned rest = static_cast<unsigned>(count % 8);
    // A count that is a whole number of groups has no partial group, and lead stays 0.
    const unsigned lead = rest == 0 ? 0u : (0xFFu << (8 - rest)) & 0xFFu;
    return full + static_cast<std::size_t>(std::popcount(static_cast<unsigned>(mask & lead)));
}

// Calls fn(sourcePixel, targetPixel) for every converted pixel, in order.
template <class Fn>
inline void ForEachPixel(std::uint8_t mask, std::size_t count, Fn&& fn) {
    // With every bit set, the source and target indices are the same.
    if (mask == 0xFF) {
        for (std::size_t i = 0; i < count; ++i)
            fn(i, i);
        return;
    }
    std::array<std::uint8_t, 8> offsets{};
    int n = 0;
    // Lists the set bit positions, leftmost pixel first: mask 0xA0 gives offsets 0 and 2.
    for (int b = 0; b < 8; ++b) {
        if (mask & (0x80u >> b))
            offsets[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(b);
    }
    std::size_t s = 0;
    for (std::size_t base = 0; base < count; base += 8) {
        for (int j = 0; j < n; ++j) {
            const std::size_t i = base + offsets[static_cast<std::size_t>(j)];
            // Offsets rise within a group, so once one passes count, everything after it does too.
            if (i >= count) return;
            // s counts only selected pixels, because the source holds just those, packed together.
            // The target index i keeps its place in the full row.
            fn(s++, i);
        }
    }
}

}  // namespace

TColorManager::TColorManager() {
    // The table starts from exponent 1 / (1.0 × 2.2). Convert uses it only when the target options
    // ask for ApplyGamma.
    BuildGammaTable(1.0f, 2.2f);
}

void TColorManager::SetSourceBitsPerSample(int bits) {
    // Depths 1 to 16 are what ReadBits and the 16-bit readers cover. A value outside that range
    // throws and leaves the setting unchanged.
    if (bits < 1 || bits > 16) throw EColorConversionError(kBadBitsPerSample);
    // Only a real change calls MarkChanged, so repeating a setter with the same value does not
    // force ChooseConversion again.
    if (bits != sourceBits_) {
        sourceBits_ = bits;
        MarkChanged();
    }
}

void TColorManager::SetSourceSamplesPerPixel(int samples) {
    if (samples < 1 || samples > 4) throw EColorConversionError(kBadSamplesPerPixel);
    if (samples != sourceSamples_) {
        sourceSamples_ = samples;
        MarkChanged();
    }
}

void TColorManager::SetSourceColorScheme(ColorScheme scheme) {
    if (scheme != sourceScheme_) {
        sourceScheme_ = scheme;
        // A new scheme also refreshes the Alpha bit in the options, so the options keep matching
        // the scheme.
        sourceOptions_ = WithAlphaFlag(sourceOptions_, scheme);
        MarkChanged();
    }
}

void TColorManager::SetSourceOptions(ColorOptions options) {
    options = WithAlphaFlag(options, sourceScheme_);
    if (options != sourceOptions_) {
        sourceOptions_ = options;
        MarkChanged();
    }
}

void TColorManager::SetTargetBitsPerSample(int bits) {
    if (bits < 1 || bits > 16) throw EColorConversionError(kBadBitsPerSample);
    if (bits != targetBits_) {
        targetBits_ = bits;
        MarkChanged();
    }
}

void TColorManager::SetTargetSamplesPerPixel(int samples) {
    if (samples < 1 || samples > 4) throw EColorConversionError(kBadSamplesPerPixel);
    if (samples != targetSamples_) {
        targetSamples_ = samples;
        MarkChanged();
    }
}

void TColorManager::SetTargetColorScheme(ColorScheme scheme) {
    if (scheme != targetScheme_) {
        targetScheme_ = scheme;
        targetOptions_ = WithAlphaFlag(targetOptions_, scheme);
        MarkChanged();
    }
}

void TColorManager::SetTargetOptions(ColorOptions options) {
    options = WithAlphaFlag(options, targetScheme_);
    if (options != targetOptions_) {
        targetOptions_ = options;
        MarkChanged();
    }
}

PixelFormat TColorManager::TargetPixelFormat() const {
    const int b = targetBits_;
    // Maps the target's samples and bits to the TBitmap layout that holds them. One sample of 2 to
    // 4 bits goes in Bpp4 nibbles, and 3 samples of up to 5 bits go in Bpp15. One sample of 5 to 7
    // bits, 2 samples, and 4 samples under 8 bits fall through to Custom.
    switch (targetSamples_) {
        case 1:
            if (b == 1) return PixelFormat::Bpp1;
            if (b >= 2 && b <= 4) return PixelFormat::Bpp4;
            if (b >= 8) return PixelFormat::Bpp8;
            break;
        case 3:
            return b <= 5 ? PixelFormat::Bpp15 : PixelFormat::Bpp24;
        case 4:
            if (b >= 8) return PixelFormat::Bpp32;
            break;
        default:
            break;
    }
    return PixelFormat::Custom;
}

void TColorManager::BuildGammaTable(float mainGamma, float displayGamma) {
    // Non-positive gammas fall back to 1.0 and 2.2, so the exponent is always finite and positive.
    mainGamma_ = mainGamma > 0 ? mainGamma : 1.0f;
    displayGamma_ = displayGamma > 0 ? displayGamma : 2.2f;
    // With the defaults the exponent is about 0.4545. Entry 128 is then (128 / 255)^0.4545 × 255 ≈
    // 186.4, stored as 186.
    const double exponent = 1.0 / (double{mainGamma_} * double{displayGamma_});
    // The table counts as the identity when every entry equals its index, which lets Convert skip
    // the lookup altogether.
    gammaIsIdentity_ = true;
    for (int i = 0; i < 256; ++i) {
        // nearbyint rounds halves to even in the default rounding mode.
        const double v = std::nearbyint(std::pow(i / 255.0, exponent) * 255.0);
        gammaTable_[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        if (gammaTable_[static_cast<std::size_t>(i)] != i) gammaIsIdentity_ = false;
    }
}

void TColorManager::SetYCbCrFactors(std::array<float, 3> coefficients, int horizontal,
                                    int vertical) {
    const auto valid = [](int v) { return v == 1 || v == 2 || v == 4; };
    // Each subsampling factor must be 1, 2 or 4, and the horizontal factor must be at least the
    // vertical one. Anything else throws before any state changes.
    if (!valid(horizontal) || !valid(vertical)) throw EColorConversionError(kBadSubsampling);
    if (vertical > horizontal) throw EColorConversionError(kBadSubsamplingOrder);
    // Only new coefficients invalidate the tables and mark the manager changed. The subsampling
    // factors are stored in every case.
    if (coefficients != luma_) {
        luma_ = coefficients;
        ycbcrTablesFor_ = ColorScheme::Unknown;  // rebuilt when next chosen
        MarkChanged();
    }
    subsamplingH_ = horizontal;
    subsamplingV_ = vertical;
}

void TColorManager::BuildYCbCrTables() {
    const float r = luma_[0], g = luma_[1], b = luma_[2];
    // These are the usual YCbCr factors: R = Y + (2 − 2r)·Cr and B = Y + (2 − 2b)·Cb. With r =
    // 0.299 and b = 0.114 they come to 1.402 and 1.772.
    const float cr = 2.0f - 2.0f * r;
    const float cb = 2.0f - 2.0f * b;
    // A zero green coefficient would divide by zero; such a file gets no green correction.
    const float gr = g != 0.0f ? r * cr / g : 0.0f;
    const float gb = g != 0.0f ? b * cb / g : 0.0f;
    const bool photo = sourceScheme_ == ColorScheme::PhotoYCC;
    // PhotoYCC puts the chroma zero points at 137 for Cr and 156 for Cb. YCbCr centres both on
    // 128.
    const int crZero = photo ? 137 : 128;
    const int cbZero = photo ? 156 : 128;
    const auto round = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    for (int v = 0; v < 256; ++v) {
        const auto i = static_cast<std::size_t>(v);
        const float dCr = static_cast<float>(v - crZero);
        const float dCb = static_cast<float>(v - cbZero);
        // The tables hold integer offsets that Convert adds to Y. With the factors above, Cr = 200
        // gives dCr = 72, so crToR = round(100.9) = 101 and crToG = −round(51.4) = −51.
        crToR_[i] = round(cr * dCr);
        cbToB_[i] = round(cb * dCb);
        // The green terms are stored negated, so the per-pixel code only adds.
        crToG_[i] = -round(gr * dCr);
        cbToG_[i] = -round(gb * dCb);
    }
    // The zero points depend on the source scheme, so the tables are tagged with it and rebuilt
    // when it changes.
    ycbcrTablesFor_ = sourceScheme_;
}

void TColorManager::ChooseConversion() {
    method_ = Method::None;
    const ColorScheme src = sourceScheme_;
    const ColorScheme dst = targetScheme_;
    // Indexed, grey and grey-with-alpha sources need an indexed or grey target; other sources
    // a target that is neither.
    const bool dstIndexed = dst == ColorScheme::Indexed || dst == ColorScheme::Grey;
    if (IsIndexedFamily(src) != dstIndexed) throw EColorConversionError(kIndexedMismatch);
    // A pixel must hold the samples its scheme reads, and the target exactly what it writes,
    // or rows would be read or written past their ends.
    if (sourceSamples_ < SchemeSamples(src) || targetSamples_ != SchemeSamples(dst)) {
        throw EColorConversionError(kBadSamplesPerPixel);
    }
    const bool src8or16 = sourceBits_ == 8 || sourceBits_ == 16;
    const bool dst8or16 = targetBits_ == 8 || targetBits_ == 16;
    // Colour conversions write 8-bit components (Bpp24 / Bpp32); narrower colour targets
    // have no conversion.
    const bool colourTarget = IsRgbFamily(dst) && targetBits_ >= 8;
    // The tests run in order and the first match wins.
    if (src == ColorScheme::Indexed && dst == ColorScheme::Indexed) {
        method_ = Method::Repack;
    } else if (src == ColorScheme::Grey && dst == ColorScheme::Grey && sourceBits_ < 16 &&
               targetBits_ < 16) {
        method_ = Method::Repack;
    } else if ((src == ColorScheme::Grey || src == ColorScheme::GreyAlpha) && src8or16 &&
               (dst == ColorScheme::Grey || dst == ColorScheme::Indexed) && dst8or16) {
        method_ = Method::FirstSample;
    } else if (IsRgbFamily(src) && src8or16 && colourTarget) {
        method_ = Method::RgbFamily;
    } else if (src == ColorScheme::CMYK && src8or16 && colourTarget) {
        method_ = Method::Cmyk;
    } else if (src == ColorScheme::CIELab && src8or16 && colourTarget) {
        method_ = Method::Lab;
    } else if ((src == ColorScheme::YCbCr || src == ColorScheme::PhotoYCC) && src8or16 &&
               colourTarget) {
        method_ = Method::YCbCr;
        // The tables are built lazily, only when YCbCr is chosen and they were made for a
        // different scheme.
        if (ycbcrTablesFor_ != src) BuildYCbCrTables();
    }
    if (method_ == Method::None) throw EColorConversionError(kNoConversion);
    // changed_ is cleared only after success, so a failed choice is tried again, and throws again,
    // on the next ConvertScanline.
    changed_ = false;
}

void TColorManager::ConvertScanline(std::span<const std::uint8_t> source, std::uint8_t mask,
                                    std::size_t count, std::span<std::uint8_t> target) {
    if (changed_) ChooseConversion();
    // Only the pixels the mask selects are stored in the source, so its length follows their
    // count.
    const std::size_t pixels = MaskedCount(mask, count);
    const std::size_t pixelBits =
        static_cast<std::size_t>(sourceBits_) * static_cast<std::size_t>(sourceSamples_);
    // The source needs pixels × bits per pixel, rounded up to bytes. Ten selected RGB pixels of
    // 8-bit samples need 30 bytes; ten 4-bit grey pixels need 5.
    if (pixels > 0 && (source.size() < (pixels * pixelBits + 7) / 8)) {
        throw std::length_error("ConvertScanline: source row too short");
    }
    Sources src;
    const std::size_t sampleBytes = sourceBits_ <= 8 ? 1 : 2;
    for (std::size_t k = 0; k < src.base.size(); ++k) {
        // base[k] points at sample k of the first pixel. k past the last sample repeats the last
        // one, so every entry points inside the row.
        src.base[k] =
            source.data() +
            std::min<std::size_t>(k, static_cast<std::size_t>(sourceSamples_ - 1)) * sampleBytes;
    }
    // The byte step serves whole-byte samples. Packed samples use bitStep instead, for example 4
    // for one 4-bit sample.
    src.step = static_cast<std::size_t>(sourceSamples_) * sampleBytes;
    src.bitStep = pixelBits;
    src.interleaved = true;
    Convert(src, mask, count, target);
}

void TColorManager::ConvertScanline(std::span<const std::span<const std::uint8_t>> planes,
                                    std::uint8_t mask, std::size_t count,
                                    std::span<std::uint8_t> target) {
    if (changed_) ChooseConversion();
    // One span per source sample is required, and extra planes are ignored.
    if (planes.size() < static_cast<std::size_t>(sourceSamples_)) {
        throw std::length_error("ConvertScanline: too few planes");
    }
    const std::size_t pixels = MaskedCount(mask, count);
    // Each plane holds one sample per selected pixel: ten pixels at 16 bits need 20 bytes per
    // plane.
    const std::size_t need = (pixels * static_cast<std::size_t>(sourceBits_) + 7) / 8;
    Sources src;
    for (std::size_t k = 0; k < static_cast<std::size_t>(sourceSamples_); ++k) {
        if (pixels > 0 && planes[k].size() < need) {
            throw std::length_error("ConvertScanline: source plane too short");
        }
        src.base[k] = planes[k].data();
    }
    for (std::size_t k = static_cast<std::size_t>(sourceSamples_); k < src.base.size(); ++k) {
        // Unused entries repeat plane 0 so that no base entry is left null.
        src.base[k] = src.base[0];
    }
    // Within a plane, consecutive pixels lie one sample apart.
    src.step = sourceBits_ <= 8 ? 1 : 2;
    src.bitStep = static_cast<std::size_t>(sourceBits_);
    // interleaved stays false, so planar input always takes the general RGB path, never the fast
    // path.
    Convert(src, mask, count, target);
}

namespace {

// The per-pixel readers of whole-byte samples, reduced to 8 bits.
template <bool Sixteen>
struct SampleReader {
    const std::array<const std::uint8_t*, 4>& base;
    std::size_t step;
    bool bigEndian;
    // Sample k of a pixel, cut down to 8 bits. 16-bit samples are read in the byte order the
    // options give and reduced by Reduce16.
    std::uint8_t operator()(std::size_t pixel, std::size_t k) const {
        const std::uint8_t* p = base[k] + pixel * step;
        if constexpr (Sixteen) {
            return Reduce16(Read16(p, bigEndian));
        } else {
            return *p;
        }
    }
    // The full-range value (for CMYK in 16 bits).
    unsigned Raw(std::size_t pixel, std::size_t k) const {
        // The value without reduction, so CMYK can work in full 16-bit range before it reduces.
        const std::uint8_t* p = base[k] + pixel * step;
        if constexpr (Sixteen) {
            return Read16(p, bigEndian);
        } else {
            return *p;
        }
    }
};

struct RgbWriter {
    std::uint8_t* out;
    std::size_t step;  // 3 or 4
    // Byte positions of red, green and blue in one output pixel; alpha is always at byte 3.
    std::size_t r, g, b;
    bool alpha;
    const std::uint8_t* gamma;  // null: no gamma
    void operator()(std::size_t pixel, std::uint8_t rv, std::uint8_t gv, std::uint8_t bv,
                    std::uint8_t av) const {
        std::uint8_t* d = out + pixel * step;
        // Gamma applies to the colour channels only, never to alpha.
        if (gamma != nullptr) {
            rv = gamma[rv];
            gv = gamma[gv];
            bv = gamma[bv];
        }
        d[r] = rv;
        d[g] = gv;
        d[b] = bv;
        if (alpha) d[3] = av;
    }
};

// RGB or BGR with or without alpha, 8-bit samples, every pixel, interleaved: the hot path of
// every 8-bit colour picture.
template <int SrcStep, int DstStep, bool Gamma>
void ConvertRgb8(const std::uint8_t* s, std::uint8_t* d, std::size_t count, int sr, int sb, int dr,
                 int db, const std::uint8_t* gamma) {
    for (std::size_t i = 0; i < count; ++i, s += SrcStep, d += DstStep) {
        // Green is always sample 1; only red and blue trade places between RGB and BGR.
        std::uint8_t r = s[sr], g = s[1], b = s[sb];
        if constexpr (Gamma) {
            r = gamma[r];
            g = gamma[g];
            b = gamma[b];
        }
        d[dr] = r;
        d[1] = g;
        d[db] = b;
        if constexpr (DstStep == 4) {
            // A 4-byte source keeps its own alpha, while a 3-byte source gets an opaque 255.
            if constexpr (SrcStep == 4) {
                d[3] = s[3];
            } else {
                d[3] = 255;
            }
        }
    }
}

}  // namespace

void TColorManager::Convert(const Sources& src, std::uint8_t mask, std::size_t count,
                            std::span<std::uint8_t> target) {
    const std::size_t outBits = static_cast<std::size_t>(TargetBitsPerPixel());
    // The target length uses count, not the selected pixels, because target pixels keep their
    // places in the full row. Ten 4-bit pixels need 5 bytes.
    if (target.size() < (count * outBits + 7) / 8) {
        throw std::length_error("ConvertScanline: target row too short");
    }
    // Checked after the length test, so an empty row may come with an empty target.
    if (count == 0) return;
    std::uint8_t* out = target.data();
    const bool bigEndian = Has(sourceOptions_, ColorOptions::ByteSwap);
    // gamma stays null when ApplyGamma is off or the table is the identity, and the colour writers
    // then skip the lookup. Repack and FirstSample never use it.
    const bool applyGamma = Has(targetOptions_, ColorOptions::ApplyGamma) && !gammaIsIdentity_;
    const std::uint8_t* gamma = applyGamma ? gammaTable_.data() : nullptr;

    switch (method_) {
        case Method::None:
            // ChooseConversion either set a method or threw, so this case only guards the switch.
            throw EColorConversionError(kNoConversion);

        case Method::Repack: {
            // Values are scaled to the target width (at most 8 bits) and stored in fields of
            // the bitmap's pixel size, so a 2-bit target fills 4-bit pixels with 0..3.
            const int s = sourceBits_;
            const int t = std::min(targetBits_, 8);
            const int field = TargetBitsPerPixel();
            // When the depths match, every pixel is selected and there is one sample, the row is
            // copied byte for byte.
            if (s == t && s == field && mask == 0xFF && sourceSamples_ == 1) {
                std::memcpy(out, src.base[0], (count * static_cast<std::size_t>(s) + 7) / 8);
                return;
            }
            // The scaling maps full scale to full scale. From 4 to 8 bits, 15 becomes 255 and 7
            // becomes 7 × 255 / 15 = 119. From 8 bits to 1, only 255 becomes 1.
            const unsigned sMax = (1u << s) - 1;
            const unsigned tMax = (1u << t) - 1;
            ForEachPixel(mask, count, [&](std::size_t sp, std::size_t tp) {
                unsigned v;
                if (s == 16) {
                    v = Read16(src.base[0] + sp * src.step, bigEndian);
                } else if (s == 8) {
                    v = src.base[0][sp * src.step];
                } else {
                    v = ReadBits(src.base[0], sp * src.bitStep, s);
                }
                // t is capped at 8, so a 16-bit indexed target still gets 8-bit values.
                if (s != t) v = v * tMax / sMax;
                // A field of 8 bits takes whole bytes. Narrower fields go through WriteBits, which
                // keeps the neighbouring bits, so masked passes over one row leave the other
                // pixels in place.
                if (field == 8) {
                    out[tp] = static_cast<std::uint8_t>(v);
                } else {
                    WriteBits(out, tp * static_cast<std::size_t>(field), field, v);
                }
            });
            return;
        }

        case Method::FirstSample: {
            // Only sample 0 is kept, so grey with alpha loses its alpha, and each target pixel
            // takes one byte.
            if (sourceBits_ == 16) {
                const SampleReader<true> read{src.base, src.step, bigEndian};
                ForEachPixel(mask, count,
                             [&](std::size_t sp, std::size_t tp) { out[tp] = read(sp, 0); });
            } else {
                const SampleReader<false> read{src.base, src.step, bigEndian};
                ForEachPixel(mask, count,
                             [&](std::size_t sp, std::size_t tp) { out[tp] = read(sp, 0); });
            }
            return;
        }

        case Method::RgbFamily: {
            const bool srcBgr = IsBgrOrder(sourceScheme_);
            const bool dstBgr = IsBgrOrder(targetScheme_);
            const bool srcAlpha = Has(sourceOptions_, ColorOptions::Alpha);
            const bool dstAlpha = Has(targetOptions_, ColorOptions::Alpha);
            const int sr = srcBgr ? 2 : 0, sb = srcBgr ? 0 : 2;
            const int dr = dstBgr ? 2 : 0, db = dstBgr ? 0 : 2;
            // The hot path: interleaved 8-bit pixels of exactly their scheme's samples.
            if (sourceBits_ == 8 && mask == 0xFF && src.interleaved &&
                static_cast<int>(src.step) == SchemeSamples(sourceScheme_)) {
                const std::uint8_t* s = src.base[0];
                // Four layouts times two gamma settings pick a template instance, so the inner
                // loop has no branches.
                if (src.step == 3 && !dstAlpha) {
                    gamma ? ConvertRgb8<3, 3, true>(s, out, count, sr, sb, dr, db, gamma)
                          : ConvertRgb8<3, 3, false>(s, out, count, sr, sb, dr, db, gamma);
                } else if (src.step == 3) {
                    gamma ? ConvertRgb8<3, 4, true>(s, out, count, sr, sb, dr, db, gamma)
                          : ConvertRgb8<3, 4, false>(s, out, count, sr, sb, dr, db, gamma);
                } else if (!dstAlpha) {
                    gamma ? ConvertRgb8<4, 3, true>(s, out, count, sr, sb, dr, db, gamma)
                          : ConvertRgb8<4, 3, false>(s, out, count, sr, sb, dr, db, gamma);
                } else {
                    gamma ? ConvertRgb8<4, 4, true>(s, out, count, sr, sb, dr, db, gamma)
                          : ConvertRgb8<4, 4, false>(s, out, count, sr, sb, dr, db, gamma);
                }
                return;
            }
            // The output takes 4 bytes per pixel when the target has alpha, and 3 otherwise.
            const RgbWriter write{out,  dstAlpha ? 4u : 3u,           static_cast<std::size_t>(dr),
                                  1,    static_cast<std::size_t>(db), dstAlpha,
                                  gamma};
            const auto ur = static_cast<std::size_t>(sr), ub = static_cast<std::size_t>(sb);
            auto run = [&](const auto& read) {
                ForEachPixel(mask, count, [&](std::size_t sp, std::size_t tp) {
                    write(tp, read(sp, ur), read(sp, 1), read(sp, ub),
                          srcAlpha ? read(sp, 3) : std::uint8_t{255});
                });
            };
            if (sourceBits_ == 16) {
                run(SampleReader<true>{src.base, src.step, bigEndian});
            } else {
                run(SampleReader<false>{src.base, src.step, bigEndian});
            }
            return;
        }

        case Method::Cmyk: {
            const bool dstBgr = IsBgrOrder(targetScheme_);
            const bool dstAlpha = Has(targetOptions_, ColorOptions::Alpha);
            const RgbWriter write{
                out, dstAlpha ? 4u : 3u, dstBgr ? 2u : 0u, 1, dstBgr ? 0u : 2u, dstAlpha, gamma};
            auto run = [&](const auto& read, int full) {
                ForEachPixel(mask, count, [&](std::size_t sp, std::size_t tp) {
                    // Each channel is c·k/full − c − k + full, which equals (full − c)(full −
                    // k)/full: the ink and black complements multiplied. At 8 bits, c = 128 and k
                    // = 128 give 64 − 128 − 128 + 255 = 63. c = 0 and k = 0 give 255.
                    const int k = static_cast<int>(read.Raw(sp, 3));
                    auto ink = [&](std::size_t ch) {
                        const int c = static_cast<int>(read.Raw(sp, ch));
                        // 64-bit arithmetic, because 65535 × 65535 exceeds the int range.
                        const auto product = static_cast<int>(std::int64_t{c} * k / full);
                        // The clamp keeps truncation from pushing the value outside 0..full.
                        const int v = std::clamp(product - c - k + full, 0, full);
                        return full == 255 ? static_cast<std::uint8_t>(v)
                                           : Reduce16(static_cast<unsigned>(v));
                    };
                    write(tp, ink(0), ink(1), ink(2), 255);
                });
            };
            if (sourceBits_ == 16) {
                run(SampleReader<true>{src.base, src.step, bigEndian}, 65535);
            } else {
                run(SampleReader<false>{src.base, src.step, bigEndian}, 255);
            }
            return;
        }

        case Method::Lab: {
            const bool dstBgr = IsBgrOrder(targetScheme_);
            const bool dstAlpha = Has(targetOptions_, ColorOptions::Alpha);
            const RgbWriter write{
                out, dstAlpha ? 4u : 3u, dstBgr ? 2u : 0u, 1, dstBgr ? 0u : 2u, dstAlpha, gamma};
            const bool byteRange = Has(sourceOptions_, ColorOptions::LabByteRange);
            const bool chromaOffset = Has(sourceOptions_, ColorOptions::LabChromaOffset);
            auto run = [&](const auto& read) {
                ForEachPixel(mask, count, [&](std::size_t sp, std::size_t tp) {
                    const std::uint8_t ls = read(sp, 0), as = read(sp, 1), bs = read(sp, 2);
                    // L runs from 0 to 100. In byte range it is stored over 0..255, so it is
                    // divided by 2.55, and 255 becomes 100.
                    const double L = byteRange ? ls / 2.55 : static_cast<double>(ls);
                    // a and b are either offset by 128 or read as signed bytes: the byte 200 gives
                    // 72 with the offset and −56 as signed.
                    const double a = chromaOffset
                                         ? as - 128.0
                                         : static_cast<double>(static_cast<std::int8_t>(as));
                    const double b = chromaOffset
                                         ? bs - 128.0
                                         : static_cast<double>(static_cast<std::int8_t>(bs));
                    double X, Y, Z;
                    // Below L ≈ 8 the linear segment of the CIE L* curve replaces the cube. X and
                    // Z use the same slope scaled for a and b.
                    if (L < 7.9996) {
                        Y = L / 903.3;
                        X = Y + a / 3893.5;
                        Z = Y - b / 1557.4;
                    } else {
                        // Above it, f = (L + 16) / 116 and cubing inverts the Lab curve, with
                        // white at X = Y = Z = 1.
                        const double f = (L + 16.0) / 116.0;
                        const double fx = f + a / 500.0;
                        const double fz = f - b / 200.0;
                        X = fx * fx * fx;
                        Y = f * f * f;
                        Z = fz * fz * fz;
                    }
                    const auto channel = [](double v) {
                        return static_cast<std::uint8_t>(
                            std::clamp(std::nearbyint(v * 255.0), 0.0, 255.0));
                    };
                    // The matrix rows each sum to about 1, so L = 100 with a = b = 0 gives X = Y =
                    // Z = 1 and white 255, 255, 255.
                    write(tp, channel(2.998 * X - 1.458 * Y - 0.541 * Z),
                          channel(-0.952 * X + 1.893 * Y + 0.059 * Z),
                          channel(0.099 * X - 0.198 * Y + 1.099 * Z), 255);
                });
            };
            if (sourceBits_ == 16) {
                run(SampleReader<true>{src.base, src.step, bigEndian});
            } else {
                run(SampleReader<false>{src.base, src.step, bigEndian});
            }
            return;
        }

        case Method::YCbCr: {
            const bool dstBgr = IsBgrOrder(targetScheme_);
            const bool dstAlpha = Has(targetOptions_, ColorOptions::Alpha);
            const RgbWriter write{
                out, dstAlpha ? 4u : 3u, dstBgr ? 2u : 0u, 1, dstBgr ? 0u : 2u, dstAlpha, gamma};
            auto run = [&](const auto& read) {
                ForEachPixel(mask, count, [&](std::size_t sp, std::size_t tp) {
                    const int y = read(sp, 0);
                    const std::uint8_t cb = read(sp, 1), cr = read(sp, 2);
                    // Example with the factors above: Y 100, Cb 128, Cr 200 give R = 100 + 101 =
                    // 201, G = 100 − 51 = 49 and B = 100.
                    write(tp, Clamp255(y + crToR_[cr]), Clamp255(y + cbToG_[cb] + crToG_[cr]),
                          Clamp255(y + cbToB_[cb]), 255);
                });
            };
            if (sourceBits_ == 16) {
                run(SampleReader<true>{src.base, src.step, bigEndian});
            } else {
                run(SampleReader<false>{src.base, src.step, bigEndian});
            }
            return;
        }
    }
}

Palette TColorManager::BuildGreyPalette(bool minIsWhite) const {
    // The palette size comes from the total target bits, capped at 8. One 4-bit sample gives 16
    // entries, 255 / 15 = 17 levels apart.
    const int bits = std::min(targetBits_ * targetSamples_, 8);
    const int n = 1 << bits;
    const int step = 255 / (n - 1);
    const bool applyGamma = Has(targetOptions_, ColorOptions::ApplyGamma);
    Palette palette(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Example: 1 bit gives levels 0 and 255, and 8 bits give every level from 0 to 255.
        const int level = i * step;
        const std::uint8_t v = applyGamma ? gammaTable_[static_cast<std::size_t>(level)]
                                          : static_cast<std::uint8_t>(level);
        // minIsWhite reverses the order, so index 0 becomes white.
        palette[static_cast<std::size_t>(minIsWhite ? n - 1 - i : i)] = {v, v, v};
    }
    return palette;
}

Palette TColorManager::BuildColourPalette(std::span<const std::uint8_t> components,
                                          PaletteLayout layout, std::size_t count) const {
    const bool wide = layout == PaletteLayout::Triples16 || layout == PaletteLayout::Quads16 ||
                      layout == PaletteLayout::Planes16;
    const std::size_t bytes = wide ? 2 : 1;
    const bool planar = layout == PaletteLayout::Planes8 || layout == PaletteLayout::Planes16;
    const std::size_t perEntry =
        layout == PaletteLayout::Quads8 || layout == PaletteLayout::Quads16 ? 4 : 3;
    const std::size_t entries = std::min<std::size_t>(count, 256);
    // Planes are laid out by the full count even when only 256 entries are used.
    const std::size_t need = planar ? 3 * count * bytes : entries * perEntry * bytes;
    if (count > components.size() || components.size() < need) {
        throw std::length_error("BuildColourPalette: components too short");
    }
    const bool bigEndian = Has(sourceOptions_, ColorOptions::ByteSwap);
    const bool applyGamma = Has(targetOptions_, ColorOptions::ApplyGamma);
    auto component = [&](std::size_t entry, std::size_t channel) {
        const std::size_t index =
            planar ? (channel * count + entry) * bytes : (entry * perEntry + channel) * bytes;
        const std::uint8_t* p = components.data() + index;
        std::uint8_t v = wide ? Reduce16(Read16(p, bigEndian)) : *p;
        return applyGamma ? gammaTable_[v] : v;
    };
    Palette palette(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        palette[i] = {component(i, 0), component(i, 1), component(i, 2)};
    }

    const int s = sourceBits_;
    const int t = targetBits_;
    // Indices are not remapped when the target is wider than 8 bits or has the same depth as the
    // source.
    if (t > 8 || s == t) return palette;
    const std::size_t n = std::size_t{1} << t;
    const std::uint64_t sMax = (std::uint64_t{1} << s) - 1;
    const std::uint64_t tMax = n - 1;
    // Source index i lands at i × tMax / sMax, the same scaling Repack uses. From 4 bits to 8,
    // index 1 goes to 17 and 15 to 255.
    if (t > s) {
        // Spread in place from the last entry down, as repacked indices land; only entries a
        // source index can address are moved.
        palette.resize(std::max(n, palette.size()));
        const std::size_t movable = std::min<std::size_t>(entries, std::size_t{1} << s);
        // Each entry moves to an index at or above its own, so working downward never overwrites
        // an entry before it has moved. Slots no index reaches keep their earlier contents.
        for (std::size_t i = movable; i-- > 0;) {
            palette[static_cast<std::size_t>(i * tMax / sMax)] = palette[i];
        }
        palette.resize(n);
    } else {
        Palette narrow(n);
        for (std::size_t j = 0; j < n; ++j) {
            // Target index j takes source entry j × sMax / tMax. From 8 bits to 1, entry 1 takes
            // source entry 255.
            const auto from = static_cast<std::size_t>(j * sMax / tMax);
            // A source entry past the palette leaves the slot black.
            if (from < entries) narrow[j] = palette[from];
        }
        palette = std::move(narrow);
    }
    return palette;
}

}  // namespace quvel::codecs
