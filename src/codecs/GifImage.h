#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Bitmap.h"
#include "CodecError.h"

namespace quvel::codecs {

// A fatal GIF reading or rendering error; what() is one of the fixed texts below.
class GIFException : public CodecError {
public:
    using CodecError::CodecError;
};

namespace gif_text {
// Fatal errors.
inline constexpr const char* kInvalidSignature = "Invalid GIF signature";
inline constexpr const char* kPrematureEnd = "Premature end of data";
inline constexpr const char* kUnknownExtension = "Unknown extension type";
inline constexpr const char* kUnsupportedAppSize = "Unsupported Application Extension block size";
inline constexpr const char* kInvalidData = "Invalid GIF data";
inline constexpr const char* kCircularEntry = "Circular decoder table entry";
inline constexpr const char* kNoColorTable = "No global or local color table defined";
inline constexpr const char* kInvalidCodeSize = "Invalid LZW minimum code size";
// Warnings (reading goes on). kPrematureEnd is also a warning for a short graphic control
// extension or a data sub-block longer than the rest of the file.
inline constexpr const char* kUnknownBlock = "Unknown GIF block type";
inline constexpr const char* kInvalidTrailer = "Invalid Image trailer";
inline constexpr const char* kInvalidIntroducer = "Invalid extension introducer";
inline constexpr const char* kExceedsScreen = "Image exceeds Logical Screen size";
inline constexpr const char* kBitBufferUnderrun = "Decoder bit buffer under-run";
}  // namespace gif_text

// Colour tables hold 0 or 2^(N+1) entries.
using TGIFColorMap = Palette;
using TGIFGlobalColorMap = TGIFColorMap;
using TGIFLocalColorMap = TGIFColorMap;

// Signature and logical screen descriptor, as read.
struct TGIFHeader {
    std::array<std::uint8_t, 6> signature{};  // "GIF89a", "GIF87a", ...; the version is ignored
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t packed = 0;
    std::uint8_t backgroundIndex = 0;
    std::uint8_t aspectRatio = 0;  // kept, not used

    bool HasGlobalColorMap() const { return (packed & 0x80) != 0; }
    int ColorResolution() const { return (packed >> 4) & 7; }
    bool Sorted() const { return (packed & 0x08) != 0; }
    std::size_t GlobalColorMapEntries() const { return std::size_t{2} << (packed & 7); }
};

// Image descriptor of a frame. A descriptor that said width or height 0 holds the logical
// screen's size instead.
struct TGIFImageDescriptor {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t packed = 0;

    bool HasLocalColorMap() const { return (packed & 0x80) != 0; }
    bool Interlaced() const { return (packed & 0x40) != 0; }
    bool Sorted() const { return (packed & 0x20) != 0; }
    std::size_t LocalColorMapEntries() const { return std::size_t{2} << (packed & 7); }
};

enum class GIFExtensionKind { GraphicControl, Comment, PlainText, Loop, UnknownApplication };

class TGIFExtension {
public:
    virtual ~TGIFExtension() = default;
    virtual GIFExtensionKind Kind() const = 0;
    virtual std::uint8_t Label() const = 0;  // the byte after the "!" introducer
};

class TGIFGraphicControlExtension final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0xF9;
    GIFExtensionKind Kind() const override { return GIFExtensionKind::GraphicControl; }
    std::uint8_t Label() const override { return kLabel; }

    int Disposal() const { return (packed >> 2) & 7; }
    bool UserInput() const { return (packed & 0x02) != 0; }
    bool HasTransparency() const { return (packed & 0x01) != 0; }

    std::uint8_t blockSize = 0;
    // A block cut short by the end of the file keeps the bytes that were there, without its
    // transparency bit.
    std::uint8_t packed = 0;
    std::uint16_t delay = 0;  // hundredths of a second
    std::uint8_t transparentIndex = 0;
};

class TGIFCommentExtension final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0xFE;
    GIFExtensionKind Kind() const override { return GIFExtensionKind::Comment; }
    std::uint8_t Label() const override { return kLabel; }

    std::vector<std::string> lines;  // one per data sub-block, cut at its first zero byte
};

class TGIFTextExtension final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0x01;
    GIFExtensionKind Kind() const override { return GIFExtensionKind::PlainText; }
    std::uint8_t Label() const override { return kLabel; }

    std::uint8_t blockSize = 0;  // not validated
    std::uint16_t gridLeft = 0;
    std::uint16_t gridTop = 0;
    std::uint16_t gridWidth = 0;
    std::uint16_t gridHeight = 0;
    std::uint8_t cellWidth = 0;
    std::uint8_t cellHeight = 0;
    std::uint8_t foregroundIndex = 0;
    std::uint8_t backgroundIndex = 0;
    std::vector<std::string> lines;
};

