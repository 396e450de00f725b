#include "view/Scaler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace quvel::view {

namespace {

constexpr int kWeightBits = 14;  // sums stay below 2^32 in the horizontal pass
constexpr int kWeightOne = 1 << kWeightBits;

// For each destination index: the source indices it reads and their weights (summing to
// kWeightOne), stored flat.
struct Taps {
    std::vector<int> first;   // first source index per destination index
    std::vector<int> offset;  // start of its weights in `weights`; one extra entry at the end
    std::vector<std::uint16_t> weights;
    int minSource = 0;
    int maxSource = -1;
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
            t.weights.push_back(static_cast<std::uint16_t>(q));
            assigned += q;
        }
        t.weights[largest] = static_cast<std::uint16_t>(t.weights[largest] + kWeightOne - assigned);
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

QImage ScaleNearest(const QImage& source, QSize scaled, QRect visible) {
    QImage out(visible.size(), source.format());
    if (out.isNull()) return out;
    const std::vector<int> xs =
        NearestIndices(source.width(), scaled.width(), visible.x(), visible.width());
    const std::vector<int> ys =
        NearestIndices(source.height(), scaled.height(), visible.y(), visible.height());
    for (int y = 0; y < visible.height(); ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(source.constScanLine(ys[y]));
        auto* dst = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < visible.width(); ++x)
            dst[x] = src[xs[x]];
    }
    return out;
}

QImage ScaleFiltered(const QImage& source, QSize scaled, QRect visible) {
    QImage out(visible.size(), source.format());
    if (out.isNull()) return out;
    const Taps tx = MakeTaps(source.width(), scaled.width(), visible.x(), visible.width());
    const Taps ty = MakeTaps(source.height(), scaled.height(), visible.y(), visible.height());
    const bool premultiplied = source.format() == QImage::Format_ARGB32_Premultiplied;
    const int x0 = tx.minSource;
    const int span = (tx.maxSource - x0 + 1) * 4;  // bytes of the source columns in use
    std::uint8_t* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    const auto scaleRows = [&](int yBegin, int yEnd) {
        std::vector<std::uint32_t> acc(span);
        std::vector<std::uint16_t> row(span);
        for (int y = yBegin; y < yEnd; ++y) {
            // Vertical pass: weighted sum of the source rows into one row of 8.8 fixed point.
            std::fill(acc.begin(), acc.end(), 0u);
            const int first = ty.first[y];
            for (int k = ty.offset[y]; k < ty.offset[y + 1]; ++k) {
                const std::uint32_t w = ty.weights[k];
                const std::uint8_t* src =
                    source.constScanLine(first + k - ty.offset[y]) + std::size_t{4} * x0;
                for (int c = 0; c < span; ++c)
                    acc[c] += w * src[c];
            }
            for (int c = 0; c < span; ++c) {
                row[c] = static_cast<std::uint16_t>((acc[c] + (1u << (kWeightBits - 9))) >>
                                                    (kWeightBits - 8));
            }
            // Horizontal pass over the columns each visible pixel covers.
            std::uint8_t* dst = outBits + outStride * y;
            for (int x = 0; x < visible.width(); ++x) {
                std::uint32_t sum[4] = {0, 0, 0, 0};
                const std::uint16_t* px = row.data() + std::size_t{4} * (tx.first[x] - x0);
                for (int k = tx.offset[x]; k < tx.offset[x + 1]; ++k, px += 4) {
                    const std::uint32_t w = tx.weights[k];
                    sum[0] += w * px[0];
                    sum[1] += w * px[1];
                    sum[2] += w * px[2];
                    sum[3] += w * px[3];
                }
                constexpr int shift = kWeightBits + 8;
                std::uint32_t value[4];
                for (int c = 0; c < 4; ++c) {
                    value[c] =
                        std::min<std::uint32_t>(255, (sum[c] + (1u << (shift - 1))) >> shift);
                }
                // Rounding must not leave a premultiplied colour above its alpha (byte 3).
                const std::uint32_t cap = premultiplied ? value[3] : 255;
                for (int c = 0; c < 3; ++c) {
                    dst[4 * x + c] = static_cast<std::uint8_t>(std::min(value[c], cap));
                }
                dst[4 * x + 3] = static_cast<std::uint8_t>(value[3]);
            }
        }
    };
    RunInBands(visible.height(), std::int64_t{span} * visible.height(), scaleRows);
    return out;
}

}  // namespace

QImage ScalePart(const QImage& source, QSize scaledSize, QRect visible, StretchMode mode) {
    visible &= QRect(QPoint(0, 0), scaledSize);
    if (source.isNull() || visible.isEmpty() || source.depth() != 32) return {};
    return mode == StretchMode::Speed ? ScaleNearest(source, scaledSize, visible)
                                      : ScaleFiltered(source, scaledSize, visible);
}

}  // namespace quvel::view
