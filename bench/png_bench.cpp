// PNG decode time: TPNGGraphic against libpng (simplified API, 8-bit output) and libspng on the
// same files in one run. Every decoder writes into freshly allocated memory each iteration, as
// the viewer does, so the first touch of the output is included everywhere.
//
//   QUVEL_BENCH_PNG_DIR=folder png_bench [--benchmark_repetitions=5]
//
// The folder holds rgb24.png, rgba32.png, rgb48.png, palette8.png and adam7.png (see
// make-bench-images.sh); missing files are skipped.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecs/PngReader.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the whole file through a stream iterator; the extra parentheses keep the line from parsing
// as a function declaration. A file that cannot be opened gives an empty vector.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// Lets unique_ptr release memory that came from std::malloc.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

void Ours(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        // A new reader each iteration, so nothing decoded before is reused.
        quvel::codecs::TPNGGraphic png;
        png.LoadFromBytes(file);
        benchmark::DoNotOptimize(png.Bitmap().Bits());
    }
}

void LibPng(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        // The header is read first; the output format is then chosen from what it reports, before
        // finish_read decodes.
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
            state.SkipWithError("libpng: cannot read");
            return;
        }
        // 8-bit output; a palette file keeps its indices.
        const bool indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
        const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        // Palette files stay indexed with an RGB colour map, alpha files become BGRA and the rest
        // BGR, all 8 bits per channel, so 16-bit files are narrowed.
        image.format = indexed ? PNG_FORMAT_RGB_COLORMAP : alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
        std::unique_ptr<png_byte, FreeDeleter> pixels(
            static_cast<png_bytep>(std::malloc(PNG_IMAGE_SIZE(image))));
        std::vector<png_byte> colormap(indexed ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
        if (!png_image_finish_read(&image, nullptr, pixels.get(), 0,
                                   indexed ? colormap.data() : nullptr)) {
            state.SkipWithError(image.message);
            return;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
}

void LibSpng(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        // spng_ctx_free releases the context at the end of each iteration and on an early return.
        std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
        spng_set_png_buffer(ctx.get(), file.data(), file.size());
        spng_ihdr ihdr{};
        spng_get_ihdr(ctx.get(), &ihdr);
        // Indexed files keep their own layout with SPNG_FMT_PNG; alpha becomes RGBA8 and
        // everything else RGB8.
        const int format = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED           ? SPNG_FMT_PNG
                           : ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ? SPNG_FMT_RGBA8
                                                                                : SPNG_FMT_RGB8;
        std::size_t size = 0;
        spng_decoded_image_size(ctx.get(), format, &size);
        std::unique_ptr<std::uint8_t, FreeDeleter> pixels(
            static_cast<std::uint8_t*>(std::malloc(size)));
        if (spng_decode_image(ctx.get(), pixels.get(), size, format, 0) != 0) {
            state.SkipWithError("spng: cannot decode");
            return;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("QUVEL_BENCH_PNG_DIR");
    const std::filesystem::path folder = dir ? dir : "bench-images";
    // Each file sits in its own heap object for the whole run, so the lambdas' references stay
    // valid while the vector grows.
    static std::vector<std::unique_ptr<Bytes>> files;
    // Each present file gets three benchmarks, e.g. rgb24.png/quvel, rgb24.png/libpng and
    // rgb24.png/libspng.
    for (const char* name : {"rgb24.png", "rgba32.png", "rgb48.png", "palette8.png", "adam7.png"}) {
        if (!std::filesystem::exists(folder / name)) continue;
        files.push_back(std::make_unique<Bytes>(ReadFile(folder / name)));
        const Bytes& file = *files.back();
        const std::string n = name;
        benchmark::RegisterBenchmark((n + "/quvel").c_str(), [&file](benchmark::State& s) {
            Ours(s, file);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((n + "/libpng").c_str(), [&file](benchmark::State& s) {
            LibPng(s, file);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((n + "/libspng").c_str(), [&file](benchmark::State& s) {
            LibSpng(s, file);
        })->Unit(benchmark::kMillisecond);
    }
    // Registration comes before Initialize; with no file found the run ends with status 1.
    if (files.empty()) {
        std::fprintf(stderr, "no bench images in %s (set QUVEL_BENCH_PNG_DIR)\n", folder.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
