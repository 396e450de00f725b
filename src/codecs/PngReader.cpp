#include "codecs/PngReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/Inflate.h"

namespace quvel::codecs {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[3]));
}

constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kPLTE = ChunkType("PLTE");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");
constexpr std::uint32_t kgAMA = ChunkType("gAMA");
constexpr std::uint32_t kbKGD = ChunkType("bKGD");
constexpr std::uint32_t ktRNS = ChunkType("tRNS");

// Rows of the row buffers together may not take more than this; the bitmap has its own cap.
constexpr std::size_t kMaxRowScratch = kMaxBitmapBytes / 2;

struct Pass {
    std::uint32_t startRow, startCol, rowStep, colStep;
    std::uint8_t mask;
};
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8, 0x80},
                                         {0, 4, 8, 8, 0x08},
                                         {4, 0, 8, 4, 0x88},
                                         {0, 2, 4, 4, 0x22},
                                         {2, 0, 4, 2, 0xAA},
                                         {0, 1, 2, 2, 0x55},
                                         {1, 0, 2, 1, 0xFF}}};
constexpr Pass kWholeImage = {0, 0, 1, 1, 0xFF};

int SamplesOf(int colorType) {
    switch (colorType) {
        case 0:
            return 1;
        case 2:
            return 3;
        case 3:
            return 1;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 0;
    }
}

bool ValidDepth(int colorType, int depth) {
    switch (colorType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    if (pb <= pc) return static_cast<std::uint8_t>(b);
    return static_cast<std::uint8_t>(c);
}

// Undoes the filter of the first len bytes of row; prior is the unfiltered row above (zeros
// for the first row of a pass). An unknown filter type leaves the bytes as read.
void Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t len,
              std::size_t bpp) {
    switch (filter) {
        case 1:
            for (std::size_t i = bpp; i < len; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            break;
        case 2:
            for (std::size_t i = 0; i < len; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            break;
        case 3: {
            const std::size_t lead = std::min(bpp, len);
            for (std::size_t i = 0; i < lead; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
            for (std::size_t i = bpp; i < len; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - bpp] + prior[i]) >> 1));
            }
            break;
        }
        case 4: {
            const std::size_t lead = std::min(bpp, len);
            for (std::size_t i = 0; i < lead; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            for (std::size_t i = bpp; i < len; ++i) {
                row[i] = static_cast<std::uint8_t>(
                    row[i] + PaethPredictor(row[i - bpp], prior[i], prior[i - bpp]));
            }
            break;
        }
        default:
            break;  // 0 None, or unknown
    }
}

}  // namespace

// The compressed stream: the data of consecutive IDAT chunks, fetched as zlib needs them.
class TPNGGraphic::IdatStream {
  public:
    IdatStream(ByteReader& in, std::span<const std::uint8_t> first)
        : in_(in), current_(first), inflater_(kLz77Error) {}

    // Fills row as far as the data goes and returns the bytes written. A chunk other than
    // IDAT where more data is needed ends the stream; it is then left in pending.
    std::size_t FillRow(std::span<std::uint8_t> row) {
        std::size_t produced = 0;
        while (true) {
            const TInflater::Result r = inflater_.Inflate(current_, row.subspan(produced));
            current_ = current_.subspan(r.consumed);
            produced += r.produced;
            if (r.status == TInflater::Status::DataError) throw CodecError(kPngCompressionError);
            if (r.status == TInflater::Status::StreamEnd) {
                if (produced < row.size() || !current_.empty()) throw CodecError(kPngExtraData);
                return produced;
            }
            if (produced == row.size()) return produced;
            if (!current_.empty()) throw CodecError(kPngCompressionError);  // zlib stalled
            if (!NextChunk()) return produced;
        }
    }

    void Finish() { inflater_.End(kLz77Error); }

    bool HasPending() const { return hasPending_; }
    const ChunkHeader& Pending() const { return pending_; }

