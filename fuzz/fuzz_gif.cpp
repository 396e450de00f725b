// libFuzzer target for the GIF reader: read, then render what is cheap enough to render.
#include <cstddef>
#include <cstdint>

#include "codecs/GifImage.h"

using quvel::codecs::GIFException;
using quvel::codecs::TGIFImage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TGIFImage image;
    // Big frames cost nothing in the reader (their pages are touched only when filled), but a
    // lot under the address sanitizer; the limit logic is the same at any size.
    image.SetMemoryLimit(std::size_t{1} << 24);
    try {
        image.LoadFromBytes({data, size});
    } catch (const GIFException&) {
        return 0;
    }
    // Reading is bounded by the file size; rendering costs what the frames claim, so it is
    // capped here to keep every input fast.
    std::size_t renderBudget = std::size_t{1} << 22;
    for (std::size_t i = 0; i < image.FrameCount(); ++i) {
        const auto& frame = image.Frame(i);
        const std::size_t pixels = std::size_t{frame.Width()} * frame.Height();
        if (!frame.HasPixels() || pixels > renderBudget) continue;
        renderBudget -= pixels;
        if (frame.Pixels().size() != pixels) __builtin_trap();
        try {
            image.RenderFrame(i, i % 2 == 0 ? 32 : 8);
            image.FrameMask(i);
        } catch (const GIFException&) {
        }
    }
    if (image.FrameCount() == 1 && std::size_t{image.Width()} * image.Height() <= renderBudget) {
        try {
            const auto& still = image.Bitmap();
            if (!still.Empty() &&
                (still.Width() != image.Width() || still.Height() != image.Height()))
                __builtin_trap();
        } catch (const GIFException&) {
        }
    }
    return 0;
}
