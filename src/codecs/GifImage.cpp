/*
 * Reads a GIF byte stream into a TGIFImage and turns its frames into bitmaps. GifReader reads the
 * header and global colour table first. It then reads one block at a time: each frame gathers the
 * extensions in front of it, then an image descriptor, a local table and LZW pixel data taken from
 * data sub-blocks. Pixel buffers start zeroed. When decoding stops early, the rest of the frame is
 * filled later, on the first Pixels() call. RenderFrame, FrameMask and Bitmap build bitmaps on
 * demand and cache them. A fatal error during loading clears the image and is rethrown as a
 * GIFException.
 */
#include "GifImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ByteReader.h"
#include "LzwDecoder.h"

namespace quvel::codecs {

namespace {

// Block-starting bytes, compared against Peek() without consuming them.
constexpr std::uint8_t kExtensionIntroducer = 0x21;  // '!'
constexpr std::uint8_t kImageSeparator = 0x2C;       // ','
constexpr std::uint8_t kTrailer = 0x3B;              // ';'

// LZW cannot produce more than about 2730 pixels per byte of data (4096-byte strings for 12-bit
// codes), so frames whose data could fill them always fit in this many bytes per file byte. Past
// it and the memory limit, frames claim pixels their data cannot reach; refusing them keeps
// memory in proportion to the file.
constexpr std::uint64_t kFrameBytesPerFileByte = 4096;

// The pixel buffers come from calloc, so they must be released with free rather than delete[].
struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using ZeroedBuffer = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// calloc hands back zeroed memory, which the deferred fill in ReadPixels relies on. Callers here
// pass only nonzero sizes. An allocation failure is reported as an image that is too large.
ZeroedBuffer AllocateZeroed(std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (p == nullptr) throw GIFException(kImageTooLarge);
    return ZeroedBuffer(p);
}

// Row of the k-th decoded row of an interlaced frame of the given height: rows 0, 8, 16, ...
// then 4, 12, ... then 2, 6, ... then 1, 3, ...
std::uint32_t InterlacedRow(std::uint32_t k, std::uint32_t height) {
    // Each pass count is the number of its rows below height. For example, height 10 gives 2 rows
    // in pass 1 (0, 8), 1 in pass 2 (4) and 2 in pass 3 (2, 6), so k = 5 maps to row 1. k must be
    // below height.
    const std::uint32_t pass1 = (height + 7) / 8;
    if (k < pass1) return k * 8;
    k -= pass1;
    const std::uint32_t pass2 = (height + 3) / 8;
    if (k < pass2) return 4 + k * 8;
    k -= pass2;
    const std::uint32_t pass3 = (height + 1) / 4;
    if (k < pass3) return 2 + k * 4;
    k -= pass3;
    return 1 + k * 2;
}

void AllocateBitmap(TBitmap& bitmap, PixelFormat format, std::uint32_t width,
                    std::uint32_t height) {
    // A GIFException passes through unchanged; any other CodecError is rethrown as a GIFException
    // with the same text, so callers only ever see GIFException.
    try {
        bitmap.Allocate(format, width, height, kImageTooLarge);
    } catch (const GIFException&) {
        throw;
    } catch (const CodecError& e) {
        throw GIFException(e.what());
    }
}

// The 6 x 6 x 6 colour cube used on palette displays: index r * 36 + g * 6 + b, levels 0..5 of
// 51 each.
Palette CubePalette() {
    // For example, index 180 = 5 * 36 is pure red (255, 0, 0).
    Palette p;
    p.reserve(216);
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                p.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                             static_cast<std::uint8_t>(b * 51)});
            }
        }
    }
    return p;
}

// Rounds to the nearest of the six levels 0, 51, ..., 255. For example, 25 gives level 0, 26 gives
// level 1 and 130 gives level 3 (153). The clamp keeps error-adjusted values inside 0..5.
int CubeLevel(int value) {
    return (std::clamp(value, 0, 255) + 25) / 51;
}

// Used for the colour outside the frame when the composed screen is dithered.
std::uint8_t NearestCubeIndex(const PaletteEntry& c) {
    return static_cast<std::uint8_t>(CubeLevel(c.r) * 36 + CubeLevel(c.g) * 6 + CubeLevel(c.b));
}

