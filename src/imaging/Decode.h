#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "codecs/Bitmap.h"
#include "imaging/BufImage.h"
#include "imaging/GifHook.h"

namespace quvel::imaging {

class TPixelPool;

struct TDecodeOptions {
    // The primary screen in device pixels; the JPEG scale rule compares pictures with it.
    QSize screen{1920, 1080};
    // Bits per pixel of the display; 8 or fewer quantizes every JPEG to 236 colours.
    int displayDepth = 32;
    // Where large pixel buffers come from; null for plain allocation.
    TPixelPool* pool = nullptr;
    // When set during a decode, decoders that can stop early do so (an error result).
    const std::atomic<bool>* cancel = nullptr;
    // Also convert an animated GIF's first frame into the result (the decode tool's PAM).
    bool gifFirstFrame = false;
};

enum class TDecodeStatus {
    Picture,      // image holds the picture
    Animated,     // a GIF whose frame count is not 1 (image only with gifFirstFrame)
    Empty,        // the reader finished without error but left no picture
    ReaderError,  // the reader raised an error; error holds its text
    FileError,    // the file could not be opened or read; error says why
    Unsupported,  // no decoder for the name
};

struct TDecodeResult {
    TDecodeStatus status = TDecodeStatus::Empty;
    QImage image;
    codecs::PixelFormat sourceFormat = codecs::PixelFormat::None;
    int frames = -1;  // GIF frame count; -1 for other formats
    std::string error;
};

// Decoders, one per format: each reads the file's bytes and throws codecs::CodecError on
// failure. The dispatch picks one by extension alone.
TDecodeResult DecodeJpeg(std::span<const std::uint8_t> bytes, const TDecodeOptions& options);
TDecodeResult DecodeBmp(std::span<const std::uint8_t> bytes, const TDecodeOptions& options);
TDecodeResult DecodePng(std::span<const std::uint8_t> bytes, const TDecodeOptions& options);
TDecodeResult DecodeGif(std::span<const std::uint8_t> bytes, const TDecodeOptions& options);
TDecodeResult DecodePsd(std::span<const std::uint8_t> bytes, const TDecodeOptions& options);
TDecodeResult DecodeTiff(std::span<const std::uint8_t> bytes, const TDecodeOptions& options);
TDecodeResult DecodeIco(std::span<const std::uint8_t> bytes, const TDecodeOptions& options);

// The JPEG scale rule: r = min(width / screen width, height / screen height); r > 8 gives 8,
// r > 4 gives 4, r > 2 gives 2, else 1 (libjpeg's scale_denom). An empty screen gives 1.
int JpegScaleDenominator(std::uint32_t width, std::uint32_t height, QSize screen);

// A reader's bitmap as a result (status Picture, or Empty for an empty bitmap).
TDecodeResult FromBitmap(codecs::TBitmap&& bitmap, const TDecodeOptions& options);

// Reads the file and runs the decoder its extension selects; never throws.
TDecodeResult DecodeFile(const QString& path, const TDecodeOptions& options);

// The loader's decode: fills the buffer from DecodeFile, makes its display copy with prepare
// (when given), and sets Loaded (Animated for an animated GIF). Failures leave an empty loaded
// buffer. A name no decoder takes leaves the buffer unloaded. Never throws.
void LoadImage(TBufImage& buffer, const QString& path, const TDecodeOptions& options,
               const TPrepareDisplay& prepare = {});

// A new GIF image read from the file, or null when it cannot be opened or read. The caller
// owns it. Either thread may call this; every call reads its own object.
TGifPtr LoadGif(const QString& path);

// The name of a pixel format as the decode tool prints it ("24bit").
const char* PixelFormatName(codecs::PixelFormat format);

}  // namespace quvel::imaging
