#include "view/Scaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUVEL_SCALER_SSE2 1
#endif

namespace quvel::view {

namespace {

// Fixed point: weights sum to 2^14; the vertical pass keeps 7 fractional bits, so both passes
// fit the signed 16 x 16 -> 32-bit multiply-add that SSE2 offers, and the portable path below
// computes bit for bit the same. Every step rounds monotonically with the same weights for all
// channels, so a premultiplied colour never ends above its alpha.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kRowFraction = 7;
constexpr int kVerticalShift = kWeightBits - kRowFraction;
constexpr int kHorizontalShift = kWeightBits + kRowFraction;

// For each destination index: the source indices it reads and their weights (summing to
// kWeightOne), stored flat. Every destination has an even number of taps (a zero weight pads
// odd ones) so the kernels can take them in pairs.
struct Taps {
    std::vector<int> first;   // first source index per destination index
    std::vector<int> offset;  // start of its weights in `weights`; one extra entry at the end
    std::vector<std::int16_t> weights;
    int minSource = 0;
    int maxSource = -1;  // the last source index with a nonzero weight
};

// Weights of destination indices [from, from + count) when n source samples become m.
Taps MakeTaps(int n, int m, int from, int count) {
    Taps t;
    t.first.reserve(count);
    t.offset.reserve(count + 1);
    std::vector<double> raw;
    const double scale = static_cast<double>(n) / m;
    for (int i = from; i < from + count; ++i) {
        raw.clear();
        int first;
        if (m <= n) {
            // Reduction: average the source interval this pixel covers.
            const double a = i * scale;
            const double b = std::min<double>(n, (i + 1) * scale);
            first = std::clamp(static_cast<int>(std::floor(a)), 0, n - 1);
            const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, first, n - 1);
            for (int k = first; k <= last; ++k) {
                raw.push_back(std::max(0.0, std::min<double>(b, k + 1) - std::max<double>(a, k)));
            }
        } else {
            // Enlargement: interpolate between the two nearest source centres.
            const double s = std::clamp((i + 0.5) * scale - 0.5, 0.0, n - 1.0);
            first = std::min(static_cast<int>(s), n - 1);
            const double f = s - first;
            raw.push_back(1.0 - f);
            if (first + 1 < n) raw.push_back(f);
        }
        double total = 0;
        for (double w : raw)
            total += w;
        if (total <= 0) {
            raw.assign(1, 1.0);
            total = 1.0;
        }
        t.first.push_back(first);
        t.offset.push_back(static_cast<int>(t.weights.size()));
        // Fixed-point weights whose sum is exactly one, so flat areas keep their value.
        int assigned = 0;
        std::size_t largest = t.weights.size();
        for (double w : raw) {
            const int q = static_cast<int>(std::lround(w / total * kWeightOne));
            if (t.weights.size() == largest || q > t.weights[largest]) largest = t.weights.size();
            t.weights.push_back(static_cast<std::int16_t>(q));
            assigned += q;
        }
        t.weights[largest] = static_cast<std::int16_t>(t.weights[largest] + kWeightOne - assigned);
        if (raw.size() % 2 != 0) t.weights.push_back(0);
        const int last = first + static_cast<int>(raw.size()) - 1;
        if (i == from) t.minSource = first;
        t.minSource = std::min(t.minSource, first);
        t.maxSource = std::max(t.maxSource, last);
    }
    t.offset.push_back(static_cast<int>(t.weights.size()));
    return t;
}

// Runs work(begin, end) over [0, rows) in bands on the machine's cores when the job is big
// enough to pay for the threads.
template <class Work>
void RunInBands(int rows, std::int64_t cost, const Work& work) {
    const int cores =
        static_cast<int>(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    const int bands = cost < (1 << 20) ? 1 : std::min(cores, rows);
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    std::vector<std::thread> threads;
    for (int b = 1; b < bands; ++b) {
        threads.emplace_back(work, rows * b / bands, rows * (b + 1) / bands);
    }
    work(0, rows / bands);
    for (std::thread& t : threads)
        t.join();
}

// Centre sampling: destination i shows source floor((i + 0.5) * n / m).
std::vector<int> NearestIndices(int n, int m, int from, int count) {
    std::vector<int> index(count);
    for (int i = 0; i < count; ++i) {
        const std::int64_t s = ((std::int64_t{from + i} * 2 + 1) * n) / (std::int64_t{m} * 2);
        index[i] = static_cast<int>(std::min<std::int64_t>(s, n - 1));
    }
    return index;
}

// A buffer for the result: the given one when it fits, which spares a new allocation and the
// page faults of touching it.
QImage Target(QImage reuse, QSize size, QImage::Format format) {
    if (reuse.size() == size && reuse.format() == format) return reuse;
    return QImage(size, format);
}

void ScaleNearest(const QImage& source, QSize scaled, QRect visible, QImage& out) {
    const std::vector<int> xs =
        NearestIndices(source.width(), scaled.width(), visible.x(), visible.width());
    const std::vector<int> ys =
        NearestIndices(source.height(), scaled.height(), visible.y(), visible.height());
    std::uint8_t* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    const auto scaleRows = [&](int yBegin, int yEnd) {
        for (int y = yBegin; y < yEnd; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(source.constScanLine(ys[y]));
            auto* dst = reinterpret_cast<std::uint32_t*>(outBits + outStride * y);
            for (int x = 0; x < visible.width(); ++x)
                dst[x] = src[xs[x]];
        }
    };
    // Memory-bound on a cold source: a second core brings its own share of the bandwidth.
    RunInBands(visible.height(), std::int64_t{visible.width()} * visible.height(), scaleRows);
}

// One output row of the vertical pass: out[c] = sum of weight[k] * rows[k][c], with 7
// fractional bits, for `bytes` channel values.
void VerticalPortable(const std::uint8_t* const* rows, const std::int16_t* weights, int taps,
                      int from, int bytes, std::int16_t* out) {
    for (int c = from; c < bytes; ++c) {
        std::int32_t sum = 1 << (kVerticalShift - 1);
        for (int k = 0; k < taps; ++k)
            sum += std::int32_t{weights[k]} * rows[k][c];
        out[c] = static_cast<std::int16_t>(sum >> kVerticalShift);
    }
}

// One output pixel of the horizontal pass from the row of 16-bit channels.
std::uint32_t HorizontalPortable(const std::int16_t* px, const std::int16_t* weights, int taps) {
    std::int32_t sum[4];
    std::fill(sum, sum + 4, std::int32_t{1} << (kHorizontalShift - 1));
    for (int k = 0; k < taps; ++k, px += 4) {
        for (int c = 0; c < 4; ++c)
            sum[c] += std::int32_t{weights[k]} * px[c];
    }
    std::uint32_t value = 0;
    for (int c = 0; c < 4; ++c) {
        const auto v = static_cast<std::uint32_t>(std::clamp(sum[c] >> kHorizontalShift, 0, 255));
        value |= v << (8 * c);
    }
    return value;
}

#ifdef QUVEL_SCALER_SSE2
// The two weights of taps k and k + 1 in every 32-bit lane, as multiply-add wants them.
__m128i WeightPair(const std::int16_t* weights) {
    std::int32_t pair;
    std::memcpy(&pair, weights, sizeof pair);
    return _mm_set1_epi32(pair);
}

void VerticalSse2(const std::uint8_t* const* rows, const std::int16_t* weights, int taps, int bytes,
                  std::int16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << (kVerticalShift - 1));
    int c = 0;
    for (; c + 16 <= bytes; c += 16) {
        __m128i a0 = half, a1 = half, a2 = half, a3 = half;
        for (int k = 0; k < taps; k += 2) {
            const __m128i w = WeightPair(weights + k);
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + c));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + c));
            // Bytes of the two rows side by side, widened: multiply-add sums each pair.
            const __m128i lo = _mm_unpacklo_epi8(r0, r1);
            const __m128i hi = _mm_unpackhi_epi8(r0, r1);
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        const __m128i o0 =
            _mm_packs_epi32(_mm_srai_epi32(a0, kVerticalShift), _mm_srai_epi32(a1, kVerticalShift));
        const __m128i o1 =
            _mm_packs_epi32(_mm_srai_epi32(a2, kVerticalShift), _mm_srai_epi32(a3, kVerticalShift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c + 8), o1);
    }
    VerticalPortable(rows, weights, taps, c, bytes, out);
}

