// Cost of one animation frame on the user-interface thread: a 480 x 270, 100-frame GIF composed
// at its own size and stretched to a 1600 x 900 view. At 50 frames per second, a frame's time
// in ms times 5 is the percentage of one core the player takes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "../tests/codecs/GifBuilder.h"
#include "codecs/GifImage.h"
#include "view/GifPlayer.h"

namespace {

using quvel::codecs::TGIFImage;
using quvel::codecs::test::GifBuilder;
using quvel::view::TGifClock;
using quvel::view::TGifPlayer;

class StepClock final : public TGifClock {
public:
    std::int64_t now = 0;
    std::function<void()> wake;
    std::int64_t NowMs() override { return now; }
    void WakeAfter(std::int64_t ms, std::function<void()> f) override {
        now += ms;
        wake = std::move(f);
    }
    void CancelWake() override { wake = nullptr; }
};

const TGIFImage& Movie(bool transparent) {
    static const auto make = [](bool t) {
        quvel::codecs::Palette palette(256);
        for (int i = 0; i < 256; ++i)
            palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i),
                                                    static_cast<std::uint8_t>(255 - i),
                                                    static_cast<std::uint8_t>(i * 7)};
        GifBuilder b;
        b.Screen(480, 270, palette).Loop(0);
        std::vector<std::uint8_t> pixels(480 * 270);
        for (int f = 0; f < 100; ++f) {
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] =
                    static_cast<std::uint8_t>((i * 31 + static_cast<std::size_t>(f) * 17) >> 4);
            b.Control(2, 1, t ? 0 : -1).Image(0, 0, 480, 270).Pixels(8, pixels);
        }
        auto gif = std::make_unique<TGIFImage>();
        gif->LoadFromBytes(b.Trailer().Bytes());
        return gif;
    };
    static const std::unique_ptr<TGIFImage> opaque = make(false);
    static const std::unique_ptr<TGIFImage> masked = make(true);
    return transparent ? *masked : *opaque;
}

void BM_GifFrame(benchmark::State& state) {
    const bool stretched = state.range(0) != 0;
    const bool transparent = state.range(1) != 0;
    const TGIFImage& gif = Movie(transparent);
    auto owned = std::make_unique<StepClock>();
    StepClock* clock = owned.get();
    TGifPlayer player(std::move(owned));
    const QRect rect = stretched ? QRect(0, 0, 1600, 900) : QRect(560, 315, 480, 270);
    player.SetAnimationSpeed(quvel::view::kViewerAnimationSpeed);
    player.Paint(gif, rect, quvel::view::DrawGifOptions(gif), Qt::gray, Qt::white);
    // One pass first: every frame rendered once, as after the first seconds of playing.
    for (int i = 0; i < 100; ++i) {
        auto wake = std::move(clock->wake);
        wake();
    }
    for (auto _ : state) {
        auto wake = std::move(clock->wake);
        wake();
        benchmark::DoNotOptimize(player.Image().constBits());
    }
}
BENCHMARK(BM_GifFrame)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"stretched", "transparent"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