// Pixel values index the palette directly, and a palette may hold fewer than 256 entries.
PaletteEntry ColorAt(const Palette& palette, std::uint8_t index) {
    // Indices past the table show black, as everywhere else in the viewer.
    return index < palette.size() ? palette[index] : PaletteEntry{};
}

// Floyd-Steinberg error diffusion of the frame's colours into the colour cube, left to right.
void DitherToCube(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                  const Palette& palette, TBitmap& out) {
    // Errors are kept in sixteenths; two rows with one guard entry on each side.
    std::vector<int> current(3 * (std::size_t{width} + 2));
    // current holds the error carried into this row (and to the right within it); next collects
    // the error for the row below.
    std::vector<int> next(current.size());
    for (std::uint32_t y = 0; y < height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        const std::uint8_t* src = pixels.data() + std::size_t{y} * width;
        std::uint8_t* dst = out.Row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const PaletteEntry c = ColorAt(palette, src[x]);
            const int channel[3] = {c.r, c.g, c.b};
            int level[3];
            for (int i = 0; i < 3; ++i) {
                // Offset of channel i of pixel x, shifted by one pixel so that x - 1 and x + 1
                // stay inside the vectors at both edges.
                const std::size_t at = 3 * (std::size_t{x} + 1) + static_cast<std::size_t>(i);
                // The carried error is turned from sixteenths back to a whole value, with 8 added
                // for rounding, then clamped to a byte.
                const int value = std::clamp(channel[i] + (current[at] + 8) / 16, 0, 255);
                level[i] = CubeLevel(value);
                const int error = value - level[i] * 51;
                // The weights 7, 3, 5 and 1 sum to 16. For example, value 100 maps to level 2
                // (102), and the error of -2 sends -14 to the right and -6, -10, -2 to the row
                // below.
                current[at + 3] += error * 7;
                next[at - 3] += error * 3;
                next[at] += error * 5;
                next[at + 3] += error;
            }
            dst[x] = static_cast<std::uint8_t>(level[0] * 36 + level[1] * 6 + level[2]);
        }
        // The old current row becomes next and is zeroed at the top of the following iteration.
        current.swap(next);
    }
}

// A shared empty bitmap, so Bitmap() can return a reference even when there is nothing to show.
const TBitmap& EmptyBitmap() {
    static const TBitmap empty;
    return empty;
}

}  // namespace

// ------------------------------------------------------------------------------------ reading

class GifReader {
public:
    // frameLimit_ caps one frame's pixel count. frameBudget_ caps the total over all frames: the
    // memory limit plus 4096 bytes per file byte, so a 1000-byte file allows the limit plus
    // 4,096,000.
    GifReader(TGIFImage& image, std::span<const std::uint8_t> data)
        : image_(image),
          in_(data, gif_text::kPrematureEnd),
          frameLimit_(image.memoryLimit_),
          frameBudget_(frameLimit_ + kFrameBytesPerFileByte * data.size()) {}

    void Read();

private:
    // The data sub-blocks of one frame's pixel data, as LZW input.
    class SubBlockSource final : public LzwSource {
    public:
        explicit SubBlockSource(GifReader& reader) : reader_(reader) {}
        std::span<const std::uint8_t> NextChunk() override;
        // Skips the remaining sub-blocks up to and including the zero-size one.
        void SkipRest() {
            // Ends once NextChunk has seen the zero-size block or the end of data, since after
            // that it returns empty.
            while (!NextChunk().empty()) {
            }
        }

    private:
        GifReader& reader_;
        bool ended_ = false;
    };

    bool AtEnd() const { return in_.AtEnd(); }
    // The next byte without consuming it; only when !AtEnd().
    std::uint8_t Peek() const { return in_.Data()[in_.Position()]; }
    // Zero bytes between blocks are passed over.
    void SkipZeros() {
        while (!in_.AtEnd() && Peek() == 0)
            in_.Skip(1);
    }
    void Warn(const char* text) { image_.Warn(GIFSeverity::Warning, text); }

    void ReadHeader();
    void ReadColorMap(TGIFColorMap& map, std::size_t entries);
    std::unique_ptr<TGIFSubImage> ReadFrame();
    void ReadExtension(TGIFSubImage& frame);
    void ReadGraphicControl(TGIFSubImage& frame);
    void ReadTextLines(std::vector<std::string>& lines);
    void ReadApplication(TGIFSubImage& frame);
    void ReadImage(TGIFSubImage& frame);
    void ReadPixels(TGIFSubImage& frame);