  private:
    bool NextChunk() {
        if (hasPending_) return false;
        const ChunkHeader chunk = ReadChunkHeader(in_);
        if (chunk.type != kIDAT) {
            pending_ = chunk;
            hasPending_ = true;
            return false;
        }
        current_ = ReadChunkData(in_, chunk);
        return true;
    }

    ByteReader& in_;
    std::span<const std::uint8_t> current_;
    TInflater inflater_;
    ChunkHeader pending_;
    bool hasPending_ = false;
};

void TPNGGraphic::LoadFromBytes(std::span<const std::uint8_t> data) {
    ByteReader in(data);
    LoadFromStream(in);
}

void TPNGGraphic::LoadFromStream(ByteReader& stream) {
    bitmap_.Clear();
    colors_ = TColorManager();
    header_ = Header();
    layoutReady_ = false;
    imageDone_ = false;
    palette_.clear();
    try {
        Load(stream);
    } catch (...) {
        bitmap_.Clear();
        throw;
    }
}

TPNGGraphic::ChunkHeader TPNGGraphic::ReadChunkHeader(ByteReader& in) {
    ChunkHeader chunk;
    chunk.length = in.U32BE();
    chunk.typeOffset = in.Position();
    chunk.type = in.U32BE();
    return chunk;
}

// The chunk's data, after checking its CRC (over type and data).
std::span<const std::uint8_t> TPNGGraphic::ReadChunkData(ByteReader& in, const ChunkHeader& chunk) {
    const std::span<const std::uint8_t> data = in.Bytes(chunk.length);
    const std::uint32_t stored = in.U32BE();
    const std::span<const std::uint8_t> covered =
        in.Data().subspan(chunk.typeOffset, 4 + std::size_t{chunk.length});
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < covered.size()) {  // crc32 counts in 32 bits
        const std::size_t n = std::min<std::size_t>(covered.size() - done, 1u << 30);
        crc = crc32(crc, covered.data() + done, static_cast<uInt>(n));
        done += n;
    }
    if (static_cast<std::uint32_t>(crc) != stored) throw CodecError(kPngCrcError);
    return data;
}

void TPNGGraphic::ReadHeader(ByteReader& in) {
    // The signature and the IHDR chunk must be there before anything else is believed.
    if (!in.CanRead(kSignature.size() + 8 + 13 + 4)) throw CodecError(kPngInvalidFormat);
    const auto signature = in.Bytes(kSignature.size());
    if (!std::equal(signature.begin(), signature.end(), kSignature.begin())) {
        throw CodecError(kPngInvalidFormat);
    }
    const ChunkHeader chunk = ReadChunkHeader(in);
    if (chunk.type != kIHDR || chunk.length != 13) throw CodecError(kPngInvalidFormat);
    const auto peek = in.Data().subspan(in.Position(), 8);
    if ((peek[0] | peek[1] | peek[2] | peek[3]) == 0 ||
        (peek[4] | peek[5] | peek[6] | peek[7]) == 0) {
        throw CodecError(kPngInvalidFormat);
    }
    ByteReader fields(ReadChunkData(in, chunk), kPngInvalidFormat);
    header_.width = fields.U32BE();
    header_.height = fields.U32BE();
    header_.bitDepth = fields.U8();
    header_.colorType = fields.U8();
    const int compression = fields.U8();
    fields.U8();  // filter method: not examined
    const int interlace = fields.U8();
    if (compression != 0) throw CodecError(kPngUnsupportedCompression);
    if (!ValidDepth(header_.colorType, header_.bitDepth)) throw CodecError(kPngInvalidColorFormat);
    // Only methods 0 and 1 exist; anything else would be guessed at.
    if (interlace > 1) throw CodecError(kPngInvalidFormat);
    header_.interlaced = interlace == 1;
}

