/*
 * Tests the PNG decoder behind TPNGGraphic by handing it byte buffers and comparing the resulting
 * TBitmap pixel by pixel with what the samples should become. Files come from two sources.
 * Conformance fixtures on disk are each paired with a small JSON expectation and a netpbm
 * reference raster, read by the local parsers. Other files are assembled in memory from PngRecipe
 * values with the PngBuilder helpers. PixelOf and ExpectedPixel reduce both sides to one number
 * per pixel, so every layout is compared the same way. Every decode goes through DecodeError,
 * which also checks that a failed decode leaves no bitmap behind.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "PngBuilder.h"
#include "codecs/PngReader.h"

namespace quvel::codecs {
namespace {

using test::BuildPng;
using test::Bytes;
using test::Chunk;
using test::PngRecipe;
using test::RawImage;

// Directory of the PNG fixtures and their .json and netpbm companions, under the data root the
// build passes in as QUVEL_TEST_DATA.
const std::filesystem::path kData = std::filesystem::path(QUVEL_TEST_DATA) / "png";

// Returns the whole file as bytes. A file that cannot be opened is reported as a test failure, and
// the empty stream then gives an empty buffer.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    EXPECT_TRUE(f.good()) << path;
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// The text of the CodecError a decode raises, or nothing when it decodes.
std::optional<std::string> DecodeError(TPNGGraphic& png, const Bytes& file) {
    // Only CodecError is caught here; any other exception leaves the test as an error.
    try {
        png.LoadFromBytes(file);
    } catch (const CodecError& e) {
        // A decode that throws must not leave a partial picture in the graphic; every caller gets
        // this check for free.
        EXPECT_TRUE(png.Bitmap().Empty()) << "bitmap kept after an error";
        return std::string(e.what());
    }
    return std::nullopt;
}

TBitmap Decode(const Bytes& file) {
    TPNGGraphic png;
    const auto error = DecodeError(png, file);
    // gtest builds the streamed message only when the expectation fails, so the error is
    // dereferenced only when it holds a value.
    EXPECT_FALSE(error) << *error;
    return png.TakeBitmap();
}

// One pixel of a bitmap as a number: the index for indexed formats, B | G << 8 | R << 16
// (| A << 24) for 24 and 32 bits.
std::uint32_t PixelOf(const TBitmap& b, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* row = b.Row(y);
    switch (b.Format()) {
        case PixelFormat::Bpp1:
            // One-bit pixels are packed most significant bit first: x = 0 is bit 7 of byte 0, and
            // x = 9 is bit 6 of byte 1.
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case PixelFormat::Bpp4:
            // Even x takes the high nibble: for a byte 0xAF, x = 0 gives 10 and x = 1 gives 15.
            return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        case PixelFormat::Bpp8:
            return row[x];
        case PixelFormat::Bpp24:
            return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
        case PixelFormat::Bpp32:
            // The alpha byte is cast first because a byte promotes to int, and shifting a value of
            // 128 or more left by 24 would not fit in a signed int.
            return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 |
                   static_cast<std::uint32_t>(row[4 * x + 3]) << 24;
        default:
            // Any other format fails the test and reports the pixel as 0.
            ADD_FAILURE() << "unexpected format";
            return 0;
    }
}

// ------------------------------------------------------------------ conformance fixtures

// Just enough JSON for the expectation files: objects, arrays, strings, numbers, literals.
struct Json {
    // A missing value, a literal, a number (always a double), a string, an array or an object.
    // Object keys are held in a std::map, so a repeated key keeps the last value parsed.
    std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>,
                 std::map<std::string, Json>>
        v;
    const Json& operator[](const std::string& key) const {
        // A lookup of an absent key returns this shared null value instead of throwing, so Has is
        // needed to tell absent from null.
        static const Json none;
        // Indexing anything but an object throws std::bad_variant_access, which fails the test.
        const auto& m = std::get<std::map<std::string, Json>>(v);
        const auto it = m.find(key);
        return it == m.end() ? none : it->second;
    }
    bool Has(const std::string& key) const {
        return std::get<std::map<std::string, Json>>(v).count(key) != 0;
    }
    // True only for the literal false; an absent "ok" reads as null and so counts as a file
    // expected to decode.
    bool IsFalse() const { return std::holds_alternative<bool>(v) && !std::get<bool>(v); }
    // The double is truncated toward zero.
    int Int() const { return static_cast<int>(std::get<double>(v)); }
    const std::string& Str() const { return std::get<std::string>(v); }
    const std::vector<Json>& Arr() const { return std::get<std::vector<Json>>(v); }
};

// Recursive descent over one JSON value, with i_ as the shared read position. Text that ends early
// throws std::out_of_range from at(), and a wrong separator throws std::runtime_error from Expect.
class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}
    Json Parse() {
        Space();
        // Leading whitespace is skipped, so c is the first character of the value.
        const char c = s_.at(i_);
        if (c == '{') {
            std::map<std::string, Json> m;
            ++i_;
            Space();
            if (s_.at(i_) == '}') return ++i_, Json{m};
            while (true) {
                Space();
                // Keys are parsed as general values and then required to be strings; a non-string
                // key throws std::bad_variant_access.
                std::string key = std::get<std::string>(Parse().v);
                Space();
                Expect(':');
                // Assignment into the map, so a later duplicate key replaces the earlier one.
                m[key] = Parse();
                Space();
                if (s_.at(i_) == '}') return ++i_, Json{m};
                Expect(',');
            }
        }
        if (c == '[') {
            std::vector<Json> a;
            ++i_;
            Space();
            if (s_.at(i_) == ']') return ++i_, Json{a};
            while (true) {
                a.push_back(Parse());
                Space();
                if (s_.at(i_) == ']') return ++i_, Json{a};
                Expect(',');
            }
        }
        if (c == '"') {
            std::string out;
            for (++i_; s_.at(i_) != '"'; ++i_) {
                // After a backslash the next character is taken as it stands: "\n" becomes 'n' and
                // "\"" a plain quote, which also keeps an escaped quote from ending the string.
                if (s_[i_] == '\\') ++i_;  // escapes only occur in notes we never read exactly
                out += s_.at(i_);
            }
            ++i_;
            return Json{out};
        }
        // Literals are recognised by prefix at the current position, so "nullx" reads as null and
        // leaves "x" for the caller, which then trips on it.
        for (const auto& [word, value] : {std::pair<const char*, Json>{"true", Json{true}},
                                          {"false", Json{false}},
                                          {"null", Json{nullptr}}}) {
            if (s_.compare(i_, std::strlen(word), word) == 0) return i_ += std::strlen(word), value;
        }
        std::size_t used = 0;
        // Anything else must be a number; std::stod throws std::invalid_argument otherwise, and
        // used tells how far to advance.
        const double d = std::stod(s_.substr(i_), &used);
        i_ += used;
        return Json{d};
    }

private:
    void Space() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_])))
            ++i_;
    }
    void Expect(char c) {
        if (s_.at(i_++) != c) throw std::runtime_error("bad JSON");
    }
    // A reference, so the text must outlive the parser. In the conformance test the temporary
    // string lives until the end of the full expression that calls Parse.
    const std::string& s_;
    std::size_t i_ = 0;
};

// A netpbm file (P5, P6 or P7 with MAXVAL 255): width, height, channels, raster.
struct Netpbm {
    // channels is 1 for a P5 file, 3 for P6, and the DEPTH field for P7; raster holds the bytes
    // after the header, one byte per sample.
    std::uint32_t width = 0, height = 0, channels = 0;
    Bytes raster;
};

Netpbm ReadNetpbm(const std::filesystem::path& path) {
    const Bytes data = ReadFile(path);
    const std::string text(data.begin(), data.end());
    Netpbm out;
    std::size_t pos = 0;
    // A P7 header is a series of "KEY value" lines ending with ENDHDR. Only WIDTH, HEIGHT and
    // DEPTH are used from it.
    if (text.compare(0, 3, "P7\n") == 0) {
        pos = 3;
        std::map<std::string, std::string> fields;
        while (true) {
            const std::size_t nl = text.find('\n', pos);
            const std::string line = text.substr(pos, nl - pos);
            pos = nl + 1;
            if (line == "ENDHDR") break;
            const auto sp = line.find(' ');
            // Lines without a space, other than ENDHDR, are ignored.
            if (sp != std::string::npos) fields[line.substr(0, sp)] = line.substr(sp + 1);
        }
        // A missing field becomes an empty string, and std::stoul throws on it.
        out.width = static_cast<std::uint32_t>(std::stoul(fields["WIDTH"]));
        out.height = static_cast<std::uint32_t>(std::stoul(fields["HEIGHT"]));
        out.channels = static_cast<std::uint32_t>(std::stoul(fields["DEPTH"]));
    } else {
        // Any header other than P7 is read as P5 when its second character is '5', and otherwise
        // as three-channel P6.
        out.channels = text[1] == '5' ? 1 : 3;
        pos = 2;
        std::uint32_t values[3];
        // The three numbers are width, height and MAXVAL; the third is read past but not used.
        for (auto& v : values) {
            while (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == '#') {
                // A comment runs to the end of its line, and the ++pos below steps over the
                // newline itself.
                if (text[pos] == '#') pos = text.find('\n', pos);
                ++pos;
            }
            std::size_t used = 0;
            // Twelve characters are always enough to hold one of the header's decimal numbers and
            // the separator after it.
            v = static_cast<std::uint32_t>(std::stoul(text.substr(pos, 12), &used));
            pos += used;
        }
        out.width = values[0];
        out.height = values[1];
        ++pos;  // one whitespace ends the header
    }
    out.raster.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
    // The raster must be exactly width × height × channels bytes; for example, 11 × 6 grey gives
    // 66 bytes.
    EXPECT_EQ(out.raster.size(), std::size_t{out.width} * out.height * out.channels) << path;
    return out;
}

PixelFormat FormatNamed(const std::string& name) {
    if (name == "indexed1") return PixelFormat::Bpp1;
    if (name == "indexed4") return PixelFormat::Bpp4;
    if (name == "indexed8") return PixelFormat::Bpp8;
    if (name == "bgr24") return PixelFormat::Bpp24;
    if (name == "bgra32") return PixelFormat::Bpp32;
    // An unknown name gives None, which can never equal a decoded format, so the format assertion
    // fails.
    return PixelFormat::None;
}

std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kData)) {
        const std::string name = entry.path().filename().string();
        // "x.png.json" becomes "x.png" by dropping the five characters of ".json". The length test
        // rejects a bare ".png.json" with no stem.
        if (name.size() > 9 && name.ends_with(".png.json"))
            names.push_back(name.substr(0, name.size() - 5));
    }
    // directory_iterator yields entries in no set order; sorting makes the run order, and so the
    // failure output, the same on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Every conformance file decodes to exactly its expected bitmap: layout, size, indices with
// their palette colours, or direct colours with alpha. Files expected to fail must not give a
// picture.
TEST(PngReader, ConformanceFilesMatchTheirExpectedBitmaps) {
    const auto names = FixtureNames();
    // Fewer than 100 fixtures means the data directory is wrong or empty, and the test stops there
    // rather than passing vacuously.
    ASSERT_GE(names.size(), 100u) << "fixtures missing in " << kData;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes text = ReadFile(kData / (name + ".json"));
        const Json exp = JsonParser(std::string(text.begin(), text.end())).Parse();
        TPNGGraphic png;
        const auto error = DecodeError(png, ReadFile(kData / name));
        const TBitmap& b = png.Bitmap();
        // A file expected to fail may either throw or decode to nothing, as xdtn0g01.png does.
        if (exp["ok"].IsFalse()) {
            EXPECT_TRUE(error || b.Empty()) << "decoded a file that must fail";
            continue;
        }
        ASSERT_FALSE(error) << *error;
        ASSERT_EQ(b.Format(), FormatNamed(exp["format"].Str()));
        ASSERT_EQ(b.Width(), static_cast<std::uint32_t>(exp["width"].Int()));
        ASSERT_EQ(b.Height(), static_cast<std::uint32_t>(exp["height"].Int()));
        int mismatches = 0;
        // Indexed expectations give a one-channel netpbm raster of indices and a JSON palette of
        // [r, g, b] triples.
        if (exp.Has("indices")) {
            const Netpbm idx = ReadNetpbm(kData / exp["indices"].Str());
            const auto& palette = exp["palette"].Arr();
            for (std::uint32_t y = 0; y < b.Height(); ++y) {
                for (std::uint32_t x = 0; x < b.Width(); ++x) {
                    const std::uint32_t want = idx.raster[std::size_t{y} * b.Width() + x];
                    const std::uint32_t got = PixelOf(b, x, y);
                    bool same = got == want;
                    // The colour is compared only when the index already matches and the expected
                    // palette has that entry; the bitmap's own palette must then hold the entry
                    // too.
                    if (same && want < palette.size()) {
                        const auto& c = palette[want].Arr();
                        same =
                            want < b.palette.size() &&
                            b.palette[want] == PaletteEntry{static_cast<std::uint8_t>(c[0].Int()),
                                                            static_cast<std::uint8_t>(c[1].Int()),
                                                            static_cast<std::uint8_t>(c[2].Int())};
                    }
                    // Every wrong pixel is counted, but only the first three are reported so one
                    // bad file does not flood the log.
                    if (!same && mismatches++ < 3) ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        } else {
            const Netpbm px = ReadNetpbm(kData / exp["pixels"].Str());
            for (std::uint32_t y = 0; y < b.Height(); ++y) {
                for (std::uint32_t x = 0; x < b.Width(); ++x) {
                    const std::uint8_t* p =
                        px.raster.data() + (std::size_t{y} * b.Width() + x) * px.channels;
                    // The netpbm raster holds R, G, B (then A); they are rearranged into PixelOf's
                    // B | G << 8 | R << 16 order.
                    std::uint32_t want = p[2] | p[1] << 8 | p[0] << 16;
                    if (px.channels == 4) want |= static_cast<std::uint32_t>(p[3]) << 24;
                    if (PixelOf(b, x, y) != want && mismatches++ < 3)
                        ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(PngReader, DamagedConformanceFilesGiveTheirErrorTexts) {
    // Each damaged file must fail with exactly this error text, not merely with some error.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"xc1n0g08.png", kPngInvalidColorFormat},  // colour type 1
        {"xd0n2c08.png", kPngInvalidColorFormat},  // bit depth 0
        {"xd3n2c08.png", kPngInvalidColorFormat},  // bit depth 3
        {"xhdn0g08.png", kPngCrcError},            // IHDR CRC
        {"xlfn0g04.png", kPngInvalidFormat},       // signature mangled by a text-mode copy
        {"xs2n0g01.png", kPngInvalidFormat},
        {"xs4n0g01.png", kPngInvalidFormat},
        {"d-ihdr-width0.png", kPngInvalidFormat},
        {"d-crit-chunk-ABCD.png", kPngCriticalChunk},
        {"d-crit-chunk-after-idat.png", kPngCriticalChunk},
        {"d-gama-badcrc.png", kPngCrcError},
        {"d-idat2-badcrc.png", kPngCrcError},
        {"d-iend-badcrc.png", kPngCrcError},
    };
    for (const auto& [file, text] : cases) {
        TPNGGraphic png;
        EXPECT_EQ(DecodeError(png, ReadFile(kData / file)), std::string(text)) << file;
    }
    // No image data at all: no error, but nothing to show.
    TPNGGraphic png;
    // The same graphic is then checked for being empty, which DecodeError checks only when there
    // is an error.
    EXPECT_EQ(DecodeError(png, ReadFile(kData / "xdtn0g01.png")), std::nullopt);
    EXPECT_TRUE(png.Bitmap().Empty());
}

// ------------------------------------------------------------------ built files

// What the bitmap must hold for a raw PNG pixel value (no gamma).
std::uint32_t ExpectedPixel(const RawImage& img, std::uint64_t p) {
    // Sixteen-bit samples are reduced by truncation: 0x8000 gives 32768 × 255 / 65535 = 127.5,
    // kept as 127.
    const auto reduce = [](std::uint64_t v) { return static_cast<std::uint32_t>(v * 255 / 65535); };
    const bool wide = img.depth == 16;
    const auto comp = [&](int k, int n) {  // sample k of n
        // Samples in p are packed most significant first. For RGB at depth 8, red (k = 0) sits at
        // shift 16 and blue (k = 2) at shift 0.
        const std::uint64_t v = p >> ((n - 1 - k) * img.depth) & ((1u << img.depth) - 1);
        return wide ? reduce(v) : static_cast<std::uint32_t>(v);
    };
    switch (img.colorType) {
        case 0:
        case 3:
            // Two-bit grey and palette values are widened onto the four-bit scale by ×5: 0, 1, 2,
            // 3 become 0, 5, 10, 15. Other depths keep the raw value, reduced if it is 16-bit.
            return img.depth == 2 ? static_cast<std::uint32_t>(p) * 5 : comp(0, 1);
        case 4:
            // Grey with alpha keeps only the grey sample, so the alpha value never reaches the
            // bitmap.
            return comp(0, 2);
        case 2:
            // RGB is rearranged so that blue lands in the low byte, matching PixelOf for Bpp24.
            return comp(2, 3) | comp(1, 3) << 8 | comp(0, 3) << 16;
        case 6:
            return comp(2, 4) | comp(1, 4) << 8 | comp(0, 4) << 16 | comp(3, 4) << 24;
        default:
            return 0;
    }
}

PixelFormat ExpectedFormat(int colorType, int depth) {
    switch (colorType) {
        case 2:
            return PixelFormat::Bpp24;
        case 6:
            return PixelFormat::Bpp32;
        case 4:
            return PixelFormat::Bpp8;
        default:
            // Grey and palette images map depth 1 to Bpp1, depths 2 and 4 to Bpp4, and depths 8
            // and 16 to Bpp8.
            return depth == 1   ? PixelFormat::Bpp1
                   : depth <= 4 ? PixelFormat::Bpp4
                                : PixelFormat::Bpp8;
    }
}

// Entry i is (i, 255 − i, 7i), each truncated to a byte; for example, entry 3 is (3, 252, 21).
Bytes PaletteChunkData(int entries) {
    Bytes d;
    for (int i = 0; i < entries; ++i) {
        d.push_back(static_cast<std::uint8_t>(i));
        d.push_back(static_cast<std::uint8_t>(255 - i));
        d.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return d;
}

PngRecipe NoiseRecipe(std::uint32_t w, std::uint32_t h, int depth, int colorType,
                      std::uint32_t seed) {
    PngRecipe r;
    r.image = test::NoiseImage(w, h, depth, colorType, seed);
    // The palette has 2^depth entries, so every index the noise can produce has a colour.
    if (colorType == 3) r.before.push_back(Chunk("PLTE", PaletteChunkData(1 << depth)));
    return r;
}

// An ASSERT inside this void helper returns only from the helper, and the calling test goes on
// with its next case.
void ExpectPixels(const TBitmap& b, const RawImage& img, const std::string& what) {
    ASSERT_EQ(b.Format(), ExpectedFormat(img.colorType, img.depth)) << what;
    ASSERT_EQ(b.Width(), img.width) << what;
    ASSERT_EQ(b.Height(), img.height) << what;
    for (std::uint32_t y = 0; y < img.height; ++y) {
        for (std::uint32_t x = 0; x < img.width; ++x) {
            ASSERT_EQ(PixelOf(b, x, y), ExpectedPixel(img, img.Pixel(x, y)))
                << what << " at " << x << "," << y;
        }
    }
}

struct Layout {
    int colorType;
    int depth;
};
// The fifteen colour type and bit depth pairs PNG allows: grey 1–16, RGB 8 and 16, palette 1–8,
// grey with alpha and RGBA at 8 and 16.
const std::vector<Layout> kAllLayouts = {{0, 1}, {0, 2},  {0, 4},  {0, 8}, {0, 16},
                                         {2, 8}, {2, 16}, {3, 1},  {3, 2}, {3, 4},
                                         {3, 8}, {4, 8},  {4, 16}, {6, 8}, {6, 16}};

// Every colour type and depth, both interlace methods, every filter, sizes that leave Adam7
// passes empty or ragged: the bitmap holds the samples as converted, whatever the encoding.
TEST(PngReader, EveryLayoutFilterAndInterlaceDecodesToTheSamples) {
    // The 1×1 and 3×2 sizes leave some Adam7 passes with no pixels. 9×10 and 33×7 give passes with
    // partial final blocks.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes = {
        {1, 1}, {3, 2}, {9, 10}, {33, 7}};
    // The seed advances on every decode, so no two of the 15 × 4 × 6 × 4 = 1440 files share their
    // noise.
    std::uint32_t seed = 1;
    for (const Layout& l : kAllLayouts) {
        for (const auto& [w, h] : sizes) {
            // Filter 5 gives row n the type (3n + 1) % 5, so rows 0 to 4 use types 1, 4, 2, 0 and
            // 3 in turn.
            for (int filter = 0; filter <= 5; ++filter) {  // 5: a mix of all five
                for (int variant = 0; variant < 4; ++variant) {
                    // Bit 0 of the variant selects Adam7 and bit 1 the surplus bytes, so all four
                    // combinations are covered.
                    const bool interlaced = variant & 1;
                    PngRecipe r = NoiseRecipe(w, h, l.depth, l.colorType, seed++);
                    r.interlaced = interlaced;
                    // Surplus data after the rows is never inflated: it sends the decoder down
                    // the row-by-row path.
                    if (variant & 2) r.surplus = {1, 2, 3};
                    if (filter < 5) {
                        r.filterOf = [filter](std::size_t) { return filter; };
                    } else {
                        r.filterOf = [](std::size_t n) {
                            return static_cast<int>((n * 3 + 1) % 5);
                        };
                    }
                    ExpectPixels(Decode(BuildPng(r)), r.image,
                                 "type " + std::to_string(l.colorType) + " depth " +
                                     std::to_string(l.depth) + " " + std::to_string(w) + "x" +
                                     std::to_string(h) + " filter " + std::to_string(filter) +
                                     (interlaced ? " Adam7" : ""));
                }
            }
        }
    }
}

TEST(PngReader, GreyPalettesAndWidenedTwoBitValues) {
    PngRecipe r;
    // Width 4, height 1, depth 2, grey: the single byte packs the samples 0, 1, 2 and 3.
    r.image = {4, 1, 2, 0, {0b00011011}};  // grey 0, 1, 2, 3
    const TBitmap b = Decode(BuildPng(r));
    ASSERT_EQ(b.Format(), PixelFormat::Bpp4);
    // The widened values 0 and 5 share the first byte (0x05), and 10 and 15 the second (0xAF).
    EXPECT_EQ(b.Row(0)[0], 0x05);
    EXPECT_EQ(b.Row(0)[1], 0xAF);
    ASSERT_EQ(b.palette.size(), 16u);
    // Grey images get a ramp with entry i = 17i, so index 5 shows as 85 and index 15 as 255.
    for (int i = 0; i < 16; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 17);
        EXPECT_EQ(b.palette[static_cast<std::size_t>(i)], (PaletteEntry{v, v, v}));
    }
    // The four values show as the four grey levels of the file.
    EXPECT_EQ(ToRgba(b),
              (Bytes{0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}));

    // Two grey-with-alpha pixels, (10, 200) and (20, 100): only the greys 10 and 20 reach the
    // rows, with a full 256-entry grey palette.
    r.image = {2, 1, 8, 4, {10, 200, 20, 100}};  // grey + alpha
    const TBitmap ga = Decode(BuildPng(r));
    EXPECT_EQ(ga.Format(), PixelFormat::Bpp8);
    EXPECT_EQ(ga.Row(0)[0], 10);
    EXPECT_EQ(ga.Row(0)[1], 20);
    EXPECT_EQ(ga.palette.size(), 256u);
}

TEST(PngReader, SixteenBitSamplesReduceByTruncation) {
    PngRecipe r;
    // One RGBA pixel with big-endian samples: R 0xFFFF, G 0x8000, B 0x0101, A 0x7FFF.
    r.image = {1, 1, 16, 6, {0xFF, 0xFF, 0x80, 0x00, 0x01, 0x01, 0x7F, 0xFF}};
    const TBitmap b = Decode(BuildPng(r));
    ASSERT_EQ(b.Format(), PixelFormat::Bpp32);
    // B, G, R, A: 0x0101 -> 1, 0x8000 -> 127, 0xFFFF -> 255, 0x7FFF -> 127.
    EXPECT_EQ(Bytes(b.Row(0), b.Row(0) + 4), (Bytes{1, 127, 255, 127}));
}

// The gAMA payload is one four-byte value, written by PutU32; PNG stores it as gamma × 100000.
Bytes GamaData(std::uint32_t g) {
    Bytes d;
    test::PutU32(d, g);
    return d;
}

TEST(PngReader, GammaBrightensColoursAndPalettesButNotIndices) {
    PngRecipe r;
    // Two RGB pixels, (128, 0, 255) and (128, 128, 128). gAMA 100000 declares gamma 1.0, so 128
    // becomes about 255 × (128 / 255)^(1/2.2) ≈ 186, while 0 and 255 stay put. The row holds B, G,
    // R.
    r.image = {2, 1, 8, 2, {128, 0, 255, 128, 128, 128}};
    r.before = {Chunk("gAMA", GamaData(100000))};
    TBitmap b = Decode(BuildPng(r));
    EXPECT_EQ(Bytes(b.Row(0), b.Row(0) + 6), (Bytes{255, 0, 186, 186, 186, 186}));

    // gAMA 45455 with the display's 2.2 leaves the colours as they are.
    r.before = {Chunk("gAMA", GamaData(45455))};
    b = Decode(BuildPng(r));
    EXPECT_EQ(Bytes(b.Row(0), b.Row(0) + 6), (Bytes{255, 0, 128, 128, 128, 128}));

    // Grey: the index stays the sample, the palette entry carries the gamma.
    r.image = {1, 1, 8, 0, {128}};
    r.before = {Chunk("gAMA", GamaData(100000))};
    b = Decode(BuildPng(r));
    EXPECT_EQ(b.Row(0)[0], 128);
    EXPECT_EQ(b.palette[128], (PaletteEntry{186, 186, 186}));

    // Palette: corrected when gAMA comes first, as the format requires; a late gAMA finds the
    // palette already made.
    r.image = {1, 1, 8, 3, {0}};
    const Bytes plte = Chunk("PLTE", {128, 64, 0});
    r.before = {Chunk("gAMA", GamaData(100000)), plte};
    // 128 becomes 186 and 64 becomes about 255 × (64 / 255)^(1/2.2) ≈ 136, while 0 stays 0.
    EXPECT_EQ(Decode(BuildPng(r)).palette[0], (PaletteEntry{186, 136, 0}));
    r.before = {plte, Chunk("gAMA", GamaData(100000))};
    EXPECT_EQ(Decode(BuildPng(r)).palette[0], (PaletteEntry{128, 64, 0}));
}

TEST(PngReader, PaletteChunks) {
    PngRecipe r;
    // Two-bit palette indices widen to 0, 5, 10 and 15, so the four file entries land at those
    // slots of the 16-entry palette.
    r.image = {4, 1, 2, 3, {0b00011011}};
    r.before = {Chunk("PLTE", {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4})};
    TBitmap b = Decode(BuildPng(r));
    ASSERT_EQ(b.palette.size(), 16u);
    EXPECT_EQ(b.palette[0], (PaletteEntry{1, 1, 1}));
    EXPECT_EQ(b.palette[5], (PaletteEntry{2, 2, 2}));
    EXPECT_EQ(b.palette[10], (PaletteEntry{3, 3, 3}));
    EXPECT_EQ(b.palette[15], (PaletteEntry{4, 4, 4}));

    // More entries than two bits can address: no harm, the addressable four are spread.
    r.before = {Chunk("PLTE", PaletteChunkData(300))};
    // With 300 entries the decode still succeeds, and slot 15 holds file entry 3, (3, 252, 21).
    b = Decode(BuildPng(r));
    ASSERT_EQ(b.palette.size(), 16u);
    EXPECT_EQ(b.palette[15], (PaletteEntry{3, 252, 21}));

    // A palette whose length is not a multiple of 3 is refused, whatever the colour type.
    for (int colorType : {3, 2}) {
        r.image = test::NoiseImage(2, 2, 8, colorType, 5);
        r.before = {Chunk("PLTE", {1, 2, 3, 4})};
        TPNGGraphic png;
        EXPECT_EQ(DecodeError(png, BuildPng(r)), std::string(kPngInvalidPalette)) << colorType;
    }
    // A palette in an RGB file is read and ignored.
    r.before = {Chunk("PLTE", {1, 2, 3})};
    EXPECT_TRUE(Decode(BuildPng(r)).palette.empty());
}

// The CRC of every chunk the reader uses is checked; other chunks are skipped unchecked.
TEST(PngReader, CrcIsCheckedOnUsedChunksOnly) {
    // Chunks built with a third argument of true are the ones with a bad CRC here, as the expected
    // outcomes show. before goes ahead of the image data, after follows it.
    struct Case {
        const char* name;
        std::vector<Bytes> before, after;
        bool fails;
    };
    const Bytes g = GamaData(45455);
    const std::vector<Case> cases = {
        {"tEXt", {Chunk("tEXt", {'a', 0, 'b'}, true)}, {}, false},
        {"abCD", {Chunk("abCD", {1, 2}, true)}, {}, false},
        {"tEXt after IDAT", {}, {Chunk("tEXt", {'a', 0, 'b'}, true)}, false},
        {"gAMA", {Chunk("gAMA", g, true)}, {}, true},
        {"PLTE", {Chunk("PLTE", {1, 2, 3}, true)}, {}, true},
        {"bKGD", {Chunk("bKGD", {0, 0, 0, 0, 0, 0}, true)}, {}, true},
        {"tRNS", {Chunk("tRNS", {0, 0, 0, 0, 0, 0}, true)}, {}, true},
        {"IDAT after the image", {}, {Chunk("IDAT", {1, 2, 3}, true)}, true},
        {"IEND", {}, {}, true},
    };
    for (const Case& c : cases) {
        PngRecipe r = NoiseRecipe(3, 3, 8, 2, 9);
        r.before = c.before;
        r.after = c.after;
        Bytes file = BuildPng(r);
        // The file's last byte is the last CRC byte of IEND, so flipping it damages only that
        // chunk.
        if (std::string(c.name) == "IEND") file.back() ^= 1;
        TPNGGraphic png;
        const auto error = DecodeError(png, file);
        if (c.fails) {
            EXPECT_EQ(error, std::string(kPngCrcError)) << c.name;
        } else {
            EXPECT_EQ(error, std::nullopt) << c.name;
            ExpectPixels(png.Bitmap(), r.image, c.name);
        }
    }
    // The IHDR and the image data themselves.
    Bytes file = BuildPng(NoiseRecipe(3, 3, 8, 2, 9));
    // The 8-byte signature, 4-byte length, 4-byte type and 13 bytes of IHDR data put the IHDR CRC
    // at 29. IEND fills the last 12 bytes, so size − 13 is the last CRC byte of the one IDAT
    // before it.
    for (std::size_t at : {std::size_t{29}, file.size() - 13}) {  // IHDR CRC, IDAT CRC
        Bytes bad = file;
        bad[at] ^= 0x10;
        TPNGGraphic png;
        EXPECT_EQ(DecodeError(png, bad), std::string(kPngCrcError)) << at;
    }
}

TEST(PngReader, UnknownChunksAreSkippedUnlessCritical) {
    struct Case {
        const char* type;
        bool afterImage;
        bool fails;
    };
    // In PNG, a lowercase first letter marks a chunk ancillary. "Abcd" is therefore critical and
    // "aBCD" is not, whatever its other letters.
    for (const Case& c :
         {Case{"abCD", false, false}, Case{"abCD", true, false}, Case{"ABCD", false, true},
          Case{"ABCD", true, true}, Case{"Abcd", false, true}, Case{"aBCD", false, false}}) {
        PngRecipe r = NoiseRecipe(2, 2, 8, 0, 3);
        (c.afterImage ? r.after : r.before).push_back(Chunk(c.type, {9, 9, 9}));
        TPNGGraphic png;
        EXPECT_EQ(DecodeError(png, BuildPng(r)),
                  c.fails ? std::optional<std::string>(kPngCriticalChunk) : std::nullopt)
            << c.type << (c.afterImage ? " after" : " before");
    }
}

TEST(PngReader, HeaderChecks) {
    struct Case {
        const char* what;
        Bytes ihdr;
        const char* error;
    };
    // IhdrData takes width, height, depth and colour type, then the interlace and compression
    // methods, as these cases pass them.
    const std::vector<Case> cases = {
        {"height 0", test::IhdrData(1, 0, 8, 0), kPngInvalidFormat},
        {"compression 1", test::IhdrData(1, 1, 8, 0, 0, 1), kPngUnsupportedCompression},
        {"colour type 5", test::IhdrData(1, 1, 8, 5), kPngInvalidColorFormat},
        {"RGB 4-bit", test::IhdrData(1, 1, 4, 2), kPngInvalidColorFormat},
        {"palette 16-bit", test::IhdrData(1, 1, 16, 3), kPngInvalidColorFormat},
        {"grey+alpha 4-bit", test::IhdrData(1, 1, 4, 4), kPngInvalidColorFormat},
        {"interlace 2", test::IhdrData(1, 1, 8, 0, 2), kPngInvalidFormat},
        {"IHDR too short", Bytes(12, 1), kPngInvalidFormat},
        // Sizes refused before anything is allocated.
        {"4G x 4G", test::IhdrData(0xFFFFFFFFu, 0xFFFFFFFFu, 8, 6), kPngInvalidFormat},
        {"over 1 GiB", test::IhdrData(20000, 20000, 8, 6), kPngInvalidFormat},
        // A bitmap of 100 MB, but 16-bit grey + alpha rows of 400 MB each.
        {"huge raw rows", test::IhdrData(100000000, 1, 16, 4), kPngInvalidFormat},
    };
    for (const Case& c : cases) {
        // A minimal file of signature, IHDR, an IDAT holding a two-byte zlib payload, and IEND;
        // each case must give its header error text.
        const Bytes file =
            test::Append(test::Append(test::Append(test::Signature(), Chunk("IHDR", c.ihdr)),
                                      Chunk("IDAT", test::Zlib({0, 0}))),
                         Chunk("IEND", {}));
        TPNGGraphic png;
        EXPECT_EQ(DecodeError(png, file), std::string(c.error)) << c.what;
    }
    // IHDR must come first.
    Bytes file = BuildPng(NoiseRecipe(2, 2, 8, 0, 1));
    const Bytes text = Chunk("tEXt", {'a', 0});
    // Offset 8 is right after the signature, so the tEXt chunk pushes IHDR into second place.
    file.insert(file.begin() + 8, text.begin(), text.end());
    TPNGGraphic png;
    EXPECT_EQ(DecodeError(png, file), std::string(kPngInvalidFormat));
}

TEST(PngReader, ReadsFromTheStreamPosition) {
    const PngRecipe r = NoiseRecipe(5, 4, 8, 6, 11);
    const Bytes file = test::Append(Bytes{1, 2, 3}, BuildPng(r));
    ByteReader in(file);
    // Three junk bytes are skipped first, so the decode has to start from the reader's current
    // position rather than from byte 0.
    in.Skip(3);
    TPNGGraphic png;
    png.LoadFromStream(in);
    ExpectPixels(png.Bitmap(), r.image, "after 3 bytes");
    // Trailing bytes after IEND are not read.
    EXPECT_EQ(in.Position(), file.size());
}

// Compressed data split over many IDAT chunks, some empty, and zlib data that ends exactly
// where the rows end: all the same picture.
TEST(PngReader, ImageDataAcrossChunks) {
    for (std::size_t idatSize : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{0}}) {
        PngRecipe r = NoiseRecipe(17, 9, 16, 2, 4);
        // The odd chunk sizes, 1 and 7, are also interlaced, so both row orders are split across
        // chunks.
        r.interlaced = idatSize % 2 == 1;
        r.idatSize = idatSize;
        ExpectPixels(Decode(BuildPng(r)), r.image, "chunks of " + std::to_string(idatSize));
    }
    PngRecipe r = NoiseRecipe(6, 6, 8, 0, 2);
    // false selects the non-interlaced row order for the filtered data.
    const Bytes z = test::Zlib(test::FilteredData(r.image, false, r.filterOf));
    // The IDAT chunks in order are: empty, the first five stream bytes, empty again, then the rest
    // of the stream.
    const Bytes file = test::Append(
        test::Append(
            test::Append(test::Append(test::Append(test::Signature(),
                                                   Chunk("IHDR", test::IhdrData(6, 6, 8, 0))),
                                      Chunk("IDAT", {})),
                         Chunk("IDAT", Bytes(z.begin(), z.begin() + 5))),
            Chunk("IDAT", {})),
        test::Append(Chunk("IDAT", Bytes(z.begin() + 5, z.end())), Chunk("IEND", {})));
    ExpectPixels(Decode(file), r.image, "with empty IDAT chunks");
}

// moreIdat holds whole chunks, appended as they are between the first IDAT and IEND.
Bytes FileWithStream(const RawImage& img, const Bytes& z, const std::vector<Bytes>& moreIdat = {}) {
    Bytes out = test::Append(
        test::Signature(),
        Chunk("IHDR", test::IhdrData(img.width, img.height, img.depth, img.colorType)));
    out = test::Append(out, Chunk("IDAT", z));
    for (const Bytes& c : moreIdat)
        out = test::Append(out, c);
    return test::Append(out, Chunk("IEND", {}));
}

TEST(PngReader, CompressedStreamErrors) {
    const PngRecipe r = NoiseRecipe(8, 8, 8, 2, 21);
    const Bytes raw = test::FilteredData(r.image, false, r.filterOf);
    const Bytes z = test::Zlib(raw);
    struct Case {
        const char* what;
        Bytes file;
        std::optional<std::string> error;
    };
    Bytes badHeader = z;
    // Flipping a bit of FLG breaks the rule that CMF × 256 + FLG is a multiple of 31.
    badHeader[1] ^= 1;  // header check fails
    Bytes badAdler = z;
    // The last four stream bytes are the Adler-32 of the data, so this flips one checksum bit.
    badAdler.back() ^= 1;
    // A complete, valid stream that holds only half the rows.
    Bytes halfRows(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(raw.size() / 2));
    Bytes moreRows = raw;
    // A valid stream with every row twice, so the rows finish long before the stream does.
    moreRows.insert(moreRows.end(), raw.begin(), raw.end());
    const std::vector<Case> cases = {
        {"bad zlib header", FileWithStream(r.image, badHeader), kPngCompressionError},
        {"bad checksum", FileWithStream(r.image, badAdler), kPngCompressionError},
        {"stream ends before the rows", FileWithStream(r.image, test::Zlib(halfRows)),
         kPngExtraData},
        {"bytes after the stream", FileWithStream(r.image, test::Append(z, {1, 2, 3})),
         kPngExtraData},
        // Data the rows do not need is never inflated.
        {"stream longer than the rows", FileWithStream(r.image, test::Zlib(moreRows)),
         std::nullopt},
        {"junk in a later IDAT", FileWithStream(r.image, z, {Chunk("IDAT", {7, 7})}), std::nullopt},
    };
    for (const Case& c : cases) {
        TPNGGraphic png;
        EXPECT_EQ(DecodeError(png, c.file), c.error) << c.what;
        if (!c.error) ExpectPixels(png.Bitmap(), r.image, c.what);
    }
}

// Where the stream ends decides between an error and a picture: bytes after the end count
// only in the chunk where the last row was finished.
TEST(PngReader, BytesAfterTheStreamEndByChunk) {
    const PngRecipe r = NoiseRecipe(40, 30, 8, 2, 23);
    const Bytes z = test::Zlib(test::FilteredData(r.image, false, r.filterOf));
    // part(from, to) is the slice [from, to) of the compressed stream.
    const auto part = [&](std::size_t from, std::size_t to) {
        return Bytes(z.begin() + static_cast<std::ptrdiff_t>(from),
                     z.begin() + static_cast<std::ptrdiff_t>(to));
    };
    struct Case {
        const char* what;
        Bytes first;
        std::vector<Bytes> more;
        std::optional<std::string> error;
    };
    // n is the stream length; n − 2 splits inside the four-byte checksum.
    const std::size_t n = z.size();
    const std::vector<Case> cases = {
        // The checksum's last bytes and junk in a chunk of their own: the rows were done before.
        {"junk beside the split checksum",
         part(0, n - 2),
         {Chunk("IDAT", test::Append(part(n - 2, n), {5, 5}))},
         std::nullopt},
        {"junk after the whole stream", test::Append(z, {5}), {}, kPngExtraData},
        {"stream split, junk after its end",
         part(0, n / 2),
         {Chunk("IDAT", test::Append(part(n / 2, n), {5}))},
         kPngExtraData},
        {"stream split, nothing after",
         part(0, n / 2),
         {Chunk("IDAT", part(n / 2, n))},
         std::nullopt},
    };
    for (const Case& c : cases) {
        TPNGGraphic png;
        EXPECT_EQ(DecodeError(png, FileWithStream(r.image, c.first, c.more)), c.error) << c.what;
        if (!c.error) ExpectPixels(png.Bitmap(), r.image, c.what);
    }
}

// zlib does not hold a stream to a smaller window its header declares; neither do we.
TEST(PngReader, DeclaredWindowSizeIsNotEnforced) {
    PngRecipe r;
    r.image = {2000, 2, 8, 0, {}};
    const Bytes row = test::Noise(2000, 3);
    // With filter 0 each raw row is 1 filter byte plus 2000 pixels, so the second row's copy
    // reaches back 2001 bytes, beyond a 1K window.
    r.image.rows = test::Append(row, row);  // the second row repeats the first, 2001 bytes back
    r.filterOf = [](std::size_t) { return 0; };
    Bytes z = test::Zlib(test::FilteredData(r.image, false, r.filterOf));
    // CINFO 7 is the 32K window.
    ASSERT_EQ(z[0] >> 4, 7);
    TPNGGraphic png;
    EXPECT_EQ(DecodeError(png, FileWithStream(r.image, z)), std::nullopt);
    // Declare a 1K window (CINFO 2) and keep the header check valid.
    z[0] = 0x28;
    // The mask keeps the FLEVEL and FDICT bits and clears the five FCHECK bits.
    z[1] = static_cast<std::uint8_t>(z[1] & 0xE0);
    // Adds the FCHECK that makes the header a multiple of 31. If the kept bits were 0x80: 0x2880 =
    // 10368, 10368 % 31 = 14, so 17 is added and FLG becomes 0x91.
    z[1] = static_cast<std::uint8_t>(z[1] + (31 - (z[0] * 256 + z[1]) % 31) % 31);
    EXPECT_EQ(DecodeError(png, FileWithStream(r.image, z)), std::nullopt);
    ExpectPixels(png.Bitmap(), r.image, "1K window declared");
    // A window over 32K is a bad header.
    z[0] = 0x88;
    z[1] = static_cast<std::uint8_t>(z[1] & 0xE0);
    z[1] = static_cast<std::uint8_t>(z[1] + (31 - (z[0] * 256 + z[1]) % 31) % 31);
    EXPECT_EQ(DecodeError(png, FileWithStream(r.image, z)), std::string(kPngCompressionError));
}

// Every cut of the compressed stream, chunk structure intact: the rows that arrived are
// complete, the row being read keeps its whole pixels, the rest stays zero, never an error.
TEST(PngReader, CompressedDataEndingEarlyLeavesTheRowsReached) {
    for (const Layout& l : {Layout{2, 8}, Layout{0, 2}, Layout{6, 16}, Layout{3, 1}}) {
        PngRecipe r = NoiseRecipe(11, 6, l.depth, l.colorType, 31);
        const Bytes raw = test::FilteredData(r.image, false, r.filterOf);
        // Level 9, the strongest compression.
        const Bytes z = test::Zlib(raw, 9);
        const std::size_t rowBytes = r.image.RowBytes(r.image.width);
        const std::size_t pixelBits = static_cast<std::size_t>(r.image.PixelBits());
        // Each cut from 0 bytes up to one byte short of the whole stream.
        for (std::size_t cut = 0; cut < z.size(); ++cut) {
            const Bytes part(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(cut));
            // How much zlib itself gets out of the cut stream.
            Bytes out(raw.size());
            z_stream s{};
            inflateInit(&s);
            s.next_in = const_cast<Bytef*>(part.data());
            s.avail_in = static_cast<uInt>(part.size());
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            // With Z_SYNC_FLUSH, zlib writes all it can from the cut input; got is the count of
            // bytes produced.
            inflate(&s, Z_SYNC_FLUSH);
            const std::size_t got = out.size() - s.avail_out;
            inflateEnd(&s);

            Bytes file = test::Append(test::Signature(),
                                      Chunk("IHDR", test::IhdrData(11, 6, l.depth, l.colorType)));
            for (const Bytes& c : r.before)
                file = test::Append(file, c);
            file = test::Append(test::Append(file, Chunk("IDAT", part)), Chunk("IEND", {}));
            // Decode fails the test on any error, so every cut must still give a picture.
            const TBitmap b = Decode(file);
            ASSERT_FALSE(b.Empty());
            for (std::uint32_t y = 0; y < 6; ++y) {
                // Each raw row is one filter byte plus rowBytes. For 2-bit grey 11 wide, a row is
                // 1 + 3 bytes. With got = 6, row 0 has all 3 bytes (12 pixel slots, so all 11
                // pixels), row 1 starting at 4 has 1 byte (4 pixels), and row 2 has none.
                const std::size_t start = y * (rowBytes + 1);
                const std::size_t have = got > start + 1 ? std::min(got - start - 1, rowBytes) : 0;
                const std::size_t pixels = have * 8 / pixelBits;
                for (std::uint32_t x = 0; x < 11; ++x) {
                    const std::uint32_t want =
                        x < pixels ? ExpectedPixel(r.image, r.image.Pixel(x, y)) : 0;
                    ASSERT_EQ(PixelOf(b, x, y), want) << "cut " << cut << " at " << x << "," << y;
                }
            }
        }
    }
}

// Every prefix of a file ends in a clean error or a picture of the header's size.
TEST(PngReader, EveryPrefixOfAFileFailsCleanly) {
    for (bool interlaced : {false, true}) {
        // A 7×5 four-bit palette image with a gAMA before the image data and a tEXt after it, so
        // cuts land inside every kind of chunk.
        PngRecipe r = NoiseRecipe(7, 5, 4, 3, 8);
        r.interlaced = interlaced;
        r.before.push_back(Chunk("gAMA", GamaData(45455)));
        r.after.push_back(Chunk("tEXt", {'k', 0, 'v'}));
        const Bytes file = BuildPng(r);
        // n stops one byte short of the whole file, so no prefix is complete.
        for (std::size_t n = 0; n < file.size(); ++n) {
            TPNGGraphic png;
            const auto error = DecodeError(
                png, Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
            // Without IEND the chunk loop runs out of data: always an error here.
            EXPECT_TRUE(error.has_value()) << n;
        }
        ExpectPixels(Decode(file), r.image, "whole file");
    }
}

// An unknown filter type leaves its row as read; the rows below build on it.
TEST(PngReader, UnknownFilterTypeLeavesTheRowAsRead) {
    PngRecipe r;
    // A 3×3 8-bit grey image; its zero rows only size the header, since the stream below is
    // supplied by hand.
    r.image = {3, 3, 8, 0, Bytes(9)};
    const Bytes raw = {0, 10, 20, 30, 7, 5, 6, 7, 2, 1, 1, 1};  // row 1: type 7; row 2: Up
    const TBitmap b = Decode(FileWithStream(r.image, test::Zlib(raw)));
    EXPECT_EQ(Bytes(b.Row(0), b.Row(0) + 3), (Bytes{10, 20, 30}));
    EXPECT_EQ(Bytes(b.Row(1), b.Row(1) + 3), (Bytes{5, 6, 7}));
    // Up adds the row above: 5 + 1, 6 + 1 and 7 + 1, built on the unfiltered row 1.
    EXPECT_EQ(Bytes(b.Row(2), b.Row(2) + 3), (Bytes{6, 7, 8}));
}

}  // namespace
}  // namespace quvel::codecs
