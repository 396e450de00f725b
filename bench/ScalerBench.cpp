// Display scaling of a 24-megapixel photo decoded at 1/2 (3000 x 2000) for a 1600 x 900 view,
// against Qt's own smooth scaling of the whole picture.
#include <benchmark/benchmark.h>

#include <QImage>

#include "view/Scaler.h"

namespace {

// qRgb keeps the low 8 bits of each channel, so x * 7 and y * 3 wrap instead of saturating.
QImage Photo() {
    QImage image(3000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 7, y * 3, (x ^ y) & 255);
    }
    return image;
}

// Built on the first call and shared by every benchmark after it.
const QImage& Source() {
    static const QImage image = Photo();
    return image;
}

void BM_FitQuality(benchmark::State& state) {
    // 3000 x 2000 fitted into 1600 x 900: height limits, 900 / 2000 = 0.45, and 3000 x 0.45 =
    // 1350; the requested part is the whole scaled picture.
    const QSize fit(1350, 900);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quvel::view::ScalePart(Source(), fit, {{0, 0}, fit},
                                                        quvel::view::StretchMode::Quality));
    }
}
BENCHMARK(BM_FitQuality)->Unit(benchmark::kMillisecond);

void BM_FitSpeed(benchmark::State& state) {
    const QSize fit(1350, 900);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            quvel::view::ScalePart(Source(), fit, {{0, 0}, fit}, quvel::view::StretchMode::Speed));
    }
}
BENCHMARK(BM_FitSpeed)->Unit(benchmark::kMillisecond);

// Scales the whole source with Qt, the comparison for the two fits above.
void BM_QtSmoothWhole(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Source().scaled(1350, 900, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}
BENCHMARK(BM_QtSmoothWhole)->Unit(benchmark::kMillisecond);

// 1600 %: only the visible 1600 x 900 window is computed.
void BM_Zoom1600Quality(benchmark::State& state) {
    // 16 times 3000 x 2000; the 1600 x 900 part at 20000, 15000 lies well inside it.
    const QSize scaled(48000, 32000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(quvel::view::ScalePart(Source(), scaled, {20000, 15000, 1600, 900},
                                                        quvel::view::StretchMode::Quality));
    }
}
BENCHMARK(BM_Zoom1600Quality)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