// The looping application extension, "NETSCAPE2.0" or "ANIMEXTS1.0".
class TGIFAppExtNSLoop final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0xFF;
    GIFExtensionKind Kind() const override { return GIFExtensionKind::Loop; }
    std::uint8_t Label() const override { return kLabel; }

    std::array<std::uint8_t, 8> identifier{};
    std::array<std::uint8_t, 3> authentication{};
    // 0 means "loop forever" to most players; it is kept as read. Without a loop sub-block
    // hasLoopCount is false and loopCount 0.
    std::uint16_t loopCount = 0;
    bool hasLoopCount = false;
    std::uint32_t bufferSize = 0;
    bool hasBufferSize = false;
};

// Any other application extension, kept raw.
class TGIFUnknownAppExtension final : public TGIFExtension {
public:
    static constexpr std::uint8_t kLabel = 0xFF;
    GIFExtensionKind Kind() const override { return GIFExtensionKind::UnknownApplication; }
    std::uint8_t Label() const override { return kLabel; }

    std::uint8_t blockSize = 0;  // 10 or 11; with 10 the last authentication byte stays 0
    std::array<std::uint8_t, 8> identifier{};
    std::array<std::uint8_t, 3> authentication{};
    std::vector<std::vector<std::uint8_t>> blocks;  // the data sub-blocks
};

using TGIFExtensionList = std::vector<std::unique_ptr<TGIFExtension>>;

// One frame: the extensions read before it and, unless it is made of extensions only, an
// image descriptor with its colour indices. Rendering is done through the owning TGIFImage,
// which knows the palettes the frame falls back on.
class TGIFSubImage {
public:
    TGIFSubImage() = default;
    TGIFSubImage(const TGIFSubImage&) = delete;
    TGIFSubImage& operator=(const TGIFSubImage&) = delete;

    // False for a frame made of extensions only, or whose size came out as 0 (then the
    // descriptor is still there, see HasDescriptor).
    bool HasPixels() const { return pixels_ != nullptr; }
    bool HasDescriptor() const { return hasDescriptor_; }
    const TGIFImageDescriptor& Descriptor() const { return descriptor_; }
    std::uint16_t Left() const { return descriptor_.left; }
    std::uint16_t Top() const { return descriptor_.top; }
    std::uint16_t Width() const { return descriptor_.width; }
    std::uint16_t Height() const { return descriptor_.height; }
    bool Interlaced() const { return descriptor_.Interlaced(); }
    bool HasLocalColorMap() const { return descriptor_.HasLocalColorMap(); }
    const TGIFLocalColorMap& LocalColorMap() const { return localColorMap_; }

    // Width x Height colour indices, rows from the top in display order (interlacing undone).
    // Pixels the data never reached hold the transparent index (transparent frames) or 0.
    // Empty without pixels.
    std::span<const std::uint8_t> Pixels() const;

    // Set when any graphic control extension of the frame has its transparency bit.
    bool Transparent() const { return transparent_; }
    // The transparent colour index, or -1 when the frame is not transparent.
    int TransparentIndex() const;
    // The frame's first graphic control extension, or null.
    const TGIFGraphicControlExtension* GraphicControl() const { return graphicControl_; }
    // Every extension read for the frame, in file order.
    const TGIFExtensionList& Extensions() const { return extensions_; }
    // The first extension of the kind, or null; e.g. FindExtension<TGIFAppExtNSLoop>().
    template <class T>
    const T* FindExtension() const {
        for (const auto& e : extensions_) {
            if (auto* found = dynamic_cast<const T*>(e.get())) return found;
        }
        return nullptr;
    }

private:
    friend class TGIFImage;
    friend class GifReader;
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };

    void CompleteFill() const;

    TGIFExtensionList extensions_;
    const TGIFGraphicControlExtension* graphicControl_ = nullptr;
    bool transparent_ = false;
    bool hasDescriptor_ = false;
    TGIFImageDescriptor descriptor_;
    TGIFLocalColorMap localColorMap_;
    std::unique_ptr<std::uint8_t[], FreeDeleter> pixels_;

    // Pixels from decodedCount_ on (in decoding order) still await the fill value; writing it
    // is put off until the pixels are first asked for, so that reading a file costs time in
    // proportion to its data, not to the frame sizes it claims.
    mutable bool fillPending_ = false;
    std::uint8_t fillValue_ = 0;
    std::size_t decodedCount_ = 0;

    // Built on first request and kept.
    mutable TBitmap bitmap_;
    mutable bool bitmapBuilt_ = false;
    mutable bool bitmapDithered_ = false;
    mutable TBitmap mask_;
    mutable bool maskBuilt_ = false;
};