    TGIFImage& image_;
    ByteReader in_;
    // Set once from the image's memory limit.
    std::uint64_t frameLimit_;
    // Decreased by each frame's pixel count before its buffer is allocated.
    std::uint64_t frameBudget_;
    // Created for the first frame that has pixel data and reused for all later ones.
    std::unique_ptr<LzwDecoder> lzw_;
};

void GifReader::Read() {
    ReadHeader();
    // Blocks: frames until the trailer, the end of the data or a byte that starts no block.
    for (;;) {
        SkipZeros();
        if (AtEnd()) break;  // a missing trailer is fine
        const std::uint8_t b = Peek();
        if (b == kTrailer) break;
        if (b != kExtensionIntroducer && b != kImageSeparator) {
            Warn(gif_text::kUnknownBlock);  // the frames read so far stay
            break;
        }
        // Every pass yields one frame, even one that holds only extensions.
        image_.frames_.push_back(ReadFrame());
    }
    // The loop stops only at the end, at the trailer or at an unknown byte, so this fires only in
    // the last case, after the unknown-block warning.
    if (!AtEnd() && Peek() != kTrailer) Warn(gif_text::kInvalidTrailer);
}

void GifReader::ReadHeader() {
    TGIFHeader& h = image_.header_;
    // Masking with 0xDF clears the lowercase bit, so "gif" is accepted as well as "GIF". Only the
    // first three of the six bytes are checked.
    const auto isGif = [](std::span<const std::uint8_t> s) {
        return (s[0] & 0xDF) == 'G' && (s[1] & 0xDF) == 'I' && (s[2] & 0xDF) == 'F';
    };
    std::span<const std::uint8_t> signature = in_.Bytes(6);
    if (!isGif(signature)) {
        // Some containers put a 4-byte length in front of the file.
        in_.Seek(4);
        signature = in_.Bytes(6);
        if (!isGif(signature)) throw GIFException(gif_text::kInvalidSignature);
    }
    std::copy(signature.begin(), signature.end(), h.signature.begin());
    // Logical screen size, little-endian like every multi-byte GIF field.
    h.width = in_.U16LE();
    h.height = in_.U16LE();
    h.packed = in_.U8();
    h.backgroundIndex = in_.U8();
    h.aspectRatio = in_.U8();
    if (h.HasGlobalColorMap()) ReadColorMap(image_.globalColorMap_, h.GlobalColorMapEntries());
}

void GifReader::ReadColorMap(TGIFColorMap& map, std::size_t entries) {
    // All 3 x entries bytes are taken in one call before the map is resized; each entry is red,
    // green, blue in that order.
    const std::span<const std::uint8_t> bytes = in_.Bytes(entries * 3);
    map.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        map[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    }
}

std::unique_ptr<TGIFSubImage> GifReader::ReadFrame() {
    auto frame = std::make_unique<TGIFSubImage>();
    while (!AtEnd()) {
        const std::uint8_t b = Peek();
        if (b == kImageSeparator || b == kTrailer) break;
        if (b != kExtensionIntroducer) {
            // The byte is then taken as the start of an image descriptor (below).
            Warn(gif_text::kInvalidIntroducer);
            break;
        }
        ReadExtension(*frame);
    }
    // Extensions that stand before the trailer (or the end) make a frame of their own.
    if (AtEnd() || Peek() == kTrailer || Peek() == 0) return frame;
    // Also reached after the invalid-introducer warning, and then that byte is consumed as the
    // separator.
    ReadImage(*frame);
    return frame;
}

void GifReader::ReadExtension(TGIFSubImage& frame) {
    in_.Skip(1);  // introducer
    // The label byte after the introducer picks the kind; an unknown label is fatal for the whole
    // file.
    switch (in_.U8()) {
        case TGIFGraphicControlExtension::kLabel:
            ReadGraphicControl(frame);
            break;
        case TGIFCommentExtension::kLabel: {
            auto comment = std::make_unique<TGIFCommentExtension>();
            ReadTextLines(comment->lines);
            frame.extensions_.push_back(std::move(comment));
            break;
        }
        case TGIFTextExtension::kLabel: {
            auto text = std::make_unique<TGIFTextExtension>();
            // The fixed part of a plain-text block is 13 bytes: size, four 16-bit grid values and
            // four single bytes. It is read from its own reader.
            ByteReader fixed(in_.Bytes(13));
            text->blockSize = fixed.U8();
            text->gridLeft = fixed.U16LE();
            text->gridTop = fixed.U16LE();
            text->gridWidth = fixed.U16LE();
            text->gridHeight = fixed.U16LE();
            text->cellWidth = fixed.U8();
            text->cellHeight = fixed.U8();
            text->foregroundIndex = fixed.U8();
            text->backgroundIndex = fixed.U8();
            ReadTextLines(text->lines);
            frame.extensions_.push_back(std::move(text));
            break;
        }
        case TGIFAppExtNSLoop::kLabel:
            ReadApplication(frame);
            break;
        default:
            throw GIFException(gif_text::kUnknownExtension);
    }
}

