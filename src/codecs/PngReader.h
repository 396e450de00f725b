#pragma once

#include <cstdint>
#include <span>

#include "codecs/Bitmap.h"
#include "codecs/ByteReader.h"
#include "codecs/ColorManager.h"

namespace quvel::codecs {

inline constexpr const char* kPngInvalidFormat =
    "Cannot load image. Invalid or unexpected PNG image format.";
inline constexpr const char* kPngInvalidColorFormat = "Invalid color format in PNG file.";
inline constexpr const char* kPngUnsupportedCompression =
    "Cannot load image. The compression scheme is not supported for PNG files.";
inline constexpr const char* kPngCrcError = "Cannot load image. CRC error found in PNG file.";
inline constexpr const char* kPngInvalidPalette =
    "Cannot load image. Palette in PNG file is invalid.";
inline constexpr const char* kPngCriticalChunk =
    "Cannot load PNG image. Unexpected but critical chunk detected.";
inline constexpr const char* kPngCompressionError =
    "Cannot load image. Compression error found in PNG file.";
inline constexpr const char* kPngExtraData =
    "Cannot load image. Extra compressed data found in PNG file.";
inline constexpr const char* kLz77Error = "LZ77 decompression error.";

// Reads a PNG file into its own bitmap: every standard colour type, bit depth and interlace
// method; gAMA corrects the colours, tRNS and bKGD are checked but change nothing.
//   grey 1/2/4/8/16 -> Bpp1/Bpp4/Bpp4/Bpp8/Bpp8 with a grey palette
//   RGB 8/16        -> Bpp24 (B, G, R)
//   palette 1/2/4/8 -> Bpp1/Bpp4/Bpp4/Bpp8 with the file's palette (2-bit indices widened)
//   grey+alpha      -> Bpp8 grey, alpha dropped
//   RGBA 8/16       -> Bpp32 (B, G, R, A)
// Errors are CodecError (or EColorConversionError) with the texts above; after an error the
// bitmap is empty. Image data that ends early leaves the rows not reached as zeros.
class TPNGGraphic {
public:
    // Reads from the reader's current position.
    void LoadFromStream(ByteReader& stream);
    void LoadFromBytes(std::span<const std::uint8_t> data);

    const TBitmap& Bitmap() const { return bitmap_; }
    TBitmap TakeBitmap() { return std::move(bitmap_); }

private:
    struct Header {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        int bitDepth = 0;
        int colorType = 0;
        bool interlaced = false;
    };
    struct ChunkHeader {
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        std::size_t typeOffset = 0;  // where the 4 type bytes start in the stream
    };
    class IdatStream;

    void Load(ByteReader& in);
    void ReadHeader(ByteReader& in);
    static ChunkHeader ReadChunkHeader(ByteReader& in);
    static std::span<const std::uint8_t> ReadChunkData(ByteReader& in, const ChunkHeader& chunk);
    void SetupLayout();
    void ReadPalette(std::span<const std::uint8_t> data);
    // Decodes the image from the IDAT run starting at firstIdat; returns the chunk after it.
    ChunkHeader DecodeImage(ByteReader& in, const ChunkHeader& firstIdat);

    TBitmap bitmap_;
    TColorManager colors_;
    Header header_;
    bool layoutReady_ = false;
    bool imageDone_ = false;
    Palette palette_;
};

}  // namespace quvel::codecs