using TGIFImageList = std::vector<std::unique_ptr<TGIFSubImage>>;

enum class GIFSeverity { Warning, Error };

// A GIF file in memory: logical screen, global colour table and frames. Not thread-safe: the
// rendering caches fill in on first use, so one thread at a time may use an image.
class TGIFImage {
public:
    using WarningHandler =
        std::function<void(const TGIFImage& sender, GIFSeverity severity, std::string_view)>;

    // Display depths of 8 bits per pixel or fewer get frames dithered to the 6x6x6 colour cube.
    static constexpr int kTrueColorDisplay = 32;

    TGIFImage() = default;
    TGIFImage(TGIFImage&&) noexcept = default;
    TGIFImage& operator=(TGIFImage&&) noexcept = default;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    // Replaces the whole content with the file in data. On a fatal error throws GIFException
    // and leaves the image empty. Warnings go to the handler, if any.
    void LoadFromBytes(std::span<const std::uint8_t> data);
    void Clear();

    // Called for every warning, and for a fatal error just before it is thrown.
    void SetWarningHandler(WarningHandler handler) { onWarning_ = std::move(handler); }

    // Pixel memory a file may claim: each frame at most this many bytes, all frames together at
    // most this plus 4096 bytes per byte of the file (more than its LZW data could ever fill).
    // Larger claims fail with kImageTooLarge. Applies to the next LoadFromBytes.
    void SetMemoryLimit(std::size_t bytes) { memoryLimit_ = bytes; }
    std::size_t MemoryLimit() const { return memoryLimit_; }

    const TGIFHeader& Header() const { return header_; }
    // Logical screen size.
    std::uint32_t Width() const { return header_.width; }
    std::uint32_t Height() const { return header_.height; }
    const TGIFGlobalColorMap& GlobalColorMap() const { return globalColorMap_; }
    // The background colour of the global table, or null when there is none (no table, or an
    // index past its end).
    const PaletteEntry* BackgroundColor() const;

    std::size_t FrameCount() const { return frames_.size(); }
    const TGIFSubImage& Frame(std::size_t index) const { return *frames_.at(index); }
    const TGIFImageList& Frames() const { return frames_; }
    // True when any frame is transparent.
    bool IsTransparent() const;

    // The global table, else the first frame's local table, else null.
    const TGIFColorMap* ImagePalette() const;
    // The frame's local table, else ImagePalette().
    const TGIFColorMap* FramePalette(std::size_t index) const;

    // The frame as an 8-bit bitmap of its own size, built on first request and kept: its indices
    // with FramePalette(), or, for displayBitsPerPixel <= 8, dithered to the 216-colour cube.
    // Null for a frame without pixels. Throws GIFException when there is no palette to use. The
    // pointer stays valid until the image is cleared or reloaded, or the frame is rendered for a
    // display of the other kind (8 bits per pixel or fewer against more).
    const TBitmap* RenderFrame(std::size_t index,
                               int displayBitsPerPixel = kTrueColorDisplay) const;
    // The frame's 1-bit mask (bit 1 = transparent pixel, palette black/white), or null when the
    // frame is not transparent or none of its pixels is.
    const TBitmap* FrameMask(std::size_t index) const;

    // The image as one still picture, built once: empty without frames; the first frame's
    // RenderFrame() when it has exactly the logical screen's size; otherwise a picture of the
    // logical screen with the first frame drawn opaquely at its offset, cut at the edges, the rest
    // in BackgroundColor() (else index 0). Transparency is not applied. Only the first frame is
    // used, whatever the frame count. 8-bit with the frame's palette, except when the frame has a
    // local table unlike the global one: then 24-bit, so that both keep their colours. Throws
    // GIFException when the frame cannot be rendered or the picture is too large. The reference
    // stays valid as RenderFrame's pointer does.
    const TBitmap& Bitmap(int displayBitsPerPixel = kTrueColorDisplay) const;

private:
    friend class GifReader;
    void Warn(GIFSeverity severity, const char* text) const;

    TGIFHeader header_;
    TGIFGlobalColorMap globalColorMap_;
    TGIFImageList frames_;
    WarningHandler onWarning_;
    std::size_t memoryLimit_ = kMaxBitmapBytes;

    mutable TBitmap still_;
    mutable bool stillBuilt_ = false;
    mutable bool stillDithered_ = false;
};

}  // namespace quvel::codecs