void GifReader::ReadGraphicControl(TGIFSubImage& frame) {
    auto gce = std::make_unique<TGIFGraphicControlExtension>();
    std::array<std::uint8_t, 6> b{};  // block size, packed, delay (2), transparent index, 0
    // Up to six bytes, the block terminator included. The array starts zeroed, so bytes missing at
    // the end of data read as 0.
    const std::size_t got = in_.ReadSome(b);
    gce->blockSize = b[0];
    gce->packed = b[1];
    gce->delay = static_cast<std::uint16_t>(b[2] | b[3] << 8);
    gce->transparentIndex = b[4];
    if (got < b.size()) {
        Warn(gif_text::kPrematureEnd);
        gce->packed &= static_cast<std::uint8_t>(~0x01);  // a cut block makes nothing transparent
    } else if (gce->HasTransparency()) {
        frame.transparent_ = true;
    }
    // Only the first graphic control block of a frame is kept here; later ones stay in the
    // extension list.
    if (frame.graphicControl_ == nullptr) frame.graphicControl_ = gce.get();
    frame.extensions_.push_back(std::move(gce));
}

void GifReader::ReadTextLines(std::vector<std::string>& lines) {
    // Each sub-block becomes one line, cut at its first zero byte. Reading ends at the zero-size
    // block or the end of data.
    while (!AtEnd()) {
        const std::uint8_t size = in_.U8();
        if (size == 0) break;
        const std::span<const std::uint8_t> block = in_.Bytes(size);
        const auto zero = std::find(block.begin(), block.end(), std::uint8_t{0});
        lines.emplace_back(block.begin(), zero);
    }
}

void GifReader::ReadApplication(TGIFSubImage& frame) {
    const std::uint8_t blockSize = in_.U8();
    // Only 10- and 11-byte headers are read; only an 11-byte one can match the two loop
    // identifiers.
    if (blockSize != 10 && blockSize != 11) throw GIFException(gif_text::kUnsupportedAppSize);
    const std::span<const std::uint8_t> header = in_.Bytes(blockSize);
    const auto matches = [&](const char* id) {
        return blockSize == 11 && std::memcmp(header.data(), id, 11) == 0;
    };
    if (matches("NETSCAPE2.0") || matches("ANIMEXTS1.0")) {
        auto loop = std::make_unique<TGIFAppExtNSLoop>();
        // The header is split into 8 identifier bytes and 3 authentication bytes.
        std::copy_n(header.begin(), 8, loop->identifier.begin());
        std::copy_n(header.begin() + 8, 3, loop->authentication.begin());
        while (!AtEnd()) {
            const std::uint8_t size = in_.U8();
            if (size == 0) break;
            // Each sub-block gets its own reader, so a short sub-block fails with the invalid-data
            // text.
            ByteReader block(in_.Bytes(size), gif_text::kInvalidData);
            // The low three bits of the first byte give the sub-block kind: 1 carries a 16-bit
            // loop count and 2 a 32-bit buffer size.
            switch (block.U8() & 7) {
                case 1:
                    loop->loopCount = block.U16LE();
                    loop->hasLoopCount = true;
                    break;
                case 2:
                    loop->bufferSize = block.U32LE();
                    loop->hasBufferSize = true;
                    break;
                default:
                    break;  // other kinds are skipped
            }
        }
        frame.extensions_.push_back(std::move(loop));
        return;
    }
    auto app = std::make_unique<TGIFUnknownAppExtension>();
    app->blockSize = blockSize;
    std::copy_n(header.begin(), 8, app->identifier.begin());
    // With a 10-byte header, only two authentication bytes are copied.
    std::copy(header.begin() + 8, header.end(), app->authentication.begin());
    while (!AtEnd()) {
        const std::uint8_t size = in_.U8();
        if (size == 0) break;
        const std::span<const std::uint8_t> block = in_.Bytes(size);
        // Sub-blocks of unknown applications are kept unchanged, one vector per block.
        app->blocks.emplace_back(block.begin(), block.end());
    }
    frame.extensions_.push_back(std::move(app));
}

