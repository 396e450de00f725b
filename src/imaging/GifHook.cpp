// The one place where imaging meets the GIF reader.
#include "imaging/GifHook.h"

#include "codecs/GifImage.h"

namespace quvel::imaging {

void TGifDeleter::operator()(codecs::TGIFImage* gif) const noexcept {
    delete gif;
}

TGifPtr ReadGif(std::span<const std::uint8_t> bytes) {
    TGifPtr gif(new codecs::TGIFImage);
    gif->LoadFromBytes(bytes);
    return gif;
}

int GifFrameCount(const codecs::TGIFImage& gif) {
    return static_cast<int>(gif.FrameCount());
}

codecs::TBitmap GifToBitmap(codecs::TGIFImage& gif, int displayDepth) {
    return gif.Bitmap(displayDepth);
}

}  // namespace quvel::imaging
