// GIF reader hook. Until the reader lands no TGIFImage is ever created: ReadGif returns null,
// so the other functions are never reached. To wire the reader:
//   #include "codecs/<the reader's header>"
//   TGifDeleter:      delete gif;
//   GifReaderAvailable: return true;
//   ReadGif:          construct a TGIFImage from bytes (its errors propagate);
//   GifFrameCount:    the image's frame count;
//   GifToBitmap:      the image's conversion to one bitmap.
#include "imaging/GifHook.h"

#include "codecs/CodecError.h"

namespace quvel::imaging {

void TGifDeleter::operator()(codecs::TGIFImage* gif) const noexcept {
    // HOOK(gif): `delete gif;` once codecs::TGIFImage is defined. No object exists before that.
    (void)gif;
}

bool GifReaderAvailable() {
    return false;
}

TGifPtr ReadGif(std::span<const std::uint8_t> bytes) {
    (void)bytes;  // HOOK(gif): read the image here
    return nullptr;
}

int GifFrameCount(const codecs::TGIFImage& gif) {
    (void)gif;  // HOOK(gif): the frame count
    return 0;
}

codecs::TBitmap GifToBitmap(codecs::TGIFImage& gif, int displayDepth) {
    (void)gif;  // HOOK(gif): the one-bitmap conversion
    (void)displayDepth;
    throw codecs::CodecError("GIF reader not available.");
}

}  // namespace quvel::imaging