void GifReader::ReadImage(TGIFSubImage& frame) {
    TGIFImageDescriptor& d = frame.descriptor_;
    in_.Skip(1);  // the separator, not checked: a stray byte here is read as one
    d.left = in_.U16LE();
    d.top = in_.U16LE();
    d.width = in_.U16LE();
    d.height = in_.U16LE();
    d.packed = in_.U8();
    frame.hasDescriptor_ = true;
    // A frame with no width or height takes the screen size instead.
    if (d.width == 0 || d.height == 0) {
        d.width = image_.header_.width;
        d.height = image_.header_.height;
        Warn(gif_text::kExceedsScreen);
    }
    if (d.HasLocalColorMap()) ReadColorMap(frame.localColorMap_, d.LocalColorMapEntries());
    ReadPixels(frame);
}

void GifReader::ReadPixels(TGIFSubImage& frame) {
    const TGIFImageDescriptor& d = frame.descriptor_;
    const std::size_t width = d.width;
    // This is zero only when the screen size that replaced a zero size is zero as well; the frame
    // then has no buffer.
    const std::size_t count = width * d.height;
    if (count != 0) {
        // The check runs against both the per-frame limit and what is left of the whole-file
        // budget.
        if (count > frameLimit_ || count > frameBudget_) throw GIFException(kImageTooLarge);
        frameBudget_ -= count;
        ZeroedBuffer buffer = AllocateZeroed(count);
        frame.pixels_.reset(buffer.release());
    }
    // transparent_ is only ever set in the same call that sets graphicControl_, so the pointer is
    // valid here. Undecoded pixels of a transparent frame thus become transparent.
    frame.fillValue_ = frame.transparent_ ? frame.graphicControl_->transparentIndex : 0;
    frame.decodedCount_ = 0;
    // The buffer starts zeroed, so only another fill value has to be written later.
    frame.fillPending_ = count != 0 && frame.fillValue_ != 0;

    if (AtEnd()) return;  // no pixel data at all: the frame keeps its fill
    const int minCodeSize = in_.U8();
    // A code size above what the decoder supports is fatal.
    if (minCodeSize > LzwDecoder::kMaxMinCodeSize) throw GIFException(gif_text::kInvalidCodeSize);

    // Interlaced rows arrive out of order: decode them in arrival order, then put them in place.
    ZeroedBuffer arrival;
    std::uint8_t* out = frame.pixels_.get();
    if (d.Interlaced() && count != 0) {
        arrival = AllocateZeroed(count);
        out = arrival.get();
    }
    if (!lzw_) lzw_ = std::make_unique<LzwDecoder>();
    SubBlockSource source(*this);
    // The decoder writes at most count bytes into out.
    const LzwResult result = lzw_->Decode(minCodeSize, source, {out, count});
    switch (result.stop) {
        case LzwStop::EndCode:
            // After the end code, the remaining sub-blocks are consumed so that the reader stands
            // at the next block.
            source.SkipRest();
            break;
        case LzwStop::EndOfData:
            if (!result.bitsLeftOver) Warn(gif_text::kBitBufferUnderrun);
            break;
        case LzwStop::UndefinedFirstCode:
            throw GIFException(gif_text::kCircularEntry);
        case LzwStop::OutputFull:
            break;
    }
    frame.decodedCount_ = result.written;
    // A fully decoded frame needs no later fill.
    if (result.written == count) frame.fillPending_ = false;
    if (arrival) {
        // Each arrival row k goes to its interlaced row; the last one may be partial. For example,
        // width 10 and 25 written bytes copy rows 0 and 1 whole and 5 bytes of row 2.
        for (std::size_t k = 0; k * width < result.written; ++k) {
            const std::size_t n = std::min(width, result.written - k * width);
            const std::uint32_t row = InterlacedRow(static_cast<std::uint32_t>(k), d.height);
            std::memcpy(frame.pixels_.get() + row * width, arrival.get() + k * width, n);
        }
    }
}

