#include "codecs/PngReader.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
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

// Ties go to a, then b, as the format requires; written without branches because photo
// rows make them unpredictable.
inline std::uint8_t PaethPredictor(int a, int b, int c) {
    int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    int pick = a;
    if (pb < pa) {
        pa = pb;
        pick = b;
    }
    if (pc < pa) pick = c;
    return static_cast<std::uint8_t>(pick);
}

// Undoes the filter of the first len bytes of a row whose pixels take N bytes; prior is the
// unfiltered row above (zeros for the first row of a pass). The bytes left of the row count
// as zeros. The left and upper-left pixels stay in registers: each byte depends on the one N
// places before it, and a round trip through memory would set the pace.
template <std::size_t N>
void UnfilterRow(int filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t len) {
    std::array<unsigned, N> a{};  // left
    std::array<unsigned, N> c{};  // upper left
    const std::size_t whole = len / N * N;
    switch (filter) {
        case 1:
            for (std::size_t i = 0; i < len; i += N) {
                for (std::size_t k = 0; k < N && i + k < len; ++k) {
                    a[k] = (row[i + k] + a[k]) & 0xFF;
                    row[i + k] = static_cast<std::uint8_t>(a[k]);
                }
            }
            break;
        case 2:
            for (std::size_t i = 0; i < len; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            break;
        case 3: {
            std::size_t i = 0;
            for (; i < whole; i += N) {
                for (std::size_t k = 0; k < N; ++k) {
                    a[k] = (row[i + k] + ((a[k] + prior[i + k]) >> 1)) & 0xFF;
                    row[i + k] = static_cast<std::uint8_t>(a[k]);
                }
            }
            for (std::size_t k = 0; i + k < len; ++k) {
                row[i + k] = static_cast<std::uint8_t>(row[i + k] + ((a[k] + prior[i + k]) >> 1));
            }
            break;
        }
        case 4: {
            std::size_t i = 0;
            for (; i < whole; i += N) {
                for (std::size_t k = 0; k < N; ++k) {
                    const unsigned b = prior[i + k];
                    a[k] = (row[i + k] + PaethPredictor(static_cast<int>(a[k]), static_cast<int>(b),
                                                        static_cast<int>(c[k]))) &
                           0xFF;
                    c[k] = b;
                    row[i + k] = static_cast<std::uint8_t>(a[k]);
                }
            }
            for (std::size_t k = 0; i + k < len; ++k) {
                row[i + k] = static_cast<std::uint8_t>(
                    row[i + k] +
                    PaethPredictor(static_cast<int>(a[k]), prior[i + k], static_cast<int>(c[k])));
            }
            break;
        }
        default:
            break;  // 0 None, or unknown: left as read
    }
}

void Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t len,
              std::size_t bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            UnfilterRow<1>(filter, row, prior, len);
            break;
        case 2:
            UnfilterRow<2>(filter, row, prior, len);
            break;
        case 3:
            UnfilterRow<3>(filter, row, prior, len);
            break;
        case 4:
            UnfilterRow<4>(filter, row, prior, len);
            break;
        case 6:
            UnfilterRow<6>(filter, row, prior, len);
            break;
        default:
            UnfilterRow<8>(filter, row, prior, len);
            break;  // PNG pixels take 1..8 bytes
    }
}

}  // namespace

namespace {

// A large scratch block. Fresh pages cost far more to touch than to fill, so big blocks ask
// for huge pages.
class ScratchBuffer {
public:
    explicit ScratchBuffer(std::size_t size) {
        constexpr std::size_t kHuge = std::size_t{2} << 20;
        if (size >= 2 * kHuge) {
            const std::size_t rounded = (size + kHuge - 1) / kHuge * kHuge;
            data_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kHuge, rounded)));
#ifdef MADV_HUGEPAGE
            if (data_) madvise(data_.get(), rounded, MADV_HUGEPAGE);
#endif
        } else {
            data_.reset(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
        }
        if (!data_) throw std::bad_alloc();
    }
    std::uint8_t* Data() {
        return data_.get();
    }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
};