std::uint32_t HorizontalSse2(const std::int16_t* px, const std::int16_t* weights, int taps) {
    __m128i sum = _mm_set1_epi32(1 << (kHorizontalShift - 1));
    for (int k = 0; k < taps; k += 2, px += 8) {
        // Two pixels' channels interleaved (c0 of both, c1 of both, ...) for multiply-add.
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        const __m128i paired = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(paired, WeightPair(weights + k)));
    }
    const __m128i shifted = _mm_srai_epi32(sum, kHorizontalShift);
    const __m128i words = _mm_packs_epi32(shifted, shifted);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}
#endif

void ScaleFiltered(const QImage& source, QSize scaled, QRect visible, bool portable, QImage& out) {
    const Taps tx = MakeTaps(source.width(), scaled.width(), visible.x(), visible.width());
    const Taps ty = MakeTaps(source.height(), scaled.height(), visible.y(), visible.height());
    const int x0 = tx.minSource;
    const int span = (tx.maxSource - x0 + 1) * 4;  // channel values of the source columns in use
    const int lastRow = source.height() - 1;
    std::uint8_t* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
#ifdef QUVEL_SCALER_SSE2
    const bool sse2 = !portable;
#else
    static_cast<void>(portable);
    constexpr bool sse2 = false;
#endif
    const auto scaleRows = [&](int yBegin, int yEnd) {
        // Padded by a pixel: a zero-weight tap may read one column past the last in use.
        std::vector<std::int16_t> row(static_cast<std::size_t>(span) + 8, 0);
        std::vector<const std::uint8_t*> rows;
        for (int y = yBegin; y < yEnd; ++y) {
            const int first = ty.first[y];
            const int taps = ty.offset[y + 1] - ty.offset[y];
            const std::int16_t* weights = ty.weights.data() + ty.offset[y];
            rows.clear();
            for (int k = 0; k < taps; ++k) {
                // A padding tap has weight 0; any real row will do for it.
                rows.push_back(source.constScanLine(std::min(first + k, lastRow)) +
                               std::size_t{4} * x0);
            }
#ifdef QUVEL_SCALER_SSE2
            if (sse2) {
                VerticalSse2(rows.data(), weights, taps, span, row.data());
            } else
#endif
            {
                VerticalPortable(rows.data(), weights, taps, 0, span, row.data());
            }
            auto* dst = reinterpret_cast<std::uint32_t*>(outBits + outStride * y);
            for (int x = 0; x < visible.width(); ++x) {
                const std::int16_t* px = row.data() + std::size_t{4} * (tx.first[x] - x0);
                const std::int16_t* w = tx.weights.data() + tx.offset[x];
                const int n = tx.offset[x + 1] - tx.offset[x];
                std::uint32_t value;
#ifdef QUVEL_SCALER_SSE2
                if (sse2) {
                    value = HorizontalSse2(px, w, n);
                } else
#endif
                {
                    value = HorizontalPortable(px, w, n);
                }
                dst[x] = value;
            }
        }
    };
    RunInBands(visible.height(), std::int64_t{span} * visible.height(), scaleRows);
}

QImage Scale(const QImage& source, QSize scaledSize, QRect visible, StretchMode mode, bool portable,
             QImage reuse) {
    visible &= QRect(QPoint(0, 0), scaledSize);
    if (source.isNull() || visible.isEmpty() || source.depth() != 32) return {};
    QImage out = Target(std::move(reuse), visible.size(), source.format());
    if (out.isNull()) return out;
    if (mode == StretchMode::Speed) {
        ScaleNearest(source, scaledSize, visible, out);
    } else {
        ScaleFiltered(source, scaledSize, visible, portable, out);
    }
    return out;
}

}  // namespace

QImage ScalePart(const QImage& source, QSize scaledSize, QRect visible, StretchMode mode,
                 QImage reuse) {
    return Scale(source, scaledSize, visible, mode, false, std::move(reuse));
}

QImage ScalePartPortable(const QImage& source, QSize scaledSize, QRect visible, StretchMode mode) {
    return Scale(source, scaledSize, visible, mode, true, QImage());
}

}  // namespace quvel::view
