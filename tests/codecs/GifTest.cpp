/*
 * Tests TGIFImage by feeding it byte streams built with GifBuilder and files from the test data
 * directory, then checking frames, reports, rendered bitmaps and the composed still. Load keeps
 * the image on the heap with a warning handler that records every report, and is used for inputs
 * expected to read. FailureText captures the message of a GIFException, for inputs expected to
 * fail. Every test reads through LoadFromBytes first. RenderFrame, FrameMask and Bitmap then build
 * bitmaps from the decoded frames, and several tests check by address that repeated calls return
 * the same cached object. The groups cover file structure, extensions, LZW decoding, per-frame
 * rendering, the composed still, memory limits, public conformance files and stored regression
 * inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GifBuilder.h"
#include "codecs/GifImage.h"

namespace quvel::codecs {
namespace {

using test::GifBuilder;
using test::MakePalette;
using Bytes = std::vector<std::uint8_t>;

// Holds an image together with every report its warning handler received. Load keeps it on the
// heap so the pointer the handler captures stays valid for the object's whole life; moving a
// by-value struct would leave that pointer aimed at the old address.
struct Loaded {
    TGIFImage image;
    std::vector<std::string> warnings;
};

// Installs the handler before reading, so every report from LoadFromBytes is recorded. The
// severity is dropped, so the list holds every report in arrival order. A GIFException from the
// read is not caught here and leaves Load, so tests pass it only inputs that are expected to read,
// possibly with warnings.
std::unique_ptr<Loaded> Load(const Bytes& data) {
    auto loaded = std::make_unique<Loaded>();
    Loaded* raw = loaded.get();
    loaded->image.SetWarningHandler([raw](const TGIFImage&, GIFSeverity, std::string_view text) {
        raw->warnings.emplace_back(text);
    });
    loaded->image.LoadFromBytes(data);
    return loaded;
}

// Returns the message of the GIFException a read throws, or "(read without error)" when none is
// thrown, so one EXPECT_EQ can compare either outcome. The limit is set before LoadFromBytes
// because the size check happens while frames are read. Exceptions of any other type are not
// caught and escape the test.
std::string FailureText(const Bytes& data, std::size_t memoryLimit = kMaxBitmapBytes) {
    TGIFImage image;
    image.SetMemoryLimit(memoryLimit);
    try {
        image.LoadFromBytes(data);
    } catch (const GIFException& e) {
        return e.what();
    }
    return "(read without error)";
}

// Fills count bytes with i % modulo, so Ramp(15, 4) gives 0 1 2 3 0 1 2 3 0 1 2 3 0 1 2. modulo
// must be above zero, and the cast wraps values at 256.
Bytes Ramp(std::size_t count, int modulo) {
    Bytes p(count);
    for (std::size_t i = 0; i < count; ++i)
        p[i] = static_cast<std::uint8_t>(i % modulo);
    return p;
}

// Copies the frame's pixel span into a vector so EXPECT_EQ can compare and print it. A frame
// without pixels gives an empty vector.
Bytes FramePixels(const TGIFSubImage& frame) {
    const auto span = frame.Pixels();
    return {span.begin(), span.end()};
}

// A plain 4 x 2 still: the frame holds 0 1 2 3 / 3 2 1 0 on a 4-entry global table.
const Bytes kStillPixels{0, 1, 2, 3, 3, 2, 1, 0};
// Left without a trailer so callers can append further blocks or leave the file unterminated.
// Minimum code size 2 fits the four colour entries the pixels index.
GifBuilder Still() {
    return GifBuilder().Screen(4, 2, MakePalette(4)).Image(0, 0, 4, 2).Pixels(2, kStillPixels);
}

// Reads the byte at column x of row y, which is a colour index only for Bpp8 bitmaps. Going
// through Row allows the row stride to differ from the width.
std::uint8_t Index8(const TBitmap& b, std::uint32_t x, std::uint32_t y) {
    return b.Row(y)[x];
}

// ------------------------------------------------------------------------------ file structure

TEST(GifRead, ReadsAPlainStill) {
    // The trailer ends the file properly, so not a single report is expected.
    const auto gif = Load(Still().Trailer().Bytes());
    const TGIFImage& image = gif->image;
    EXPECT_TRUE(gif->warnings.empty());
    EXPECT_EQ(image.Width(), 4u);
    EXPECT_EQ(image.Height(), 2u);
    ASSERT_EQ(image.FrameCount(), 1u);
    EXPECT_EQ(FramePixels(image.Frame(0)), kStillPixels);
    EXPECT_EQ(image.GlobalColorMap(), MakePalette(4));

    // Bitmap is the composed still of the whole screen. For one screen-sized frame on the global
    // table it stays indexed, Bpp8, with that table as its palette.
    const TBitmap& still = image.Bitmap();
    EXPECT_EQ(still.Format(), PixelFormat::Bpp8);
    EXPECT_EQ(still.Width(), 4u);
    EXPECT_EQ(still.Height(), 2u);
    EXPECT_EQ(still.palette, MakePalette(4));
    // Walks the 8 pixels in row-major order. For example, i = 5 gives x = 1, y = 1, which must
    // hold kStillPixels[5] = 2.
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Index8(still, i % 4, i / 4), kStillPixels[i]);
}

TEST(GifRead, TolerableVariantsReadLikeTheStill) {
    const Bytes plain = Still().Trailer().Bytes();
    auto lowerCase = plain;
    // Overwrites the six signature bytes, so the reader must accept the signature in either letter
    // case.
    std::copy_n("gif89a", 6, lowerCase.begin());
    auto gif87 = plain;
    // Byte 4 is the '9' of "GIF89a", so this copy starts with "GIF87a".
    gif87[4] = '7';
    // Four bytes before the signature are tolerated, while the fatal case "GIF only after 5 bytes"
    // shows that five are not.
    auto prefixed = Bytes{0x00, 0x00, 0x01, 0x2F};
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    const Bytes noTrailer = Still().Bytes();
    // Three zero bytes stand where the next block would start and must be passed over without a
    // report.
    const Bytes zerosBeforeTrailer = Still().Raw({0, 0, 0}).Trailer().Bytes();
    // Nothing after the trailer is read, so even a byte that would start an image adds no frame.
    const Bytes junkAfterTrailer = Still().Trailer().Raw({0x99, 0x2C}).Bytes();
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {{"lower-case signature", lowerCase},
                 {"GIF87a", gif87},
                 {"4-byte prefix", prefixed},
                 {"missing trailer", noTrailer},
                 {"zeros before the trailer", zerosBeforeTrailer},
                 {"bytes after the trailer", junkAfterTrailer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gif = Load(c.data);
        // Every variant must read without a single report, not merely without an exception.
        EXPECT_TRUE(gif->warnings.empty());
        ASSERT_EQ(gif->image.FrameCount(), 1u);
        EXPECT_EQ(FramePixels(gif->image.Frame(0)), kStillPixels);
    }
}

TEST(GifRead, FatalErrorsCarryTheirTextAndLeaveTheImageEmpty) {
    const Palette gray = MakePalette(4);
    const auto screen = [&] { return GifBuilder().Screen(4, 2, gray); };
    // The header is signature, screen descriptor and the 4-entry global table. The cut cases take
    // prefixes of it, ending inside the descriptor at 10 bytes and inside the table one byte
    // before its end.
    const Bytes header = screen().Bytes();
    // An 8-entry local table needs 24 bytes after the descriptor. Dropping the last 2 leaves the
    // table incomplete while the descriptor itself is whole.
    Bytes localTableCut = screen().Image(0, 0, 4, 2, MakePalette(8)).Bytes();
    localTableCut.resize(localTableCut.size() - 2);
    // In "undefined code after a later clear", 1 and 2 create entry 6, then the second clear 4
    // resets the table. The 7 that follows comes right after a clear, with no previous string to
    // repeat. A code past the next free one is accepted in GifLzw.HandWrittenCodeStreams, where a
    // previous code exists. The allocation case fails at the descriptor, before any pixel data,
    // for a frame of 65535 x 65535 = 4294836225 pixels.
    const struct {
        const char* name;
        Bytes data;
        const char* text;
    } cases[] = {
        {"not a GIF", {0x89, 'P', 'N', 'G', 13, 10, 0x1A, 10, 0, 0, 0, 0}, "Invalid GIF signature"},
        {"GIF only after 5 bytes", GifBuilder().Raw({1, 2, 3, 4, 5}).Raw(header).Bytes(),
         "Invalid GIF signature"},
        {"signature cut", {'G', 'I', 'F'}, "Premature end of data"},
        {"screen descriptor cut", {header.begin(), header.begin() + 10}, "Premature end of data"},
        {"global table cut", {header.begin(), header.end() - 1}, "Premature end of data"},
        {"image descriptor cut", screen().Raw({0x2C, 0, 0, 0, 0, 4}).Bytes(),
         "Premature end of data"},
        {"local table cut", localTableCut, "Premature end of data"},
        {"extension label missing", screen().Raw({0x21}).Bytes(), "Premature end of data"},
        {"unknown extension label", screen().Raw({0x21, 0x2A, 0}).Bytes(),
         "Unknown extension type"},
        {"comment sub-block cut", screen().Raw({0x21, 0xFE, 5, 'a', 'b'}).Bytes(),
         "Premature end of data"},
        {"plain text fixed part cut", screen().Raw({0x21, 0x01, 12, 0, 0, 0}).Bytes(),
         "Premature end of data"},
        {"application block size 9",
         screen().Raw({0x21, 0xFF, 9}).Text("NETSCAPE2").Raw({0}).Bytes(),
         "Unsupported Application Extension block size"},
        {"application block size 12",
         screen().Raw({0x21, 0xFF, 12}).Text("NETSCAPE2.0x").Raw({0}).Bytes(),
         "Unsupported Application Extension block size"},
        {"application header cut", screen().Raw({0x21, 0xFF, 11}).Text("NETSC").Bytes(),
         "Premature end of data"},
        {"application sub-block cut",
         screen().Raw({0x21, 0xFF, 11}).Text("XMP DataXMP").Raw({9, 1}).Bytes(),
         "Premature end of data"},
        {"loop sub-block too short",
         screen().Raw({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Raw({2, 1, 0, 0}).Bytes(),
         "Invalid GIF data"},
        {"buffer sub-block too short",
         screen().Raw({0x21, 0xFF, 11}).Text("ANIMEXTS1.0").Raw({4, 2, 0, 0, 0, 0}).Bytes(),
         "Invalid GIF data"},
        {"minimum code size 12", screen().Image(0, 0, 4, 2).Raw({12, 2, 0, 0, 0}).Trailer().Bytes(),
         "Invalid LZW minimum code size"},
        {"minimum code size 255", screen().Image(0, 0, 4, 2).Raw({255, 1, 0, 0}).Trailer().Bytes(),
         "Invalid LZW minimum code size"},
        // Code 6 right after the clear code would be the string of code 6 plus its own first
        // byte: an entry that is its own prefix.
        {"self-referencing code", screen().Image(0, 0, 4, 2).Codes(2, {4, 6, 5}).Trailer().Bytes(),
         "Circular decoder table entry"},
        {"undefined code after a later clear",
         screen().Image(0, 0, 4, 2).Codes(2, {4, 1, 2, 4, 7, 5}).Trailer().Bytes(),
         "Circular decoder table entry"},
        {"frame beyond the allocation cap",
         GifBuilder().Screen(65535, 65535, gray).Image(0, 0, 65535, 65535).Bytes(),
         "Image is too large."},
    };
    // Each case uses a fresh image with its own report list, so the last report seen belongs to
    // this case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGIFImage image;
        std::vector<std::pair<GIFSeverity, std::string>> reports;
        image.SetWarningHandler([&](const TGIFImage&, GIFSeverity s, std::string_view text) {
            reports.emplace_back(s, std::string(text));
        });
        // Content from an earlier file must not survive a failed read.
        image.LoadFromBytes(Still().Trailer().Bytes());
        // The image already holds the plain still loaded just above. The checks after the catch
        // therefore show that a failed read empties frames, size and global table instead of
        // keeping the earlier file.
        try {
            image.LoadFromBytes(c.data);
            ADD_FAILURE() << "read without error";
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(image.FrameCount(), 0u);
        EXPECT_EQ(image.Width(), 0u);
        EXPECT_TRUE(image.GlobalColorMap().empty());
        // The handler must receive the failure itself as the last report before the exception
        // leaves LoadFromBytes. That report has Error severity and the same text the exception
        // carries.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().first, GIFSeverity::Error);
        EXPECT_EQ(reports.back().second, c.text);
    }
}

TEST(GifRead, WarningsKeepWhatWasRead) {
    const Palette gray = MakePalette(4);
    const auto screen = [&] { return GifBuilder().Screen(4, 2, gray); };
    // Each case lists the exact reports in order and the number of frames kept: a warning shortens
    // the read but keeps the frames read so far. A frame of width 0 and height 9 on a 2-row screen
    // warns and is still kept. In the last case, 8 is the clear code of minimum code size 3.
    const struct {
        const char* name;
        Bytes data;
        std::vector<std::string> warnings;
        std::size_t frames;
    } cases[] = {
        // The image after the stray block is not read.
        {"unknown block after the image",
         Still().Raw({0x99}).Image(0, 0, 4, 2).Pixels(2, kStillPixels).Trailer().Bytes(),
         {"Unknown GIF block type", "Invalid Image trailer"},
         1},
        // A zero after an extension ends it; the frame keeps the extension only.
        {"zero after an extension",
         screen().Control(5).Raw({0}).Image(0, 0, 4, 2).Pixels(2, kStillPixels).Trailer().Bytes(),
         {"Invalid extension introducer"},
         2},
        {"graphic control cut by the end of the file",
         screen().Raw({0x21, 0xF9, 4, 1, 0}).Bytes(),
         {"Premature end of data"},
         1},
        {"zero-width frame",
         screen().Image(0, 0, 0, 9).Pixels(2, kStillPixels).Trailer().Bytes(),
         {"Image exceeds Logical Screen size"},
         1},
        {"sub-block longer than the file",
         screen().Image(0, 0, 4, 2).Raw({2, 200}).Raw(test::PackCodes(2, {4, 1, 1, 1})).Bytes(),
         // The padding bits of the last byte read as one more code.
         {"Premature end of data", "Decoder bit buffer under-run"},
         1},
        {"data ending on a code boundary without a terminator",
         screen().Image(0, 0, 4, 2).Raw({3, 1, 0x18}).Bytes(),  // codes 8, 1 of 4 bits each
         {"Decoder bit buffer under-run"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Load lets a GIFException escape, so each of these inputs must end in warnings only.
        const auto gif = Load(c.data);
        EXPECT_EQ(gif->warnings, c.warnings);
        EXPECT_EQ(gif->image.FrameCount(), c.frames);
    }
}

TEST(GifRead, StrayByteAfterAnExtensionIsTakenAsTheImageSeparator) {
    // The descriptor's first byte is not checked: 0x99 stands where "," should.
    Bytes data = GifBuilder().Screen(4, 2, MakePalette(4)).Control(7).Raw({0x99}).Bytes();
    // The builder writes its own separator byte first. Starting the copy one byte in leaves 0x99
    // as the byte in that place.
    const Bytes image = GifBuilder().Image(0, 0, 4, 2).Pixels(2, kStillPixels).Trailer().Bytes();
    data.insert(data.end(), image.begin() + 1, image.end());
    const auto gif = Load(data);
    // The only report concerns the byte after the extension. The image still decodes, and the
    // graphic control before it, with delay 7, is attached to its frame.
    EXPECT_EQ(gif->warnings, std::vector<std::string>{"Invalid extension introducer"});
    ASSERT_EQ(gif->image.FrameCount(), 1u);
    EXPECT_EQ(FramePixels(gif->image.Frame(0)), kStillPixels);
    ASSERT_NE(gif->image.Frame(0).GraphicControl(), nullptr);
    EXPECT_EQ(gif->image.Frame(0).GraphicControl()->delay, 7);
}

TEST(GifRead, ExtensionsAfterTheLastImageMakeAFrameWithoutPixels) {
    // The comment after the image starts a new frame, which has extensions but neither descriptor
    // nor pixels. RenderFrame gives nullptr for such a frame instead of throwing.
    const auto gif = Load(Still().Comment({"made here"}).Trailer().Bytes());
    const TGIFImage& image = gif->image;
    ASSERT_EQ(image.FrameCount(), 2u);
    EXPECT_TRUE(image.Frame(0).HasPixels());
    const TGIFSubImage& tail = image.Frame(1);
    EXPECT_FALSE(tail.HasPixels());
    EXPECT_FALSE(tail.HasDescriptor());
    EXPECT_TRUE(tail.Pixels().empty());
    EXPECT_EQ(image.RenderFrame(1), nullptr);
    ASSERT_EQ(tail.Extensions().size(), 1u);
    const auto* comment = tail.FindExtension<TGIFCommentExtension>();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->lines, std::vector<std::string>{"made here"});
}

TEST(GifRead, HeaderAndTrailerOnlyHasNoFrames) {
    // With no frame, no pixel buffer is needed even for a 65535 x 65535 screen. The screen size is
    // still reported and the still is empty.
    const auto gif = Load(GifBuilder().Screen(65535, 65535).Trailer().Bytes());
    EXPECT_EQ(gif->image.FrameCount(), 0u);
    EXPECT_EQ(gif->image.Width(), 65535u);
    EXPECT_TRUE(gif->image.Bitmap().Empty());
}

TEST(GifRead, ZeroSizedFrameTakesTheLogicalScreenSize) {
    // Any zero dimension makes the frame take both dimensions of the screen, 4 x 2 here, so the 8
    // pixels of data fill it. The offset (1, 1) is kept as given.
    for (const auto& [w, h] : {std::pair{0, 2}, std::pair{3, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        const auto gif = Load(GifBuilder()
                                  .Screen(4, 2, MakePalette(4))
                                  .Image(1, 1, w, h)
                                  .Pixels(2, kStillPixels)
                                  .Trailer()
                                  .Bytes());
        const TGIFSubImage& frame = gif->image.Frame(0);
        EXPECT_EQ(frame.Width(), 4);
        EXPECT_EQ(frame.Height(), 2);
        EXPECT_EQ(frame.Left(), 1);
        EXPECT_EQ(FramePixels(frame), kStillPixels);
    }
    // On a screen of size 0 the frame stays without pixels; its data is still passed over.
    const auto empty = Load(GifBuilder()
                                .Screen(0, 0, MakePalette(4))
                                .Image(0, 0, 0, 0)
                                .Pixels(2, {})
                                .Image(0, 0, 4, 2)
                                .Pixels(2, kStillPixels)
                                .Trailer()
                                .Bytes());
    // The first frame keeps its descriptor but gets no pixels. Its data are skipped, so the second
    // frame's data start at the right byte and decode.
    ASSERT_EQ(empty->image.FrameCount(), 2u);
    EXPECT_FALSE(empty->image.Frame(0).HasPixels());
    EXPECT_TRUE(empty->image.Frame(0).HasDescriptor());
    EXPECT_EQ(FramePixels(empty->image.Frame(1)), kStillPixels);
    // Also when its data end before the first code.
    const auto cut = Load(GifBuilder().Screen(0, 0).Image(0, 0, 0, 0).Raw({2}).Bytes());
    // Only the minimum code size byte follows the descriptor. The frame is still kept, without
    // pixels, and no exception leaves Load.
    ASSERT_EQ(cut->image.FrameCount(), 1u);
    EXPECT_FALSE(cut->image.Frame(0).HasPixels());
}

TEST(GifRead, InterlacedRowsArriveInPassOrder) {
    const struct {
        int height;
        std::vector<int> arrival;  // row of the k-th row in the data
    } cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
    };
    // Rows arrive in four passes: every 8th row from 0, every 8th from 4, every 4th from 2, then
    // every 2nd from 1. For height 10 that gives 0 8, then 4, then 2 6, then 1 3 5 7 9, the list
    // above. Passes that start beyond the last row add nothing, as heights 1 to 3 show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Bytes data;  // arrival row k is filled with k
        for (int k = 0; k < c.height; ++k)
            data.insert(data.end(), 3, static_cast<std::uint8_t>(k));
        // Minimum code size 5 lets the data hold values up to 16, which height 17 needs, all
        // within the 32-entry table. The file has no trailer, which adds no failure here.
        const auto gif = Load(GifBuilder()
                                  .Screen(3, c.height, MakePalette(32))
                                  .Image(0, 0, 3, c.height, {}, true)
                                  .Lzw(5, data)
                                  .Bytes());
        const Bytes pixels = FramePixels(gif->image.Frame(0));
        for (int k = 0; k < c.height; ++k) {
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixels[c.arrival[k] * 3 + x], k) << "k " << k;
        }
    }
}

TEST(GifRead, PixelsTheDataNeverReachesKeepTheFill) {
    // A 4 x 4 frame whose data stop after 6 pixels (1..6): two clear codes and six literals of 5
    // bits fill exactly 5 bytes, so no padding bits read as a code. Interlaced rows arrive as 0,
    // 2, 1, 3.
    const Bytes six{1, 2, 3, 4, 5, 6};
    const struct {
        const char* name;
        bool interlaced;
        int transparent;
        bool terminated;
        Bytes expected;
    } cases[] = {
        {"opaque", false, -1, true, {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"transparent 9", false, 9, true, {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"transparent, file cut",
         false,
         9,
         false,
         {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"interlaced opaque", true, -1, true, {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 0, 0, 0, 0, 0, 0}},
        {"interlaced transparent", true, 7, true, {1, 2, 3, 4, 7, 7, 7, 7, 5, 6, 7, 7, 7, 7, 7, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With minimum code size 4, the clear code is 1 << 4 = 16. Two of them precede the six
        // literals.
        std::vector<int> codes{16, 16};
        codes.insert(codes.end(), six.begin(), six.end());
        const auto gif = Load(GifBuilder()
                                  .Screen(4, 4, MakePalette(16))
                                  .Control(0, 0, c.transparent)
                                  .Image(0, 0, 4, 4, {}, c.interlaced)
                                  .Codes(4, codes, c.terminated)
                                  .Bytes());
        // Unreached pixels hold the transparent index when the frame has one, and 0 otherwise. In
        // the interlaced cases the data fill row 0 and the first two pixels of row 2, since row 2
        // arrives second.
        const TGIFSubImage& frame = gif->image.Frame(0);
        EXPECT_EQ(frame.Transparent(), c.transparent >= 0);
        EXPECT_EQ(frame.TransparentIndex(), c.transparent);
        EXPECT_EQ(FramePixels(frame), c.expected);
        // The rendered copy sees the same fill.
        const TBitmap* bitmap = gif->image.RenderFrame(0);
        ASSERT_NE(bitmap, nullptr);
        // Pixel (3, 3) is never reached in any case, so it shows the fill.
        EXPECT_EQ(Index8(*bitmap, 3, 3), c.expected[15]);
    }
}

TEST(GifRead, FrameWithoutAnyPixelDataKeepsItsFill) {
    // No pixel data exist, so the transparent index 3 from the graphic control fills all four
    // pixels. The frame is still counted.
    const auto gif = Load(GifBuilder()
                              .Screen(2, 2, MakePalette(4))
                              .Control(0, 0, 3)
                              .Image(0, 0, 2, 2)
                              .Bytes());  // the file ends before the minimum code size
    ASSERT_EQ(gif->image.FrameCount(), 1u);
    EXPECT_EQ(FramePixels(gif->image.Frame(0)), (Bytes{3, 3, 3, 3}));
}

TEST(GifRead, NoColourTableAnywhereReadsButDoesNotRender) {
    // Pixels decode without any colour table; only rendering needs one.
    const auto gif =
        Load(GifBuilder().Screen(4, 2).Image(0, 0, 4, 2).Pixels(2, kStillPixels).Bytes());
    ASSERT_EQ(gif->image.FrameCount(), 1u);
    EXPECT_EQ(FramePixels(gif->image.Frame(0)), kStillPixels);
    EXPECT_EQ(gif->image.FramePalette(0), nullptr);
    // Unary plus turns each capture-less lambda into a plain function pointer, so the braced list
    // has one element type for the range loop. RenderFrame at default depth, Bitmap and
    // RenderFrame at depth 8 must each throw the same message.
    for (const auto& render :
         {+[](const TGIFImage& i) { i.RenderFrame(0); }, +[](const TGIFImage& i) { i.Bitmap(); },
          +[](const TGIFImage& i) { i.RenderFrame(0, 8); }}) {
        try {
            render(gif->image);
            ADD_FAILURE() << "rendered without a colour table";
        } catch (const GIFException& e) {
            EXPECT_STREQ(e.what(), "No global or local color table defined");
        }
    }
}

TEST(GifRead, PaletteSearchTakesLocalThenGlobalThenFirstFramesTable) {
    const Palette global = MakePalette(4, 100);
    const Palette firstLocal = MakePalette(4, 50);
    const Palette ownLocal = MakePalette(8, 10);
    const auto gif = Load(GifBuilder()
                              .Screen(2, 1, global)
                              .Image(0, 0, 2, 1, ownLocal)
                              .Pixels(3, {1, 2})
                              .Image(0, 0, 2, 1)
                              .Pixels(2, {1, 2})
                              .Bytes());
    // Frame 0 uses its own 8-entry local table. Frame 1 has none and takes the global one, as does
    // its rendered copy.
    EXPECT_EQ(*gif->image.FramePalette(0), ownLocal);
    EXPECT_EQ(*gif->image.FramePalette(1), global);
    EXPECT_EQ(gif->image.RenderFrame(1)->palette, global);

    const auto noGlobal = Load(GifBuilder()
                                   .Screen(2, 1)
                                   .Image(0, 0, 2, 1, firstLocal)
                                   .Pixels(2, {1, 2})
                                   .Image(0, 0, 2, 1)
                                   .Pixels(2, {1, 2})
                                   .Bytes());
    // Without a global table, frame 1 borrows the local table of frame 0, both for FramePalette
    // and for the rendered copy.
    EXPECT_EQ(*noGlobal->image.FramePalette(1), firstLocal);
    EXPECT_EQ(noGlobal->image.RenderFrame(1)->palette, firstLocal);
}

// ------------------------------------------------------------------------------ extensions

TEST(GifRead, GraphicControlOfAFrameIsItsFirstOne) {
    // Two graphic controls precede one image. The first one (delay 250, disposal 2, no
    // transparency) is the frame's GraphicControl, and the second (disposal 3, index 1) is only
    // stored. The frame still counts as transparent because the second one sets the flag.
    // TransparentIndex, however, comes from the first, whose index is 0.
    const auto gif = Load(GifBuilder()
                              .Screen(2, 1, MakePalette(4))
                              .Control(250, 2)
                              .Control(3, 3, 1)  // stored, not used, but its transparency counts
                              .Image(0, 0, 2, 1)
                              .Pixels(2, {1, 2})
                              .Bytes());
    const TGIFSubImage& frame = gif->image.Frame(0);
    ASSERT_EQ(frame.Extensions().size(), 2u);
    const TGIFGraphicControlExtension* gce = frame.GraphicControl();
    ASSERT_NE(gce, nullptr);
    EXPECT_EQ(gce, frame.Extensions()[0].get());
    EXPECT_EQ(gce->delay, 250);
    EXPECT_EQ(gce->Disposal(), 2);
    EXPECT_FALSE(gce->HasTransparency());
    EXPECT_TRUE(frame.Transparent());
    EXPECT_EQ(frame.TransparentIndex(), 0);  // the first extension's index
    EXPECT_TRUE(gif->image.IsTransparent());
    const auto* second =
        dynamic_cast<const TGIFGraphicControlExtension*>(frame.Extensions()[1].get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Disposal(), 3);
    EXPECT_EQ(second->transparentIndex, 1);
}

TEST(GifRead, ShortGraphicControlMakesNothingTransparent) {
    // Block size 4 is announced, but only the packed byte 0x09 and one delay byte 0x10 follow
    // before the file ends. 0x09 gives disposal (0x09 >> 2) & 7 = 2 and has the transparency bit
    // set. With no index byte read, HasTransparency stays false, and the delay is the single byte
    // read, 16.
    const auto gif =
        Load(GifBuilder().Screen(2, 1, MakePalette(4)).Raw({0x21, 0xF9, 4, 0x09, 0x10}).Bytes());
    ASSERT_EQ(gif->image.FrameCount(), 1u);
    const TGIFSubImage& frame = gif->image.Frame(0);
    EXPECT_FALSE(frame.Transparent());
    ASSERT_NE(frame.GraphicControl(), nullptr);
    EXPECT_FALSE(frame.GraphicControl()->HasTransparency());
    EXPECT_EQ(frame.GraphicControl()->Disposal(), 2);
    EXPECT_EQ(frame.GraphicControl()->delay, 0x10);
    EXPECT_FALSE(gif->image.IsTransparent());
}

TEST(GifRead, LoopExtensionKeepsItsCountEvenZero) {
    const struct {
        const char* id;
        int count;
    } cases[] = {{"NETSCAPE2.0", 0}, {"NETSCAPE2.0", 3}, {"ANIMEXTS1.0", 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto gif = Load(GifBuilder()
                                  .Screen(2, 1, MakePalette(4))
                                  .Loop(c.count, c.id)
                                  .Image(0, 0, 2, 1)
                                  .Pixels(2, {1, 2})
                                  .Bytes());
        // A count of 0 is stored with hasLoopCount set rather than read as absent. The identifier
        // holds the first 8 bytes of the 11-byte application header.
        const auto* loop = gif->image.Frame(0).FindExtension<TGIFAppExtNSLoop>();
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->Kind(), GIFExtensionKind::Loop);
        EXPECT_TRUE(loop->hasLoopCount);
        EXPECT_EQ(loop->loopCount, c.count);
        EXPECT_FALSE(loop->hasBufferSize);
        EXPECT_EQ(std::string(loop->identifier.begin(), loop->identifier.end()),
                  std::string(c.id, 8));
    }
}

TEST(GifRead, ApplicationSubBlocksOfTheLoopExtension) {
    // Kind 2 carries a buffer size, kind 5 is skipped, the bytes after a value are skipped.
    const auto gif = Load(GifBuilder()
                              .Screen(2, 1, MakePalette(4))
                              .Raw({0x21, 0xFF, 11})
                              .Text("NETSCAPE2.0")
                              .Raw({5, 2, 0x78, 0x56, 0x34, 0x12})
                              .Raw({2, 5, 9})
                              .Raw({4, 0x09, 7, 0, 0xEE})
                              .Raw({0})
                              .Bytes());
    // Each sub-block after the header is read by its first byte. {5, 2, ...} gives buffer size
    // 0x12345678 from four little-endian bytes, and {2, 5, 9} is passed over. {4, 9, 7, 0, 0xEE}
    // gives a loop count of 7, with its trailing byte ignored.
    const auto* loop = gif->image.Frame(0).FindExtension<TGIFAppExtNSLoop>();
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->hasBufferSize);
    EXPECT_EQ(loop->bufferSize, 0x12345678u);
    EXPECT_TRUE(loop->hasLoopCount);  // kind 9 & 7 == 1
    EXPECT_EQ(loop->loopCount, 7);
}

TEST(GifRead, OtherExtensionsAreKept) {
    const auto gif = Load(GifBuilder()
                              .Screen(2, 1, MakePalette(4))
                              .Comment({"one", std::string("two\0three", 9)})
                              .Raw({0x21, 0x01, 12})
                              .U16(1)
                              .U16(2)
                              .U16(30)
                              .U16(40)
                              .Raw({8, 16, 3, 0, 5})
                              .Text("hello")
                              .Raw({0})
                              .Raw({0x21, 0xFF, 11})
                              .Text("XMP DataXMP")
                              .Raw({2, 'a', 'b', 1, 'c', 0})
                              .Raw({0x21, 0xFF, 10})
                              .Text("ABCDEFGHIJ")
                              .Raw({0})
                              .Image(0, 0, 2, 1)
                              .Pixels(2, {1, 2})
                              .Bytes());
    // There are four extensions: the comment, the plain text block, one application block of size
    // 11 and one of size 10. Comment lines end at an embedded NUL, so "two\0three" keeps "two".
    // The plain text fixed part reads grid 1, 2, 30, 40 as little-endian 16-bit values, then cell
    // 8 x 16 and colours 3 and 0. The 5 that follows is the length of the "hello" sub-block.
    const TGIFSubImage& frame = gif->image.Frame(0);
    ASSERT_EQ(frame.Extensions().size(), 4u);
    EXPECT_EQ(frame.GraphicControl(), nullptr);

    const auto* comment = frame.FindExtension<TGIFCommentExtension>();
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->lines, (std::vector<std::string>{"one", "two"}));

    const auto* text = frame.FindExtension<TGIFTextExtension>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Label(), 0x01);
    EXPECT_EQ(text->blockSize, 12);
    EXPECT_EQ(text->gridLeft, 1);
    EXPECT_EQ(text->gridTop, 2);
    EXPECT_EQ(text->gridWidth, 30);
    EXPECT_EQ(text->gridHeight, 40);
    EXPECT_EQ(text->cellWidth, 8);
    EXPECT_EQ(text->cellHeight, 16);
    EXPECT_EQ(text->foregroundIndex, 3);
    EXPECT_EQ(text->backgroundIndex, 0);
    EXPECT_EQ(text->lines, std::vector<std::string>{"hello"});

    // An unknown application header of size 11 splits into 8 identifier bytes and 3 authentication
    // bytes, and keeps each data sub-block as read.
    const auto* xmp = dynamic_cast<const TGIFUnknownAppExtension*>(frame.Extensions()[2].get());
    ASSERT_NE(xmp, nullptr);
    EXPECT_EQ(xmp->blockSize, 11);
    EXPECT_EQ(std::string(xmp->identifier.begin(), xmp->identifier.end()), "XMP Data");
    EXPECT_EQ(std::string(xmp->authentication.begin(), xmp->authentication.end()), "XMP");
    EXPECT_EQ(xmp->blocks, (std::vector<Bytes>{{'a', 'b'}, {'c'}}));

    // Size 10 is accepted, unlike 9 and 12 in the fatal cases. The 8 identifier bytes come first,
    // the two left over fill the authentication code, and its third byte stays 0.
    const auto* ten = dynamic_cast<const TGIFUnknownAppExtension*>(frame.Extensions()[3].get());
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->blockSize, 10);
    EXPECT_EQ(std::string(ten->identifier.begin(), ten->identifier.end()), "ABCDEFGH");
    EXPECT_EQ(ten->authentication, (std::array<std::uint8_t, 3>{'I', 'J', 0}));
    EXPECT_TRUE(ten->blocks.empty());
    // The extensions before the image leave its pixels untouched.
    EXPECT_EQ(FramePixels(frame), (Bytes{1, 2}));
}

// ------------------------------------------------------------------------------ LZW

TEST(GifLzw, RealStreamsRoundTrip) {
    // The fixed seed makes the random pixel data the same on every run.
    std::mt19937 random(1234);
    const struct {
        const char* name;
        int minCodeSize;
        int width;
        int height;
        int colours;
        int runLength;  // >1 gives long repeats (codes that name the entry being built)
    } cases[] = {
        {"two colours, code size 1", 1, 64, 64, 2, 1},
        {"four colours", 2, 37, 23, 4, 1},
        {"noise fills the table", 8, 200, 200, 256, 1},
        {"runs", 8, 300, 100, 256, 40},
        {"one colour", 3, 500, 400, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels(static_cast<std::size_t>(c.width) * c.height);
        // One random value is drawn per run of runLength pixels, so runLength 1 gives noise and 40
        // gives long runs. The last run is cut at the end of the buffer.
        for (std::size_t i = 0; i < pixels.size(); i += c.runLength) {
            const auto v = static_cast<std::uint8_t>(random() % c.colours);
            for (std::size_t j = i; j < std::min(pixels.size(), i + c.runLength); ++j)
                pixels[j] = v;
        }
        // Every case uses the 256-entry table whatever its colour count, so any drawn value is a
        // valid index.
        const auto gif = Load(GifBuilder()
                                  .Screen(c.width, c.height, MakePalette(256))
                                  .Image(0, 0, c.width, c.height)
                                  .Lzw(c.minCodeSize, pixels)
                                  .Trailer()
                                  .Bytes());
        EXPECT_TRUE(gif->warnings.empty());
        // Comparing with == inside EXPECT_TRUE reports a mismatch without printing both vectors,
        // which hold up to 200000 bytes.
        EXPECT_TRUE(FramePixels(gif->image.Frame(0)) == pixels);
    }
}

TEST(GifLzw, HandWrittenCodeStreams) {
    // Minimum code size 2: clear 4, end 5, entries from 6.
    const struct {
        const char* name;
        std::vector<int> codes;
        Bytes expected;  // 8 pixels; unreached ones stay 0
    } cases[] = {
        {"no clear code at the start", {1, 2, 5}, {1, 2, 0, 0, 0, 0, 0, 0}},
        {"entries 6 and 7", {4, 1, 2, 6, 7, 5}, {1, 2, 1, 2, 2, 1, 0, 0}},
        {"code naming the entry being built", {4, 3, 6, 7, 5}, {3, 3, 3, 3, 3, 3, 0, 0}},
        // A code past the next free one repeats the previous string too.
        {"code past the next free one", {4, 2, 7, 5}, {2, 2, 2, 0, 0, 0, 0, 0}},
        {"clear codes reset the table", {4, 1, 4, 2, 4, 4, 3, 6, 5}, {1, 2, 3, 3, 3, 0, 0, 0}},
        {"no end code", {4, 1, 1, 1}, {1, 1, 1, 0, 0, 0, 0, 0}},
        {"more pixels than the frame", {4, 3, 6, 7, 8, 5}, {3, 3, 3, 3, 3, 3, 3, 3}},
    };
    // Traces with clear 4 and end 5 follow. In "entries 6 and 7", 1 then 2 adds 6 = "1 2"; 6
    // outputs it and adds 7 = "2 1", giving 1 2 1 2 2 1. In "code naming the entry being built", 6
    // arrives before it exists and becomes the previous string plus its first byte, "3 3"; 7 then
    // gives "3 3 3". "More pixels than the frame" would give ten 3s, of which only the first 8 are
    // kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gif = Load(GifBuilder()
                                  .Screen(8, 1, MakePalette(4))
                                  .Image(0, 0, 8, 1)
                                  .Codes(2, c.codes)
                                  .Trailer()
                                  .Bytes());
        // Unreached pixels stay 0, so a short stream shows up as trailing zeros rather than as a
        // failure.
        EXPECT_EQ(FramePixels(gif->image.Frame(0)), c.expected);
    }
}

TEST(GifLzw, NothingIsLeftBehindTheLastDecodedPixel) {
    // Entry 6 ("1 2") is copied in one wide move that also carries the "3 3" after it; the end
    // code comes next, so those two must not stay behind as pixels.
    const auto gif = Load(GifBuilder()
                              .Screen(32, 1, MakePalette(4))
                              .Image(0, 0, 32, 1)
                              .Codes(2, {4, 1, 2, 3, 3, 6, 5})
                              .Trailer()
                              .Bytes());
    // Entry 6 is "1 2", added when 2 follows 1, so the frame gets 1 2 3 3 1 2 followed by 26
    // zeros.
    Bytes expected(32, 0);
    std::copy_n(Bytes{1, 2, 3, 3, 1, 2}.begin(), 6, expected.begin());
    EXPECT_EQ(FramePixels(gif->image.Frame(0)), expected);
}

TEST(GifLzw, EveryMinimumCodeSizeUpToElevenDecodes) {
    for (int m = 0; m <= 11; ++m) {
        SCOPED_TRACE(m);
        // Clear is 1 << m and end is clear + 1, so the first free entry is clear + 2. After
        // literals 0 and 0 it names "0 0", giving four 0 pixels. For m = 0 the clear code is 1 and
        // only literal 0 exists, which is why literal 1 is added only from m = 1 on.
        const int clear = 1 << m;
        // Literals 0 and (for m >= 1) 1, a repeat through an entry, and for wide codes a literal
        // above 255, which is kept as its low byte.
        std::vector<int> codes{clear, 0, 0, clear + 2};
        Bytes expected{0, 0, 0, 0};
        if (m >= 1) {
            codes.push_back(1);
            expected.push_back(1);
        }
        if (m >= 9) {
            codes.push_back(300);
            // For m >= 9 the clear code is at least 512, so 300 is a literal. Its stored pixel is
            // 300 & 0xFF = 44.
            expected.push_back(300 & 0xFF);
        }
        codes.push_back(clear + 1);
        // The frame is exactly as wide as the expected pixels, 4 to 6, so no fill appears.
        const int width = static_cast<int>(expected.size());
        const auto gif = Load(GifBuilder()
                                  .Screen(width, 1, MakePalette(2))
                                  .Image(0, 0, width, 1)
                                  .Codes(m, codes)
                                  .Trailer()
                                  .Bytes());
        EXPECT_EQ(FramePixels(gif->image.Frame(0)), expected);
    }
}

TEST(GifLzw, EndCodeSkipsTheRestOfTheFramesData) {
    // Sub-blocks after the end code hold bytes that would read as blocks; the next frame follows.
    const Bytes data = GifBuilder()
                           .Screen(4, 2, MakePalette(4))
                           .Image(0, 0, 4, 2)
                           .Raw({2})
                           .SubBlock(test::PackCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0, 5}))
                           .SubBlock({0x2C, 0x21, 0x3B})
                           .SubBlock({0x99})
                           .Raw({0})
                           .Image(0, 0, 4, 2)
                           .Pixels(2, {3, 3, 3, 3, 3, 3, 3, 3})
                           .Trailer()
                           .Bytes();
    // The sub-blocks after the one holding the end code are skipped as data up to the zero
    // terminator. Their bytes 0x2C, 0x21, 0x3B and 0x99 therefore start no block and raise no
    // report, and the second image is read next.
    const auto gif = Load(data);
    EXPECT_TRUE(gif->warnings.empty());
    ASSERT_EQ(gif->image.FrameCount(), 2u);
    EXPECT_EQ(FramePixels(gif->image.Frame(0)), kStillPixels);
    EXPECT_EQ(FramePixels(gif->image.Frame(1)), Bytes(8, 3));
}

TEST(GifLzw, EndCodeInTheNextSubBlockIsStillFound) {
    const Bytes codes = test::PackCodes(2, {4, 0, 1, 2, 3, 3, 2, 1, 0, 5});
    const Bytes data = GifBuilder()
                           .Screen(4, 2, MakePalette(4))
                           .Image(0, 0, 4, 2)
                           .Raw({2})
                           .SubBlock({codes.begin(), codes.end() - 1})
                           .SubBlock({codes.back()})
                           .SubBlock({0x99})
                           .Raw({0})
                           .Trailer()
                           .Bytes();
    // The last packed byte, which carries the end code, sits alone in a second sub-block. The
    // decoder must read across the sub-block boundary to find it, and the 0x99 block after it is
    // skipped.
    const auto gif = Load(data);
    EXPECT_TRUE(gif->warnings.empty());
    EXPECT_EQ(gif->image.FrameCount(), 1u);
    EXPECT_EQ(FramePixels(gif->image.Frame(0)), kStillPixels);
}

// ------------------------------------------------------------------------------ rendering

TEST(GifRender, MaskMarksTransparentPixelsOnly) {
    const struct {
        const char* name;
        int transparent;
        bool expectMask;
    } cases[] = {
        {"index in use", 2, true}, {"index not in use", 7, false}, {"opaque frame", -1, false}};
    // 10 x 2 so a row spans two mask bytes.
    const Bytes pixels{2, 0, 0, 2, 1, 1, 1, 1, 2, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2};
    // With index 2 transparent, row 0 (2 0 0 2 1 1 1 1 2 2) sets pixels 0, 3, 8 and 9, counted
    // from the most significant bit of each byte: 10010000 and 11000000. Row 1 (0 2 0 0 0 0 0 0 0
    // 2) gives 01000000 and 01000000. Index 7 never occurs, so no mask is made, just as for an
    // opaque frame.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto gif = Load(GifBuilder()
                                  .Screen(10, 2, MakePalette(8))
                                  .Control(0, 1, c.transparent)
                                  .Image(0, 0, 10, 2)
                                  .Pixels(3, pixels)
                                  .Bytes());
        const TBitmap* mask = gif->image.FrameMask(0);
        ASSERT_EQ(mask != nullptr, c.expectMask);
        if (mask == nullptr) continue;
        EXPECT_EQ(mask->Format(), PixelFormat::Bpp1);
        EXPECT_EQ(mask->Width(), 10u);
        EXPECT_EQ(mask->Height(), 2u);
        EXPECT_EQ(mask->Row(0)[0], 0b10010000);
        EXPECT_EQ(mask->Row(0)[1], 0b11000000);
        EXPECT_EQ(mask->Row(1)[0], 0b01000000);
        EXPECT_EQ(mask->Row(1)[1], 0b01000000);
        EXPECT_EQ(gif->image.FrameMask(0), mask);  // kept
    }
}

TEST(GifRender, FrameBitmapIsAnIndexedCopyKeptForLaterCalls) {
    const auto gif = Load(Still().Bytes());
    const TBitmap* first = gif->image.RenderFrame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Format(), PixelFormat::Bpp8);
    // Rows are padded to a multiple of 4 bytes, so reads go through Row instead of x + y * width.
    EXPECT_EQ(first->Stride() % 4, 0u);
    EXPECT_EQ(first->palette, MakePalette(4));
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(Index8(*first, i % 4, i / 4), kStillPixels[i]);
    // A 24-bit request returns the very same cached indexed bitmap, not a new one.
    EXPECT_EQ(gif->image.RenderFrame(0, 24), first);
}

TEST(GifRender, PaletteDisplaysGetTheColourCube) {
    // Colours on the cube map to their own entry, without any error to spread.
    const Palette exact{{0, 0, 0}, {255, 255, 255}, {51, 102, 153}, {204, 0, 255}};
    // The 216 entries form a 6 x 6 x 6 cube with levels in steps of 51. For example, colour (51,
    // 102, 153) has levels 1, 2, 3 and sits at 1 * 36 + 2 * 6 + 3 = 51. All four colours of exact
    // lie on the cube.
    const auto gif =
        Load(GifBuilder().Screen(4, 2, exact).Image(0, 0, 4, 2).Pixels(2, kStillPixels).Bytes());
    const TBitmap* cube = gif->image.RenderFrame(0, 8);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->Format(), PixelFormat::Bpp8);
    // Depth 8 selects the cube palette instead of the file's table.
    ASSERT_EQ(cube->palette.size(), 216u);
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(cube->palette[Index8(*cube, i % 4, i / 4)], exact[kStillPixels[i]]) << i;
    }
    EXPECT_EQ(cube->palette[1 * 36 + 2 * 6 + 3], (PaletteEntry{51, 102, 153}));
    // Deeper displays get the indices again.
    EXPECT_EQ(gif->image.RenderFrame(0, 16)->palette, exact);

    // A grey between two levels comes out as a mix of both whose average is that grey.
    const auto grey = Load(GifBuilder()
                               .Screen(16, 16, Palette{{128, 128, 128}, {0, 0, 0}})
                               .Image(0, 0, 16, 16)
                               .Lzw(1, Bytes(256, 0))
                               .Bytes());
    // Grey 128 lies between cube levels 102 and 153. At depth 4 the 16 x 16 frame must use exactly
    // those two greys, averaging 128 within 2.
    const TBitmap* mix = grey->image.RenderFrame(0, 4);
    std::set<std::uint8_t> levels;
    int sum = 0;
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const PaletteEntry c = mix->palette[Index8(*mix, x, y)];
            EXPECT_TRUE(c.r == c.g && c.g == c.b);
            levels.insert(c.r);
            sum += c.r;
        }
    }
    EXPECT_EQ(levels, (std::set<std::uint8_t>{102, 153}));
    EXPECT_NEAR(sum / 256.0, 128.0, 2.0);
}

// ------------------------------------------------------------------------------ still picture

TEST(GifStill, SmallerFrameIsDrawnAtItsOffsetOnTheScreen) {
    // A 100 x 50 frame at (10, 20) on a 200 x 100 screen whose background is entry 5.
    Bytes pixels(100 * 50);
    // Values 16 + (x + y) % 200 run from 16 to 215 and never equal the background 5. Every pixel
    // therefore shows whether it came from the frame or from the background.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(16 + (i % 100 + i / 100) % 200);
    const auto gif = Load(GifBuilder()
                              .Screen(200, 100, MakePalette(256), 5)
                              .Image(10, 20, 100, 50)
                              .Lzw(8, pixels)
                              .Trailer()
                              .Bytes());
    const TBitmap& still = gif->image.Bitmap();
    ASSERT_EQ(still.Width(), 200u);
    ASSERT_EQ(still.Height(), 100u);
    EXPECT_EQ(still.Format(), PixelFormat::Bpp8);
    EXPECT_EQ(still.palette, MakePalette(256));
    // Inside the rectangle from (10, 20) to (109, 69), each pixel is the frame's pixel at (x - 10,
    // y - 20); outside it, the pixel is index 5.
    for (std::uint32_t y = 0; y < 100; ++y) {
        for (std::uint32_t x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && x < 110 && y >= 20 && y < 70;
            const std::uint8_t want = inside ? pixels[(y - 20) * 100 + (x - 10)] : 5;
            ASSERT_EQ(Index8(still, x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(&gif->image.Bitmap(), &still);  // built once
}

TEST(GifStill, FrameIsCutAtTheScreenEdges) {
    // The 4 x 4 frame at (2, 3) on a 5 x 5 screen keeps only its first 3 columns and first 2 rows,
    // landing on screen columns 2 to 4 and rows 3 and 4. Ramp gives frame rows 0 1 2 3 and 4 5 6
    // 7, so 0 1 2 and 4 5 6 appear.
    const auto gif = Load(GifBuilder()
                              .Screen(5, 5, MakePalette(16), 9)
                              .Image(2, 3, 4, 4)
                              .Pixels(4, Ramp(16, 16))
                              .Bytes());
    const TBitmap& still = gif->image.Bitmap();
    ASSERT_EQ(still.Width(), 5u);
    ASSERT_EQ(still.Height(), 5u);
    const Bytes expected{9, 9, 9, 9, 9,  //
                         9, 9, 9, 9, 9,  //
                         9, 9, 9, 9, 9,  //
                         9, 9, 0, 1, 2,  //
                         9, 9, 4, 5, 6};
    for (std::uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(Index8(still, i % 5, i / 5), expected[i]) << i;

    const auto outside = Load(GifBuilder()
                                  .Screen(3, 3, MakePalette(4), 2)
                                  .Image(3, 0, 2, 2)
                                  .Pixels(2, {1, 1, 1, 1})
                                  .Bytes());
    // A frame starting at x = 3 on a 3-wide screen lies wholly outside it, so every pixel is the
    // background 2.
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(Index8(outside->image.Bitmap(), i % 3, i / 3), 2);
}

TEST(GifStill, ScreenSizedFrameIsTakenAsItIs) {
    const auto gif = Load(GifBuilder()
                              .Screen(4, 2, MakePalette(4))
                              .Image(1, 1, 4, 2)
                              .Pixels(2, kStillPixels)
                              .Bytes());
    const TBitmap& still = gif->image.Bitmap();
    // A frame as large as the screen is used as the still itself, at the same address as its
    // rendered copy. Its offset (1, 1) is ignored: (0, 0) holds the frame's first pixel 0 and (1,
    // 0) its second, 1.
    EXPECT_EQ(&still, gif->image.RenderFrame(0));
    EXPECT_EQ(Index8(still, 0, 0), 0);
    EXPECT_EQ(Index8(still, 3, 1), 0);
    EXPECT_EQ(Index8(still, 1, 0), 1);
}

TEST(GifStill, OutsideColourIsTheBackgroundElseIndexZero) {
    const struct {
        const char* name;
        GifBuilder file;
        PaletteEntry outside;
    } cases[] = {
        {"background entry",
         GifBuilder().Screen(3, 1, MakePalette(4, 10), 3).Image(0, 0, 1, 1).Pixels(2, {1}),
         {13, 16, 19}},
        {"background past the table",
         GifBuilder().Screen(3, 1, MakePalette(4, 10), 200).Image(0, 0, 1, 1).Pixels(2, {1}),
         {10, 10, 10}},
        {"no global table",
         GifBuilder().Screen(3, 1, {}, 3).Image(0, 0, 1, 1, MakePalette(4, 20)).Pixels(2, {1}),
         {20, 20, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The 3 x 1 still has one frame pixel at x = 0 and two outside pixels, 12 RGBA bytes in
        // all. Background 3 gives global entry 3, (13, 16, 19). Index 200 lies past the 4-entry
        // table and falls back to entry 0, (10, 10, 10). Without a global table, the frame's local
        // table supplies entry 0, (20, 20, 20).
        const auto gif = Load(c.file.Bytes());
        const auto rgba = ToRgba(gif->image.Bitmap());
        ASSERT_EQ(rgba.size(), 12u);
        EXPECT_EQ((PaletteEntry{rgba[8], rgba[9], rgba[10]}), c.outside);
        EXPECT_EQ((PaletteEntry{rgba[4], rgba[5], rgba[6]}), c.outside);
        // The frame pixel, index 1, is coloured from the frame's own palette in every case.
        EXPECT_EQ((PaletteEntry{rgba[0], rgba[1], rgba[2]}), (*gif->image.FramePalette(0))[1]);
    }
}

TEST(GifStill, LocalTableUnlikeTheGlobalOneKeepsEveryColour) {
    const Palette global = MakePalette(4, 100);
    const Palette local = MakePalette(4, 10);
    const auto gif = Load(GifBuilder()
                              .Screen(3, 2, global, 2)
                              .Image(1, 0, 2, 2, local)
                              .Pixels(2, {0, 1, 2, 3})
                              .Bytes());
    // The local table differs from the global one, so one index plane cannot hold both, and the
    // still becomes 24-bit colour. The background column uses global entry 2, and the frame
    // columns use local entries 0 to 3.
    const TBitmap& still = gif->image.Bitmap();
    EXPECT_EQ(still.Format(), PixelFormat::Bpp24);
    const auto rgba = ToRgba(still);
    const auto at = [&](int x, int y) {
        const std::size_t i = 4 * static_cast<std::size_t>(y * 3 + x);
        return PaletteEntry{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    EXPECT_EQ(at(0, 0), global[2]);
    EXPECT_EQ(at(0, 1), global[2]);
    EXPECT_EQ(at(1, 0), local[0]);
    EXPECT_EQ(at(2, 0), local[1]);
    EXPECT_EQ(at(1, 1), local[2]);
    EXPECT_EQ(at(2, 1), local[3]);

    // A local table equal to the global one changes nothing: still one indexed picture.
    const auto same = Load(GifBuilder()
                               .Screen(3, 2, global, 2)
                               .Image(1, 0, 2, 2, global)
                               .Pixels(2, {0, 1, 2, 3})
                               .Bytes());
    // The tables compare equal, so the still stays indexed.
    EXPECT_EQ(same->image.Bitmap().Format(), PixelFormat::Bpp8);
}

TEST(GifStill, TransparencyIsNotApplied) {
    const auto gif = Load(GifBuilder()
                              .Screen(4, 2, MakePalette(4))
                              .Control(0, 0, 2)
                              .Image(0, 0, 4, 2)
                              .Pixels(2, kStillPixels)
                              .Bytes());
    // Index 2 is the transparent index, yet it stays in the still. ToRgba gives it alpha 255 and
    // its table colour.
    const TBitmap& still = gif->image.Bitmap();
    EXPECT_EQ(Index8(still, 2, 0), 2);
    const auto rgba = ToRgba(still);
    EXPECT_EQ(rgba[4 * 2 + 3], 255);
    EXPECT_EQ(rgba[4 * 2], MakePalette(4)[2].r);
}

TEST(GifStill, PaletteDisplayStillUsesTheCube) {
    const Palette exact{{0, 0, 0}, {255, 255, 255}, {51, 102, 153}, {204, 0, 255}};
    const auto gif =
        Load(GifBuilder().Screen(3, 1, exact, 3).Image(0, 0, 1, 1).Pixels(2, {2}).Bytes());
    // Depth 8 gives the cube for the composed still as well: the frame pixel (index 2) and the
    // background (index 3) map to entries holding their exact colours. Depth 32 keeps the file's
    // own table.
    const TBitmap& still = gif->image.Bitmap(8);
    ASSERT_EQ(still.palette.size(), 216u);
    EXPECT_EQ(still.palette[Index8(still, 0, 0)], exact[2]);
    EXPECT_EQ(still.palette[Index8(still, 2, 0)], exact[3]);
    EXPECT_EQ(gif->image.Bitmap(32).palette, exact);
}

TEST(GifStill, FirstFrameWithoutPixelsGivesTheBackgroundOnly) {
    // The only frame holds a comment and no pixels, so the still is the 2 x 2 screen filled with
    // background index 1.
    const auto gif =
        Load(GifBuilder().Screen(2, 2, MakePalette(4, 40), 1).Comment({"x"}).Trailer().Bytes());
    ASSERT_EQ(gif->image.FrameCount(), 1u);
    const TBitmap& still = gif->image.Bitmap();
    ASSERT_EQ(still.Width(), 2u);
    for (std::uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Index8(still, i % 2, i / 2), 1);
}

TEST(GifStill, ScreenWithoutAreaGivesAnEmptyPicture) {
    // The frame itself renders, but a screen 0 pixels wide makes the still empty at any depth.
    const auto gif =
        Load(GifBuilder().Screen(0, 1, MakePalette(2)).Image(0, 0, 1, 1).Pixels(1, {1}).Bytes());
    ASSERT_EQ(gif->image.FrameCount(), 1u);
    EXPECT_NE(gif->image.RenderFrame(0), nullptr);
    EXPECT_TRUE(gif->image.Bitmap().Empty());
    EXPECT_TRUE(gif->image.Bitmap(8).Empty());
}

// ------------------------------------------------------------------------------ limits

TEST(GifLimits, FramesMayNotClaimFarMoreThanTheirDataCanFill) {
    // Each frame has a graphic control with transparent index 1 and the code stream clear, literal
    // 2, end. A frame therefore claims width * height pixels from a few bytes: pixel 0 is 2 and
    // all the rest hold the fill 1.
    const auto claims = [](int frames, int width, int height) {
        GifBuilder file;
        file.Screen(width, height, MakePalette(4));
        for (int i = 0; i < frames; ++i) {
            file.Control(0, 0, 1).Image(0, 0, width, height).Codes(2, {4, 2, 5});
        }
        return file.Bytes();
    };
    TGIFImage image;
    // The limit is 1 << 20 = 1048576 bytes, and it stays set on this image for the later loads.
    image.SetMemoryLimit(1 << 20);
    // One 1000 x 1000 frame from a few bytes fits the limit; its unreached pixels hold the fill.
    image.LoadFromBytes(claims(1, 1000, 1000));
    ASSERT_EQ(image.FrameCount(), 1u);
    const auto pixels = image.Frame(0).Pixels();
    ASSERT_EQ(pixels.size(), 1000000u);
    EXPECT_EQ(pixels[0], 2);
    EXPECT_EQ(pixels[999999], 1);
    // A second one is more than those bytes could ever fill; so is one frame past the limit.
    for (const Bytes& file : {claims(2, 1000, 1000), claims(1, 1025, 1024)}) {
        // Two 1000 x 1000 frames claim 2000000 mostly unfilled bytes. One 1025 x 1024 frame claims
        // 1049600, just past 1048576. Both reads fail with the size message.
        EXPECT_EQ(FailureText(file, 1 << 20), "Image is too large.");
    }
    // Frames that their data fill may add up to far more than the limit.
    image.SetMemoryLimit(4096);
    // Eight 32 x 32 frames of 1024 bytes total 8192, twice the 4096 limit. Each is wholly filled
    // by its own data, so all eight load.
    GifBuilder filled;
    filled.Screen(32, 32, MakePalette(256));
    for (int i = 0; i < 8; ++i)
        filled.Image(0, 0, 32, 32).Pixels(8, Ramp(1024, 256));
    image.LoadFromBytes(filled.Bytes());
    EXPECT_EQ(image.FrameCount(), 8u);
}

// Reads the whole file in binary mode. A missing file gives an empty vector, which callers reject
// with ASSERT_FALSE on empty.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GifLimits, EveryPrefixOfAFileReadsOrFailsCleanly) {
    // Loop, comment, two graphic controls, an interlaced frame with its own table and a second
    // full frame give the prefixes many different places to end.
    const Bytes built = GifBuilder()
                            .Screen(6, 4, MakePalette(8), 1)
                            .Loop(0)
                            .Comment({"c"})
                            .Control(5, 2, 3)
                            .Image(1, 1, 5, 3, MakePalette(4), true)
                            .Lzw(2, Ramp(15, 4))
                            .Control(5, 3)
                            .Image(0, 0, 6, 4)
                            .Lzw(3, Ramp(24, 8))
                            .Trailer()
                            .Bytes();
    const Bytes interlaced =
        ReadFile(std::string(QUVEL_TEST_DATA) + "/gif/treescap-interlaced.gif");
    const Bytes animated = ReadFile(std::string(QUVEL_TEST_DATA) + "/gif/welcome2.gif");
    ASSERT_FALSE(interlaced.empty());
    ASSERT_FALSE(animated.empty());
    const struct {
        const Bytes* file;
        std::size_t step;
    } files[] = {{&built, 1}, {&interlaced, 1}, {&animated, 29}};
    // The built file and the interlaced file are cut at every length from 0 to their full size.
    // The animated one is cut at every 29th length.
    for (const auto& [file, step] : files) {
        TGIFImage whole;
        // The whole file's frame count bounds the count of every prefix.
        whole.LoadFromBytes(*file);
        // Each prefix is loaded, then every frame, mask and the still are produced. Only a
        // GIFException may come out; any other exception fails the test.
        for (std::size_t n = 0; n <= file->size(); n += step) {
            const Bytes prefix(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(n));
            TGIFImage image;
            try {
                image.LoadFromBytes(prefix);
                for (std::size_t i = 0; i < image.FrameCount(); ++i) {
                    image.RenderFrame(i);
                    image.FrameMask(i);
                }
                image.Bitmap();
                // A cut file never shows more than the whole one.
                EXPECT_LE(image.FrameCount(), whole.FrameCount()) << n;
            } catch (const GIFException&) {
                // A clean failure is fine; anything else would escape the test.
            }
        }
    }
}

// ------------------------------------------------------------------------------ public files

struct Expectation {
    // File name within the gif test data directory, also the base name of its .idx.pgm index
    // plane.
    std::string name;
    std::string ok;  // "1", "0" or "-"
    // Frame count expected when ok is "1"; pixels are compared only when it is 1.
    std::size_t frames = 0;
    // Rectangle of the still whose colours are compared; pixels outside it are not checked.
    std::uint32_t x = 0, y = 0, w = 0, h = 0;
    // Colours for the values stored in the index plane.
    Palette palette;
};

std::vector<Expectation> ReadExpectations() {
    // A missing file gives an empty list, which the ASSERT_GT in the conformance test catches.
    std::ifstream in(std::string(QUVEL_TEST_DATA) + "/gif/expected.txt");
    std::vector<Expectation> list;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # are skipped. The other fields are
        // whitespace-separated, in the order of Expectation, ending in one hex string.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Expectation e;
        std::string hex;
        fields >> e.name >> e.ok >> e.frames >> e.x >> e.y >> e.w >> e.h >> hex;
        // Every full group of six hex digits becomes one entry, two digits per channel, so
        // "ff8000" gives (255, 128, 0). A shorter tail is dropped.
        for (std::size_t i = 0; i + 6 <= hex.size(); i += 6) {
            const auto byte = [&](std::size_t at) {
                return static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16));
            };
            e.palette.push_back({byte(i), byte(i + 2), byte(i + 4)});
        }
        list.push_back(e);
    }
    return list;
}

// Index plane of a binary PGM (P5, maxval 255).
Bytes ReadIndexPlane(const std::string& path, std::uint32_t& width, std::uint32_t& height) {
    // Reads the header fields magic, width, height and maxval, then width * height bytes. Width
    // and height are returned through the reference parameters.
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Consumes the single whitespace byte after maxval, so the pixel bytes start at the right
    // place.
    in.get();
    Bytes plane(std::size_t{width} * height);
    in.read(reinterpret_cast<char*>(plane.data()), static_cast<std::streamsize>(plane.size()));
    return plane;
}

TEST(GifConformance, PublicFilesGiveTheirExpectedResults) {
    const auto expectations = ReadExpectations();
    ASSERT_GT(expectations.size(), 50u);
    const std::string dir = std::string(QUVEL_TEST_DATA) + "/gif/";
    for (const auto& e : expectations) {
        SCOPED_TRACE(e.name);
        const Bytes data = ReadFile(dir + e.name);
        ASSERT_FALSE(data.empty());
        TGIFImage image;
        bool ok = true;
        try {
            image.LoadFromBytes(data);
            // For single-frame files the still is built inside the try, so a failure while
            // composing it also counts as not ok.
            if (image.FrameCount() == 1) image.Bitmap();
        } catch (const GIFException&) {
            ok = false;
        }
        // "-" files only have to read or fail with a GIFException; their result is not compared.
        if (e.ok == "-") continue;
        ASSERT_EQ(ok, e.ok == "1");
        if (!ok) continue;
        EXPECT_EQ(image.FrameCount(), e.frames);
        if (e.frames != 1) continue;
        std::uint32_t width = 0, height = 0;
        const Bytes plane = ReadIndexPlane(dir + e.name + ".idx.pgm", width, height);
        const TBitmap& still = image.Bitmap();
        ASSERT_EQ(still.Width(), width);
        ASSERT_EQ(still.Height(), height);
        const auto rgba = ToRgba(still);
        std::size_t mismatches = 0;
        for (std::uint32_t y = e.y; y < e.y + e.h; ++y) {
            for (std::uint32_t x = e.x; x < e.x + e.w; ++x) {
                const std::size_t i = std::size_t{y} * width + x;
                // at throws std::out_of_range when a plane value has no palette entry, which fails
                // the test outright.
                const PaletteEntry want = e.palette.at(plane[i]);
                const PaletteEntry got{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]};
                // A pixel counts as a mismatch when its colour differs or its alpha is not 255.
                if (!(got == want) || rgba[4 * i + 3] != 255) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
}

}  // namespace
}  // namespace quvel::codecs

namespace quvel::codecs {
namespace {

// Every input the fuzz target ever tripped over stays here.
TEST(GifRegression, FuzzFindingsReadOrFailCleanly) {
    // Counts the files read, so an empty directory fails the final check.
    std::size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(QUVEL_TEST_DATA) + "/gif/regression")) {
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        TGIFImage image;
        // Each file must load, render every frame at default depth and at depth 8, give its mask
        // and compose the still at two depths, or else stop with a GIFException.
        try {
            image.LoadFromBytes(ReadFile(entry.path().string()));
            for (std::size_t i = 0; i < image.FrameCount(); ++i) {
                image.RenderFrame(i);
                image.RenderFrame(i, 8);
                image.FrameMask(i);
            }
            const TBitmap& still = image.Bitmap();
            // A non-empty still must match the screen size.
            if (!still.Empty()) {
                EXPECT_EQ(still.Width(), image.Width());
                EXPECT_EQ(still.Height(), image.Height());
            }
            image.Bitmap(8);
        } catch (const GIFException&) {
        }
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace quvel::codecs