std::span<const std::uint8_t> GifReader::SubBlockSource::NextChunk() {
    if (ended_) return {};
    ByteReader& in = reader_.in_;
    // The end of data counts as the zero-size terminator.
    std::size_t size = in.AtEnd() ? 0 : in.U8();
    if (size > in.Remaining()) {
        reader_.Warn(gif_text::kPrematureEnd);  // use what is there
        // A size past the end is cut to what remains, so Bytes never runs short.
        size = in.Remaining();
    }
    if (size == 0) {
        // After the terminator, later calls return empty without reading further.
        ended_ = true;
        return {};
    }
    return in.Bytes(size);
}

// ------------------------------------------------------------------------------------ frames

void TGIFSubImage::FreeDeleter::operator()(std::uint8_t* p) const {
    std::free(p);
}

int TGIFSubImage::TransparentIndex() const {
    // -1 when the frame has no transparency.
    return transparent_ ? graphicControl_->transparentIndex : -1;
}

// A frame without a buffer yields an empty span. Otherwise the deferred fill runs first, so the
// span always covers width x height valid bytes.
std::span<const std::uint8_t> TGIFSubImage::Pixels() const {
    if (!pixels_) return {};
    CompleteFill();
    return {pixels_.get(), std::size_t{descriptor_.width} * descriptor_.height};
}

void TGIFSubImage::CompleteFill() const {
    if (!fillPending_) return;
    // Cleared first so the fill runs only once.
    fillPending_ = false;
    std::uint8_t* p = pixels_.get();
    const std::size_t width = descriptor_.width;
    const std::uint32_t height = descriptor_.height;
    if (!descriptor_.Interlaced()) {
        // Without interlacing, the decoded pixels form a prefix, so the rest takes one memset.
        std::memset(p + decodedCount_, fillValue_, width * height - decodedCount_);
        return;
    }
    // Decoded bytes cover arrival rows in order. For example, width 10, height 10 and 25 decoded
    // bytes give k = 2 and x = 5, so row 4 is filled from column 5. Arrival rows 3 to 9 (image
    // rows 2, 6, 1, 3, 5, 7, 9) are then filled whole.
    std::uint32_t k = static_cast<std::uint32_t>(decodedCount_ / width);
    const std::size_t x = decodedCount_ % width;
    if (x != 0) {
        std::memset(p + InterlacedRow(k, height) * width + x, fillValue_, width - x);
        ++k;
    }
    for (; k < height; ++k)
        std::memset(p + InterlacedRow(k, height) * width, fillValue_, width);
}

// ------------------------------------------------------------------------------------ image

void TGIFImage::LoadFromBytes(std::span<const std::uint8_t> data) {
    // The previous image is dropped before reading, and again on failure, so a failed load leaves
    // an empty image.
    Clear();
    try {
        GifReader(*this, data).Read();
    } catch (const CodecError& e) {
        // Any fatal error discards the whole reading.
        Clear();
        // The text is copied before it is passed to the callback and to the new exception.
        const std::string text = e.what();
        Warn(GIFSeverity::Error, text.c_str());
        throw GIFException(text);
    } catch (const std::bad_alloc&) {
        // Running out of memory while reading is reported like an image that is too large.
        Clear();
        Warn(GIFSeverity::Error, kImageTooLarge);
        throw GIFException(kImageTooLarge);
    }
}

// The frames' cached bitmaps and masks go with the frames; the composed screen cache is reset
// here.
void TGIFImage::Clear() {
    header_ = TGIFHeader{};
    globalColorMap_.clear();
    frames_.clear();
    still_.Clear();
    stillBuilt_ = false;
    stillDithered_ = false;
}

// Without a callback, warnings are dropped.
void TGIFImage::Warn(GIFSeverity severity, const char* text) const {
    if (onWarning_) onWarning_(*this, severity, text);
}

const PaletteEntry* TGIFImage::BackgroundColor() const {
    // The background colour comes only from the global table, and only when its index lies inside
    // that table.
    if (!header_.HasGlobalColorMap() || header_.backgroundIndex >= globalColorMap_.size()) {
        return nullptr;
    }
    return &globalColorMap_[header_.backgroundIndex];
}

bool TGIFImage::IsTransparent() const {
    return std::any_of(frames_.begin(), frames_.end(),
                       [](const auto& f) { return f->Transparent(); });
}