// Source and target of the converter for the colour type and depth.
void TPNGGraphic::SetupLayout() {
    const int depth = header_.bitDepth;
    const int narrow = depth == 2 ? 4 : depth == 16 ? 8 : depth;  // 2 widens, 16 reduces
    colors_.SetSourceBitsPerSample(depth);
    colors_.SetSourceOptions(depth == 16 ? ColorOptions::ByteSwap : ColorOptions::None);
    switch (header_.colorType) {
        case 0:
            colors_.SetSourceColorScheme(ColorScheme::Grey);
            colors_.SetSourceSamplesPerPixel(1);
            colors_.SetTargetColorScheme(ColorScheme::Grey);
            colors_.SetTargetSamplesPerPixel(1);
            colors_.SetTargetBitsPerSample(narrow);
            break;
        case 2:
            colors_.SetSourceColorScheme(ColorScheme::RGB);
            colors_.SetSourceSamplesPerPixel(3);
            colors_.SetTargetColorScheme(ColorScheme::BGR);
            colors_.SetTargetSamplesPerPixel(3);
            colors_.SetTargetBitsPerSample(8);
            break;
        case 3:
            colors_.SetSourceColorScheme(ColorScheme::Indexed);
            colors_.SetSourceSamplesPerPixel(1);
            colors_.SetTargetColorScheme(ColorScheme::Indexed);
            colors_.SetTargetSamplesPerPixel(1);
            colors_.SetTargetBitsPerSample(narrow);
            break;
        case 4:
            colors_.SetSourceColorScheme(ColorScheme::GreyAlpha);
            colors_.SetSourceSamplesPerPixel(2);
            colors_.SetTargetColorScheme(ColorScheme::Grey);
            colors_.SetTargetSamplesPerPixel(1);
            colors_.SetTargetBitsPerSample(8);
            break;
        case 6:
            colors_.SetSourceColorScheme(ColorScheme::RGBA);
            colors_.SetSourceSamplesPerPixel(4);
            colors_.SetTargetColorScheme(ColorScheme::BGRA);
            colors_.SetTargetSamplesPerPixel(4);
            colors_.SetTargetBitsPerSample(8);
            break;
        default:
            throw CodecError(kPngInvalidColorFormat);
    }
    layoutReady_ = true;
}

void TPNGGraphic::ReadPalette(std::span<const std::uint8_t> data) {
    if (data.size() % 3 != 0) throw CodecError(kPngInvalidPalette);
    // A palette after the image data can no longer change the picture.
    if (header_.colorType != 3 || imageDone_) return;
    SetupLayout();
    palette_ = colors_.BuildColourPalette(data, PaletteLayout::Triples8, data.size() / 3);
}

void TPNGGraphic::Load(ByteReader& in) {
    ReadHeader(in);
    ChunkHeader chunk;
    bool hasPending = false;
    while (true) {
        if (hasPending) {
            hasPending = false;
        } else {
            chunk = ReadChunkHeader(in);
        }
        switch (chunk.type) {
            case kPLTE:
                ReadPalette(ReadChunkData(in, chunk));
                break;
            case kgAMA: {
                const auto data = ReadChunkData(in, chunk);
                // A gAMA of the wrong size carries no usable value; it is passed over.
                if (data.size() != 4) break;
                const std::uint32_t g = std::uint32_t{data[0]} << 24 |
                                        std::uint32_t{data[1]} << 16 | std::uint32_t{data[2]} << 8 |
                                        data[3];
                colors_.BuildGammaTable(static_cast<float>(g / 100000.0), 2.2f);
                colors_.SetTargetOptions(colors_.TargetOptions() | ColorOptions::ApplyGamma);
                break;
            }
            case kbKGD:
            case ktRNS:
                ReadChunkData(in, chunk);
                break;
            case kIDAT:
                if (imageDone_) {
                    ReadChunkData(in, chunk);
                } else {
                    DecodeImage(in, chunk, chunk, hasPending);
                }
                break;
            case kIEND:
                ReadChunkData(in, chunk);
                return;
            default: {
                const auto first = static_cast<std::uint8_t>(chunk.type >> 24);
                if (first >= 'A' && first <= 'Z' && chunk.type != kIHDR) {
                    throw CodecError(kPngCriticalChunk);
                }
                in.Skip(std::size_t{chunk.length} + 4);  // data and CRC, unchecked
                break;
            }
        }
    }
}