// A heap block that is not written when made: calloc'd (zero) or malloc'd (undefined).
class RawBlock {
public:
    RawBlock(std::size_t size, bool zeroed)
        : data_(static_cast<std::uint8_t*>(zeroed ? std::calloc(size + 1, 1)
                                                  : std::malloc(size + 1))) {
        if (!data_) throw std::bad_alloc();
    }
    std::uint8_t* Data() const { return data_.get(); }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
};

// Whether large blocks asking for huge pages will get them (transparent huge pages on).
bool HugePagesLikely() {
    static const bool likely = [] {
#ifdef MADV_HUGEPAGE
        std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string mode;
        std::getline(f, mode);
        return mode.find("[always]") != std::string::npos ||
               mode.find("[madvise]") != std::string::npos;
#else
        return false;
#endif
    }();
    return likely;
}

// Filtered data up to this size is inflated whole even on ordinary pages.
constexpr std::uint64_t kSmallWholeInflate = std::uint64_t{4} << 20;

struct WholeInflate {
    std::optional<ScratchBuffer> buffer;
    std::uint8_t* data = nullptr;  // all filtered rows, or null: inflate row by row
};

// Inflates the whole stream at once with libdeflate when the result is certain to be the
// one row-by-row zlib gives: a 32K-window stream that ends exactly at the rows' end, with
// nothing after it in the chunk where it ends. A stream ending early is the same error as
// row by row; anything else (truncated, damaged, longer, odd window) returns null so that
// the row-by-row path settles it.
WholeInflate InflateWhole(std::span<const std::span<const std::uint8_t>> chunks,
                          std::uint64_t filteredBytes) {
    WholeInflate out;
    std::size_t compressed = 0;
    for (const auto& c : chunks)
        compressed += c.size();
    // Deflate expands at most 1032 times: a stream too short for the rows is left to the
    // row-by-row path rather than given a large buffer.
    if (filteredBytes > kMaxRowScratch || compressed < 2 ||
        filteredBytes > std::uint64_t{compressed} * 1032 + 64) {
        return out;
    }
    // Without huge pages, touching a large fresh buffer costs more than libdeflate saves.
    if (filteredBytes > kSmallWholeInflate && !HugePagesLikely()) return out;
    std::optional<ScratchBuffer> joined;
    const std::uint8_t* input = chunks[0].data();
    if (chunks[0].size() != compressed) {
        joined.emplace(compressed);
        std::size_t at = 0;
        for (const auto& c : chunks) {
            if (!c.empty()) std::memcpy(joined->Data() + at, c.data(), c.size());
            at += c.size();
        }
        input = joined->Data();
    }
    // Headers other than the usual 32K window are where inflaters differ most; zlib decides.
    if ((input[0] >> 4) != 7) return out;
    out.buffer.emplace(static_cast<std::size_t>(filteredBytes));
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!d) throw CodecError(kLz77Error);
    std::size_t usedIn = 0, madeOut = 0;
    const libdeflate_result r =
        libdeflate_zlib_decompress_ex(d.get(), input, compressed, out.buffer->Data(),
                                      static_cast<std::size_t>(filteredBytes), &usedIn, &madeOut);
    if (r != LIBDEFLATE_SUCCESS) {
        out.buffer.reset();
        return out;
    }
    if (madeOut < filteredBytes) throw CodecError(kPngExtraData);
    // Bytes after the stream's end in its own chunk are an error only if the last row was
    // also finished in that chunk, which only the row-by-row path can tell.
    std::size_t boundary = 0;
    bool atBoundary = usedIn == compressed;
    for (const auto& c : chunks) {
        boundary += c.size();
        if (boundary == usedIn) atBoundary = true;
    }
    if (!atBoundary) {
        out.buffer.reset();
        return out;
    }
    out.data = out.buffer->Data();
    return out;
}

}  // namespace

// The compressed stream: the data of the consecutive IDAT chunks, inflated as rows need it.
class TPNGGraphic::IdatStream {
public:
    explicit IdatStream(std::span<const std::span<const std::uint8_t>> chunks)
        : chunks_(chunks), inflater_(kLz77Error) {
        if (!chunks_.empty()) current_ = chunks_[0];
    }