// The global table, else the first frame's local one, else null.
const TGIFColorMap* TGIFImage::ImagePalette() const {
    if (header_.HasGlobalColorMap()) return &globalColorMap_;
    if (!frames_.empty() && frames_.front()->HasLocalColorMap()) {
        return &frames_.front()->localColorMap_;
    }
    return nullptr;
}

const TGIFColorMap* TGIFImage::FramePalette(std::size_t index) const {
    // at() throws std::out_of_range for an index past the last frame.
    const TGIFSubImage& frame = *frames_.at(index);
    if (frame.HasLocalColorMap()) return &frame.localColorMap_;
    return ImagePalette();
}

const TBitmap* TGIFImage::RenderFrame(std::size_t index, int displayBitsPerPixel) const {
    const TGIFSubImage& frame = *frames_.at(index);
    if (!frame.HasPixels()) return nullptr;
    // Displays of 8 bits or fewer get the frame dithered into the 216-colour cube.
    const bool dither = displayBitsPerPixel <= 8;
    // The cached bitmap is reused only if it was built with the same dithering choice. The
    // returned pointer refers to that cache.
    if (frame.bitmapBuilt_ && frame.bitmapDithered_ == dither) return &frame.bitmap_;

    const TGIFColorMap* palette = FramePalette(index);
    // A frame with pixels but no table anywhere cannot be shown.
    if (palette == nullptr) throw GIFException(gif_text::kNoColorTable);
    const std::span<const std::uint8_t> pixels = frame.Pixels();
    const std::uint32_t width = frame.Width();
    const std::uint32_t height = frame.Height();
    TBitmap bitmap;
    AllocateBitmap(bitmap, PixelFormat::Bpp8, width, height);
    if (dither) {
        DitherToCube(pixels, width, height, *palette, bitmap);
        bitmap.palette = CubePalette();
    } else {
        // Without dithering, the indices are copied as they are, one row at a time through Row(),
        // and the frame's own table goes with them.
        for (std::uint32_t y = 0; y < height; ++y) {
            std::memcpy(bitmap.Row(y), pixels.data() + std::size_t{y} * width, width);
        }
        bitmap.palette = *palette;
    }
    frame.bitmap_ = std::move(bitmap);
    frame.bitmapBuilt_ = true;
    frame.bitmapDithered_ = dither;
    return &frame.bitmap_;
}

// Returns null for frames without transparency or pixels, and for frames where no pixel uses the
// transparent index.
const TBitmap* TGIFImage::FrameMask(std::size_t index) const {
    const TGIFSubImage& frame = *frames_.at(index);
    if (!frame.Transparent() || !frame.HasPixels()) return nullptr;
    if (!frame.maskBuilt_) {
        const std::span<const std::uint8_t> pixels = frame.Pixels();
        const std::uint32_t width = frame.Width();
        const std::uint32_t height = frame.Height();
        const std::uint8_t transparent = frame.graphicControl_->transparentIndex;
        TBitmap mask;
        AllocateBitmap(mask, PixelFormat::Bpp1, width, height);
        bool any = false;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint8_t* src = pixels.data() + std::size_t{y} * width;
            std::uint8_t* dst = mask.Row(y);
            for (std::uint32_t x = 0; x < width; ++x) {
                if (src[x] == transparent) {
                    // Bits run from the most significant bit of each byte. A set bit marks a
                    // transparent pixel, which shows as white in the two-entry palette.
                    dst[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
                    any = true;
                }
            }
        }
        if (any) {
            mask.palette = {{0, 0, 0}, {255, 255, 255}};
            frame.mask_ = std::move(mask);
        }
        // Marked as built even when no mask was kept, so the scan is not repeated.
        frame.maskBuilt_ = true;
    }
    return frame.mask_.Empty() ? nullptr : &frame.mask_;
}