void TPNGGraphic::DecodeImage(ByteReader& in, const ChunkHeader& firstIdat, ChunkHeader& pending,
                              bool& hasPending) {
    imageDone_ = true;
    const std::span<const std::uint8_t> firstData = ReadChunkData(in, firstIdat);
    if (!layoutReady_) SetupLayout();
    const std::uint32_t width = header_.width;
    const std::uint32_t height = header_.height;
    const std::size_t pixelBits = static_cast<std::size_t>(header_.bitDepth) *
                                  static_cast<std::size_t>(SamplesOf(header_.colorType));
    const std::size_t filterBpp = std::max<std::size_t>(1, pixelBits / 8);
    const std::uint64_t rawRowBytes = (std::uint64_t{width} * pixelBits + 7) / 8;
    // Two rows of raw data are kept; 16-bit samples make them wider than the bitmap's rows.
    if (rawRowBytes + 1 > kMaxRowScratch / 2) throw CodecError(kPngInvalidFormat);
    const auto fullRowBytes = static_cast<std::size_t>(rawRowBytes);
    const PixelFormat format = colors_.TargetPixelFormat();
    bitmap_.Allocate(format, width, height, kPngInvalidFormat);
    switch (header_.colorType) {
        case 0:
        case 4:
            bitmap_.palette = colors_.BuildGreyPalette(false);
            break;
        case 3:
            bitmap_.palette = palette_;
            break;  // empty without PLTE
        default:
            break;
    }

    std::vector<std::uint8_t> rowA(fullRowBytes + 1), rowB(fullRowBytes + 1);
    IdatStream stream(in, firstData);
    const std::span<const Pass> passes =
        header_.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWholeImage, 1);
    bool complete = true;
    for (const Pass& pass : passes) {
        if (pass.startCol >= width || !complete) continue;
        const std::size_t passWidth =
            (std::size_t{width} + pass.colStep - pass.startCol - 1) / pass.colStep;
        const std::size_t rowBytes = (passWidth * pixelBits + 7) / 8;
        std::uint8_t* prior = rowA.data() + 1;
        std::uint8_t* row = rowB.data();
        std::fill_n(prior, rowBytes, std::uint8_t{0});
        for (std::uint64_t y = pass.startRow; y < height; y += pass.rowStep) {
            const std::size_t got = stream.FillRow({row, rowBytes + 1});
            std::size_t pixels = passWidth;
            if (got < rowBytes + 1) {
                // The data ends inside this row: keep the whole pixels that arrived.
                complete = false;
                if (got <= 1) break;
                pixels = (got - 1) * 8 / pixelBits;
                if (pixels == 0) break;
            }
            const std::size_t dataBytes = got - 1;
            Unfilter(row[0], row + 1, prior, dataBytes, filterBpp);
            const std::size_t count =
                header_.interlaced ? pass.startCol + (pixels - 1) * pass.colStep + 1 : pixels;
            colors_.ConvertScanline(std::span<const std::uint8_t>(row + 1, dataBytes), pass.mask,
                                    count,
                                    {bitmap_.Row(static_cast<std::uint32_t>(y)), bitmap_.Stride()});
            if (!complete) break;
            // This row is the prior of the next; its filter byte slot is reused.
            std::uint8_t* const next = prior - 1;
            prior = row + 1;
            row = next;
        }
    }
    stream.Finish();
    if (stream.HasPending()) {
        pending = stream.Pending();
        hasPending = true;
    }
}

}  // namespace quvel::codecs