    // Fills row as far as the data goes and returns the bytes written. zlib errors throw; the
    // stream ending before the row is full, or with input left in its chunk, throws too.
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
            if (++next_ >= chunks_.size()) return produced;                 // no IDAT follows
            current_ = chunks_[next_];
        }
    }

    void Finish() { inflater_.End(kLz77Error); }

private:
    std::span<const std::span<const std::uint8_t>> chunks_;
    std::size_t next_ = 0;
    std::span<const std::uint8_t> current_;
    TInflater inflater_;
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
                    chunk = DecodeImage(in, chunk);
                    hasPending = true;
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

TPNGGraphic::ChunkHeader TPNGGraphic::DecodeImage(ByteReader& in, const ChunkHeader& firstIdat) {
    imageDone_ = true;
    std::vector<std::span<const std::uint8_t>> chunks{ReadChunkData(in, firstIdat)};
    if (!layoutReady_) SetupLayout();
    const std::uint32_t width = header_.width;
    const std::uint32_t height = header_.height;
    const std::size_t pixelBits = static_cast<std::size_t>(header_.bitDepth) *
                                  static_cast<std::size_t>(SamplesOf(header_.colorType));
    const std::size_t filterBpp = std::max<std::size_t>(1, pixelBits / 8);
    const std::uint64_t rawRowBytes = (std::uint64_t{width} * pixelBits + 7) / 8;
    // Raw rows are kept beside the bitmap; 16-bit samples make them wider than its rows.
    if (rawRowBytes + 1 > kMaxRowScratch / 2) throw CodecError(kPngInvalidFormat);
    const auto fullRowBytes = static_cast<std::size_t>(rawRowBytes);
    bitmap_.Allocate(colors_.TargetPixelFormat(), width, height, kPngInvalidFormat);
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

    // The compressed stream is the run of consecutive IDAT chunks; the chunk after it goes
    // back to the chunk loop.
    ChunkHeader next = ReadChunkHeader(in);
    while (next.type == kIDAT) {
        chunks.push_back(ReadChunkData(in, next));
        next = ReadChunkHeader(in);
    }

    const std::span<const Pass> passes =
        header_.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWholeImage, 1);
    std::uint64_t filteredBytes = 0;
    for (const Pass& pass : passes) {
        if (pass.startCol >= width || pass.startRow >= height) continue;
        const std::uint64_t passWidth =
            (std::uint64_t{width} + pass.colStep - pass.startCol - 1) / pass.colStep;
        const std::uint64_t rows =
            (std::uint64_t{height} - pass.startRow + pass.rowStep - 1) / pass.rowStep;
        filteredBytes += rows * ((passWidth * pixelBits + 7) / 8 + 1);
    }

    // Whole-stream inflating when it can vouch for the outcome; otherwise row by row.
    WholeInflate whole = InflateWhole(chunks, filteredBytes);
    std::optional<IdatStream> stream;
    if (!whole.data) stream.emplace(chunks);
    std::size_t wholeOffset = 0;

    // Row buffers stay untouched until data arrives: a header may promise rows of hundreds of
    // megabytes that a few bytes of data never fill.
    const RawBlock zeros(fullRowBytes, true);
    const RawBlock rowA(stream ? fullRowBytes + 1 : 0, false);
    const RawBlock rowB(stream ? fullRowBytes + 1 : 0, false);
    bool complete = true;
    for (const Pass& pass : passes) {
        if (pass.startCol >= width || !complete) continue;
        const std::size_t passWidth =
            (std::size_t{width} + pass.colStep - pass.startCol - 1) / pass.colStep;
        const std::size_t rowBytes = (passWidth * pixelBits + 7) / 8;
        const std::uint8_t* prior = zeros.Data();
        std::uint8_t* spare = rowA.Data();
        for (std::uint64_t y = pass.startRow; y < height; y += pass.rowStep) {
            std::uint8_t* row;
            std::size_t got = rowBytes + 1;
            if (whole.data) {
                row = whole.data + wholeOffset;
                wholeOffset += rowBytes + 1;
            } else {
                row = spare;
                got = stream->FillRow({row, rowBytes + 1});
            }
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
            prior = row + 1;
            spare = row == rowA.Data() ? rowB.Data() : rowA.Data();
        }
    }
    if (stream) stream->Finish();
    return next;
}

}  // namespace quvel::codecs