// Shows only the first frame. A frame of the screen's size is returned directly; anything else is
// composed onto the screen and cached in still_.
const TBitmap& TGIFImage::Bitmap(int displayBitsPerPixel) const {
    if (frames_.empty()) return EmptyBitmap();
    const TGIFSubImage& first = *frames_.front();
    if (first.Width() == Width() && first.Height() == Height()) {
        // Taken as it is, whatever its offset.
        const TBitmap* bitmap = RenderFrame(0, displayBitsPerPixel);
        return bitmap != nullptr ? *bitmap : EmptyBitmap();
    }
    const bool dither = displayBitsPerPixel <= 8;
    if (stillBuilt_ && stillDithered_ == dither) return still_;
    still_.Clear();
    stillBuilt_ = false;

    const std::uint32_t width = Width();
    const std::uint32_t height = Height();
    if (width == 0 || height == 0) {
        // An empty screen is cached as an empty bitmap.
        stillBuilt_ = true;  // a screen of no size shows nothing, whatever the frame holds
        stillDithered_ = dither;
        return still_;
    }
    const TBitmap* frameBitmap = RenderFrame(0, displayBitsPerPixel);  // null without pixels
    const TGIFColorMap* imagePalette = ImagePalette();
    const TGIFColorMap* framePalette = FramePalette(0);

    // Outside the frame: the background colour of the global table, else index 0.
    const PaletteEntry* background = BackgroundColor();
    const std::uint8_t outsideIndex = background != nullptr ? header_.backgroundIndex : 0;
    PaletteEntry outsideColor;
    if (background != nullptr) {
        outsideColor = *background;
    } else if (imagePalette != nullptr && !imagePalette->empty()) {
        outsideColor = imagePalette->front();
    }

    // The frame's area on the screen, cut at the edges.
    const std::uint32_t left = first.Left();
    const std::uint32_t top = first.Top();
    const std::uint32_t cutWidth =
        frameBitmap != nullptr && left < width ? std::min(frameBitmap->Width(), width - left) : 0;
    const std::uint32_t cutHeight =
        frameBitmap != nullptr && top < height ? std::min(frameBitmap->Height(), height - top) : 0;

    TBitmap still;
    // A frame without pixels draws nothing, so its table cannot conflict. Otherwise the two tables
    // must be the same object or hold equal entries.
    const bool samePalette =
        frameBitmap == nullptr || framePalette == imagePalette ||
        (framePalette != nullptr && imagePalette != nullptr && *framePalette == *imagePalette);
    if (dither || samePalette) {
        // One 8-bit picture: the frame's indices mean the same on the whole screen.
        AllocateBitmap(still, PixelFormat::Bpp8, width, height);
        std::uint8_t fill = outsideIndex;
        if (dither) {
            still.palette = CubePalette();
            fill = NearestCubeIndex(outsideColor);
        } else if (imagePalette != nullptr) {
            still.palette = *imagePalette;
        } else {
            still.palette = {PaletteEntry{}};  // no table anywhere and nothing drawn: black
        }
        if (fill != 0) {
            for (std::uint32_t y = 0; y < height; ++y)
                std::memset(still.Row(y), fill, width);
        }
        for (std::uint32_t y = 0; y < cutHeight; ++y) {
            // When dithering, the frame bitmap was dithered too, so its cube indices match the
            // screen's palette.
            std::memcpy(still.Row(top + y) + left, frameBitmap->Row(y), cutWidth);
        }
    } else {
        // The frame has a local table unlike the global one: an 8-bit picture cannot hold both,
        // so the picture is true colour and every pixel keeps its own colour.
        AllocateBitmap(still, PixelFormat::Bpp24, width, height);
        for (std::uint32_t y = 0; y < height; ++y) {
            std::uint8_t* row = still.Row(y);
            for (std::uint32_t x = 0; x < width; ++x) {
                // Bpp24 pixels are stored blue, green, red.
                row[3 * x] = outsideColor.b;
                row[3 * x + 1] = outsideColor.g;
                row[3 * x + 2] = outsideColor.r;
            }
        }
        for (std::uint32_t y = 0; y < cutHeight; ++y) {
            const std::uint8_t* src = frameBitmap->Row(y);
            std::uint8_t* dst = still.Row(top + y) + 3 * std::size_t{left};
            for (std::uint32_t x = 0; x < cutWidth; ++x) {
                // framePalette is non-null here: samePalette is false, so the frame rendered, and
                // rendering throws when no table exists.
                const PaletteEntry c = ColorAt(*framePalette, src[x]);
                dst[3 * x] = c.b;
                dst[3 * x + 1] = c.g;
                dst[3 * x + 2] = c.r;
            }
        }
    }
    still_ = std::move(still);
    stillBuilt_ = true;
    stillDithered_ = dither;
    return still_;
}

}  // namespace quvel::codecs
