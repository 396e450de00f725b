#pragma once

// The one place where imaging meets the GIF reader (codecs::TGIFImage). Everything that reads,
// inspects, converts or frees a TGIFImage goes through the functions below, which are defined
// in GifHook.cpp.

#include <cstdint>
#include <memory>
#include <span>

#include "codecs/Bitmap.h"

namespace quvel::codecs {
class TGIFImage;
}

namespace quvel::imaging {

struct TGifDeleter {
    void operator()(codecs::TGIFImage* gif) const noexcept;
};
// An animated GIF handed to the view; whoever holds it owns it.
using TGifPtr = std::unique_ptr<codecs::TGIFImage, TGifDeleter>;

// Reads a GIF from the file's bytes. Throws codecs::CodecError (the reader's errors).
TGifPtr ReadGif(std::span<const std::uint8_t> bytes);

// The number of frames of a read GIF.
int GifFrameCount(const codecs::TGIFImage& gif);

// The image as one still bitmap (for a one-frame GIF, and the first frame of an animated one as
// a one-frame GIF would be converted); displayDepth matters for displays of 8 bits or fewer.
// Throws codecs::CodecError.
codecs::TBitmap GifToBitmap(codecs::TGIFImage& gif, int displayDepth);

}  // namespace quvel::imaging
