/*
 * Drives the GIF player on a hand-stepped fake clock and checks what it draws and when. Each test
 * builds a small GIF with GifBuilder and starts it through Rig or the player's Paint, then fires
 * pending wake-ups one at a time. Every frame the player draws is either logged in Rig::draws with
 * the clock time, or read as letters by a test's own OnFrameDrawn hook. The player owns the clock
 * while Rig keeps a raw pointer to step it, and a wake-up left over from a stopped or restarted
 * run is replayed to show it is ignored. The last test runs the player on its default clock under
 * a Qt event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "../codecs/GifBuilder.h"
#include "codecs/GifImage.h"
#include "view/GifPlayer.h"

namespace quvel::view {
namespace {

using codecs::TGIFImage;
using codecs::test::GifBuilder;
namespace opt = gif_option;

// Runs wake-ups only when the test says so, at the time it says.
class FakeClock final : public TGifClock {
public:
    // Fake time in milliseconds; only Fire and Rig's draw hook move it.
    std::int64_t now = 0;
    // The moment the pending wake-up is due, or -1 when none is pending.
    std::int64_t due = -1;
    std::function<void()> wake;
    std::function<void()> lastWake;  // kept to try a wake-up that arrives after a stop
    // Every wait asked for, in order, including waits later cancelled; tests compare it with the
    // expected waits.
    std::vector<std::int64_t> waits;

    std::int64_t NowMs() override { return now; }
    void WakeAfter(std::int64_t ms, std::function<void()> f) override {
        waits.push_back(ms);
        due = now + ms;
        wake = f;
        lastWake = std::move(f);
    }
    // Drops only the pending wake-up; lastWake and waits keep what was asked.
    void CancelWake() override {
        wake = nullptr;
        due = -1;
    }
    // Runs the pending wake-up late ms after it was due; false when none is pending.
    bool Fire(std::int64_t late = 0) {
        if (!wake) return false;
        // Time jumps straight to the due moment plus late; nothing in between is simulated.
        now = due + late;
        // The pending wake-up is taken out before it runs, so a wake-up the callback schedules for
        // the next frame is not wiped out after it returns.
        std::function<void()> f = std::move(wake);
        wake = nullptr;
        due = -1;
        f();
        return true;
    }
};

// One drawn frame: the clock time when drawing began and the player's frame index then.
struct Draw {
    std::int64_t at;
    int frame;
    friend bool operator==(const Draw&, const Draw&) = default;
};
std::ostream& operator<<(std::ostream& os, const Draw& d) {
    return os << "{" << d.at << "ms: " << d.frame << "}";
}

// A player on a fake clock that records every drawn frame; drawing takes drawMs of clock time.
struct Rig {
    // Declared before player, so it is set from c.get() before the unique_ptr is moved into the
    // player, which then owns the clock.
    FakeClock* clock;
    TGifPlayer player;
    std::vector<Draw> draws;
    std::int64_t drawMs = 0;

    Rig() : Rig(std::make_unique<FakeClock>()) {}
    explicit Rig(std::unique_ptr<FakeClock> c) : clock(c.get()), player(std::move(c)) {
        // Each draw is stamped with the time it began; adding drawMs afterwards makes drawing take
        // clock time, which the player then counts as overrun.
        player.OnFrameDrawn = [this](const QRect&) {
            draws.push_back({clock->now, player.FrameIndex()});
            clock->now += drawMs;
        };
    }
    // A null rectangle stands for the GIF's own size at the origin. The timings the tests expect
    // of Play match the speed-120 rows of GifFrameWait.
    bool Play(const TGIFImage& gif, GifDrawOptions options = kViewerGifOptions, QRect rect = {}) {
        if (rect.isNull())
            rect = QRect(0, 0, static_cast<int>(gif.Width()), static_cast<int>(gif.Height()));
        player.SetAnimationSpeed(kViewerAnimationSpeed);
        return player.Paint(gif, rect, options, kUnder, Qt::magenta);
    }
    // Fires at most count wake-ups, stopping early once none is pending, as when playing has
    // ended.
    void FireAll(int count) {
        for (int i = 0; i < count && clock->Fire(); ++i) {
        }
    }
    // Opaque grey standing for whatever lay beneath the rectangle; Pixels prints it as u.
    static constexpr QRgb kUnder = 0xFF808080;
};

TGIFImage Load(const GifBuilder& b) {
    TGIFImage gif;
    gif.LoadFromBytes(b.Bytes());
    return gif;
}

// Red, green, blue, white; the GIF's background is blue.
const codecs::Palette kColors = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
// Index of blue in kColors.
constexpr int kBackgroundIndex = 2;

// One frame for MakeGif; the defaults give a red one-pixel frame at the left edge with a
// 10-hundredths delay and disposal 1, which the composition cases show keeps the frame.
struct FrameSpec {
    int delay = 10;
    int disposal = 1;
    int transparent = -1;
    int left = 0;
    std::vector<std::uint8_t> pixels = {0};  // one row
    bool control = true;
    int loopBefore = -1;  // a looping extension with this count before the frame
};

// A width x 1 screen of kColors with one row per frame.
TGIFImage MakeGif(int width, const std::vector<FrameSpec>& frames) {
    // Each frame is one row at (left, 0) as wide as its pixel list, so a frame narrower than the
    // screen covers only part of it.
    GifBuilder b;
    b.Screen(width, 1, kColors, kBackgroundIndex);
    for (const FrameSpec& f : frames) {
        if (f.loopBefore >= 0) b.Loop(f.loopBefore);
        if (f.control) b.Control(f.delay, f.disposal, f.transparent);
        b.Image(f.left, 0, static_cast<int>(f.pixels.size()), 1).Pixels(2, f.pixels);
    }
    return Load(b.Trailer());
}

// Turns a braced list into a vector of Draw so EXPECT_EQ can compare it with Rig::draws.
std::vector<Draw> Expected(std::initializer_list<Draw> d) {
    return d;
}

// ---------------------------------------------------------------- placement and options

TEST(GifPlacement, OwnSizeOrFittedAndCentred) {
    const TViewRect view = ComputeViewRect({1000, 626}, 26, false);  // Top 26, 1001 x 601
    struct Case {
        int w, h;
        bool enlarge;
        QRect expected;
    };
    // A picture that fits and is not enlarged keeps its size and is centred with halves dropped: x
    // = (1001 - 100) / 2 = 450, y = 26 + (601 - 80) / 2 = 286. Enlarged or too big, it is scaled
    // to fit at its aspect ratio: 80 rows to 601 make 100 columns 751, at x 125; 2000 x 1000 to
    // width 1001 makes 500 rows, at y 26 + 50 = 76. A 0 x 0 picture becomes the empty rectangle at
    // the centre.
    for (const Case& c : {
             Case{100, 80, false, QRect(450, 286, 100, 80)},
             Case{100, 80, true, QRect(125, 26, 751, 601)},
             Case{2000, 1000, false, QRect(0, 76, 1001, 500)},  // larger: fitted anyway
             Case{1001, 601, false, QRect(0, 26, 1001, 601)},
             Case{0, 0, false, QRect(500, 326, 0, 0)},
         }) {
        EXPECT_EQ(GetGifRect(view, c.w, c.h, c.enlarge), c.expected) << c.w << "x" << c.h;
    }
}

TEST(GifPlacement, OptionsFollowTransparencyAndBackgroundFallsBack) {
    const TGIFImage opaque = MakeGif(2, {{}, {}});
    const TGIFImage transparent = MakeGif(2, {{}, {.transparent = 0}});
    // A GIF with a transparent frame gets different draw options from an opaque one.
    EXPECT_EQ(DrawGifOptions(opaque), 221);
    EXPECT_EQ(DrawGifOptions(transparent), 223);
    // The background is the global colour table's entry at the background index, here blue.
    EXPECT_EQ(GifBackgroundColor(opaque, Qt::magenta), QColor(0, 0, 255));

    GifBuilder noGlobal;
    // No global table, only a local one on the frame, so the given colour is used instead.
    noGlobal.Screen(1, 1).Image(0, 0, 1, 1, kColors).Pixels(2, {0}).Trailer();
    EXPECT_EQ(GifBackgroundColor(Load(noGlobal), Qt::magenta), QColor(Qt::magenta));
}

// ---------------------------------------------------------------- timing

TEST(GifTiming, WaitFormula) {
    struct Case {
        int delay;
        std::int64_t since, previous;
        int speed;
        std::int64_t expected;
    };
    // The cases fit delay x 12, less (since - previous) / 2 truncated toward zero, then x 100 /
    // speed rounded half away from zero. Delay 10, since 220, previous 100 at speed 120 gives (120
    // - 60) x 100 / 120 = 50. Results may be negative, and delay 65535 at speed 1 gives 78642000
    // without overflow.
    for (const Case& c : {
             Case{10, 0, 0, 120, 100},
             Case{10, 0, 0, 100, 120},
             Case{5, 0, 0, 1000, 6},
             Case{10, 220, 100, 120, 50},   // overran by 120: 60 taken back
             Case{10, 101, 100, 120, 100},  // an overrun of 1 halves to 0
             Case{10, 99, 100, 120, 100},   // early by 1: -1 / 2 truncates to 0
             Case{3, 66, 0, 120, 3},        // 36 - 33 = 3 -> 2.5, the half away from zero
             Case{3, 78, 0, 120, -3},       // 36 - 39 = -3 -> -2.5
             Case{3, 200, 0, 120, -53},     // -64 * 100 / 120 = -53.3
             Case{65535, 0, 0, 1, 78642000},
         }) {
        EXPECT_EQ(GifFrameWait(c.delay, c.since, c.previous, c.speed), c.expected)
            << c.delay << " " << c.since << " " << c.previous << " @" << c.speed;
    }
}

TEST(GifTiming, DelaysPlayForTheirHundredthsWithAMinimum) {
    struct Case {
        int delay;  // -1: no graphic control extension
        int speed;
        std::int64_t expectedWait;
    };
    // Delay 0 and a missing control extension both play as 10 hundredths, and delays 1 to 3 play
    // as 3. The floor is applied to the delay before the speed, so delay 5 at speed 1000 still
    // waits only 6 ms.
    for (const Case& c : {
             Case{0, 120, 100},
             Case{-1, 120, 100},
             Case{1, 120, 30},
             Case{2, 120, 30},
             Case{3, 120, 30},
             Case{5, 120, 50},
             Case{100, 120, 1000},
             Case{5000, 120, 50000},  // long delays are kept
             Case{5, 100, 60},
             Case{5, 1000, 6},
         }) {
        // A second frame is added because a one-frame GIF schedules no wait at all.
        const TGIFImage gif =
            MakeGif(1, {{.delay = std::max(c.delay, 0), .control = c.delay >= 0}, {}});
        Rig rig;
        rig.player.SetAnimationSpeed(c.speed);
        ASSERT_TRUE(
            rig.player.Paint(gif, QRect(0, 0, 1, 1), kViewerGifOptions, Rig::kUnder, Qt::black));
        ASSERT_EQ(rig.clock->waits.size(), 1u) << c.delay;
        EXPECT_EQ(rig.clock->waits[0], c.expectedWait) << "delay " << c.delay << " @" << c.speed;
        EXPECT_EQ(rig.draws, Expected({{0, 0}})) << c.delay;
    }
}

TEST(GifTiming, FramesFollowEachOtherAndLoopForever) {
    // At the Play speed the delays 0, 2, 5 and 100 wait 100, 30, 50 and 1000 ms, so a pass lasts
    // 1180 ms and frame 0 returns at 1180 and 2360.
    const TGIFImage gif = MakeGif(1, {{.delay = 0}, {.delay = 2}, {.delay = 5}, {.delay = 100}});
    Rig rig;
    ASSERT_TRUE(rig.Play(gif));
    rig.FireAll(8);
    EXPECT_EQ(rig.draws, Expected({{0, 0},
                                   {100, 1},
                                   {130, 2},
                                   {180, 3},
                                   {1180, 0},
                                   {1280, 1},
                                   {1310, 2},
                                   {1360, 3},
                                   {2360, 0}}));
    EXPECT_TRUE(rig.player.Running());
}

TEST(GifTiming, HalfOfAnOverrunIsTakenBack) {
    struct Case {
        std::int64_t late, drawMs;
        std::vector<std::int64_t> waits;  // as asked of the clock; below 0 is asked as 0
    };
    // With late 300 the second wait is (120 - 150) x 100 / 120 = -25, which is asked as 0. Firing
    // on time after that is still 25 ms behind, so the next wait is (120 - 12) x 100 / 120 = 90.
    // Drawing time of 4 ms makes even Paint's first wait (120 - 2) x 100 / 120 = 98.
    for (const Case& c : {
             Case{0, 0, {100, 100, 100}},
             Case{20, 0, {100, 92, 100}},  // (120 - 10) * 100 / 120 = 91.7, then on time again
             Case{7, 0, {100, 98, 100}},   // (120 - 3) * 100 / 120 = 97.5, half up
             Case{0, 4, {98, 98, 98}},     // drawing time counts as overrun
             Case{300, 0, {100, 0, 90}},   // -25 asked as 0; next time 25 late by the books
         }) {
        const TGIFImage gif = MakeGif(1, {{}, {}, {}, {}});
        Rig rig;
        rig.drawMs = c.drawMs;
        ASSERT_TRUE(rig.Play(gif));
        // Fires one wake-up fewer than there are expected waits, with only the first one late, so
        // waits ends up with Paint's wait and one more for each fired frame.
        for (std::size_t i = 1; i < c.waits.size(); ++i)
            rig.clock->Fire(i == 1 ? c.late : 0);
        EXPECT_EQ(rig.clock->waits, c.waits) << c.late << "/" << c.drawMs;
    }
}

TEST(GifTiming, SpeedZeroHoldsTheFirstFrame) {
    const TGIFImage gif = MakeGif(1, {{}, {}});
    Rig rig;
    // At speed 0 the first frame is drawn and nothing is scheduled, yet the player still counts as
    // running.
    rig.player.SetAnimationSpeed(0);
    ASSERT_TRUE(
        rig.player.Paint(gif, QRect(0, 0, 1, 1), kViewerGifOptions, Rig::kUnder, Qt::black));
    EXPECT_EQ(rig.draws, Expected({{0, 0}}));
    EXPECT_FALSE(rig.clock->wake);
    EXPECT_TRUE(rig.player.Running());
    // Speeds above 1000 are clamped to 1000.
    rig.player.SetAnimationSpeed(5000);
    EXPECT_EQ(rig.player.AnimationSpeed(), 1000);
}

// ---------------------------------------------------------------- looping

TEST(GifLooping, LoopPointAndCounts) {
    // Loop and ClearOnLoop without LoopForever, so the GIF's own loop count ends playing.
    const GifDrawOptions counted = opt::Threaded | opt::Animate | opt::Loop | opt::ClearOnLoop;
    struct Case {
        const char* name;
        int loopAt, loopCount;
        GifDrawOptions options;
        std::vector<int> frames;  // drawn in order, all there are when ends is set
        bool ends;
    };
    // A looping extension before frame 1 makes later passes restart at frame 1. Count 3 under
    // counted gives three passes and stops, count 0 never stops, and the viewer options keep
    // playing past the count. Without the extension or the Loop option one pass is drawn; without
    // Animate only frame 0 is drawn.
    const Case cases[] = {
        {"viewer, loop point at 1", 1, 3, kViewerGifOptions, {0, 1, 2, 1, 2, 1, 2, 1, 2}, false},
        {"viewer, count 3 is endless",
         0,
         3,
         kViewerGifOptions,
         {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2},
         false},
        {"count 3 without LoopForever", 0, 3, counted, {0, 1, 2, 0, 1, 2, 0, 1, 2}, true},
        {"count 0 is endless", 0, 0, counted, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0}, false},
        {"no looping extension", -1, 0, counted, {0, 1, 2}, true},
        {"no Loop option", 0, 0, opt::Threaded | opt::Animate | opt::LoopForever, {0, 1, 2}, true},
        {"no Animate option", 0, 0, kViewerGifOptions & ~opt::Animate, {0}, true},
    };
    for (const Case& c : cases) {
        std::vector<FrameSpec> specs(3);
        // The looping extension goes before the frame at loopAt, which becomes the loop point.
        if (c.loopAt >= 0) specs[static_cast<std::size_t>(c.loopAt)].loopBefore = c.loopCount;
        const TGIFImage gif = MakeGif(1, specs);
        Rig rig;
        ASSERT_TRUE(rig.Play(gif, c.options)) << c.name;
        // Three spare wake-ups give an ending case the chance to draw more than it should.
        rig.FireAll(static_cast<int>(c.frames.size()) + 3);
        std::vector<int> drawn;
        for (const Draw& d : rig.draws)
            drawn.push_back(d.frame);
        // An endless run is cut to the expected length; an ending run must match in full.
        if (!c.ends) drawn.resize(std::min(drawn.size(), c.frames.size()));
        EXPECT_EQ(drawn, c.frames) << c.name;
        EXPECT_EQ(rig.player.Running(), !c.ends) << c.name;
        if (c.ends) {
            // A player that has finished reports frame -1.
            EXPECT_EQ(rig.player.FrameIndex(), -1) << c.name;
        }
    }
}

TEST(GifLooping, AFrameWithoutImageDataEndsThePassAfterTheLastDelay) {
    GifBuilder b;
    b.Screen(1, 1, kColors, kBackgroundIndex);
    b.Control(10).Image(0, 0, 1, 1).Pixels(2, {0});
    b.Control(20).Image(0, 0, 1, 1).Pixels(2, {1});
    // The comment extension after frame 1 counts as a third frame but carries no pixels.
    b.Comment({"extensions only"}).Trailer();
    const TGIFImage gif = Load(b);
    ASSERT_EQ(gif.FrameCount(), 3u);
    ASSERT_FALSE(gif.Frame(2).HasPixels());
    Rig rig;
    ASSERT_TRUE(rig.Play(gif));
    rig.FireAll(4);
    // The pixel-less frame is neither drawn nor waited on: frame 1's 20 hundredths take the clock
    // to 300, where frame 0 starts the next pass.
    EXPECT_EQ(rig.draws, Expected({{0, 0}, {100, 1}, {300, 0}, {400, 1}, {600, 0}}));
}

TEST(GifLooping, OneFrameIsDrawnOnceAndNothingIsScheduled) {
    const TGIFImage gif = MakeGif(1, {{}});
    Rig rig;
    ASSERT_TRUE(rig.Play(gif));
    EXPECT_EQ(rig.draws, Expected({{0, 0}}));
    EXPECT_FALSE(rig.clock->wake);
    EXPECT_FALSE(rig.player.Running());
    EXPECT_FALSE(rig.player.Image().isNull());  // the picture stays
}

// ---------------------------------------------------------------- composition

// The rectangle's pixels as letters: R G B W for the palette, u for what lay beneath.
std::string Pixels(const QImage& image) {
    std::string s;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            switch (image.pixel(x, y)) {
                case 0xFFFF0000:
                    s += 'R';
                    break;
                case 0xFF00FF00:
                    s += 'G';
                    break;
                case 0xFF0000FF:
                    s += 'B';
                    break;
                case 0xFFFFFFFF:
                    s += 'W';
                    break;
                case Rig::kUnder:
                    s += 'u';
                    break;
                // Any colour not listed prints as ?, so a stray blend or unset pixel fails the
                // comparison.
                default:
                    s += '?';
            }
        }
    }
    return s;
}

TEST(GifComposition, DisposalAndTransparency) {
    constexpr GifDrawOptions plain = kViewerGifOptions;
    constexpr GifDrawOptions masked = kViewerTransparentGifOptions;
    // The options of the last case, whose frames go straight to the rectangle; LoopForever is
    // added there.
    constexpr GifDrawOptions unbuffered = opt::Threaded | opt::Animate | opt::Loop;
    struct Case {
        const char* name;
        GifDrawOptions options;
        std::vector<FrameSpec> frames;
        std::vector<std::string> shown;  // the rectangle after each frame, across passes
    };
    // Covers the whole four-pixel row with red.
    const FrameSpec fullRed{.pixels = {0, 0, 0, 0}};
    // Disposal 2 clears a frame's area to the background colour, or under the masked options to
    // what lay beneath. Disposal 3 puts back what was there before the frame, so after a cleared
    // frame 0 the blue returns. Each new pass clears the first frame's area before drawing it, so
    // RGWR becomes RRRR and masked Ruuu comes back. Where entries are missing no draw was
    // reported: frame 1 with disposal 4 adds none, and after disposal 5 the first entry comes
    // after frame 2.
    const Case cases[] = {
        {"keep",
         plain,
         {fullRed, {.left = 1, .pixels = {1}}, {.left = 2, .pixels = {3}}},
         {"RRRR", "RGRR", "RGWR", "RRRR"}},
        {"disposal 0 keeps too",
         plain,
         {{.disposal = 0, .pixels = {0, 0, 0, 0}}, {.disposal = 0, .left = 1, .pixels = {1}}},
         {"RRRR", "RGRR", "RRRR"}},
        {"restore to background colour",
         plain,
         {fullRed, {.disposal = 2, .left = 1, .pixels = {1}}, {.left = 2, .pixels = {3}}},
         {"RRRR", "RGRR", "RBWR"}},
        {"restore to what lay beneath, transparent",
         masked,
         {fullRed, {.disposal = 2, .left = 1, .pixels = {1}}, {.left = 2, .pixels = {3}}},
         {"RRRR", "RGRR", "RuWR"}},
        {"restore to previous after a kept frame",
         plain,
         {fullRed, {.disposal = 3, .left = 1, .pixels = {1}}, {.left = 2, .pixels = {3}}},
         {"RRRR", "RGRR", "RRWR"}},
        {"restore to previous after a restored frame",
         plain,
         {{.disposal = 2, .pixels = {0, 0, 0, 0}},
          {.disposal = 3, .left = 1, .pixels = {1}},
          {.left = 2, .pixels = {3}}},
         {"RRRR", "BGBB", "BBWB"}},
        {"reserved disposal draws nothing",
         plain,
         {fullRed, {.disposal = 4, .left = 1, .pixels = {1}}, {.left = 2, .pixels = {3}}},
         {"RRRR", "RRWR"}},
        {"restore to previous after a reserved disposal draws nothing",
         plain,
         {{.disposal = 5, .pixels = {0, 0, 0, 0}},
          {.disposal = 3, .left = 1, .pixels = {1}},
          {.left = 2, .pixels = {3}}},
         {"uuWu"}},
        {"transparent pixels leave what is there",
         masked,
         {fullRed, {.transparent = 3, .pixels = {1, 3, 1, 3}}},
         {"RRRR", "GRGR", "RRRR"}},
        {"without the Transparent option the colour is drawn",
         plain,
         {fullRed, {.transparent = 3, .pixels = {1, 3, 1, 3}}},
         {"RRRR", "GWGW", "RRRR"}},
        {"each pass clears the first frame's area, to what lay beneath",
         masked,
         {{.transparent = 3, .pixels = {0, 3, 3, 3}},
          {.left = 1, .pixels = {1}},
          {.left = 2, .pixels = {3}}},
         {"Ruuu", "RGuu", "RGWu", "Ruuu"}},
        {"each pass clears the first frame's area, to the background colour",
         plain,
         {{.left = 1, .pixels = {0}}, {.left = 2, .pixels = {1}}},
         {"uRuu", "uRGu", "uRGu"}},
        {"no buffer: frames go straight to the rectangle",
         unbuffered | opt::LoopForever,
         {{.left = 1, .pixels = {0}}, {.left = 2, .pixels = {1}}},
         {"uRuu", "uRGu", "uRGu"}},
    };
    for (const Case& c : cases) {
        const TGIFImage gif = MakeGif(4, c.frames);
        Rig rig;
        std::vector<std::string> shown;
        // Replaces Rig's hook, so these cases read the image instead of collecting Draw entries.
        rig.player.OnFrameDrawn = [&](const QRect& r) {
            EXPECT_EQ(r, QRect(0, 0, 4, 1));
            shown.push_back(Pixels(rig.player.Image()));
        };
        ASSERT_TRUE(rig.Play(gif, c.options)) << c.name;
        // Fires until as many entries as expected are shown or nothing is pending.
        while (shown.size() < c.shown.size() && rig.clock->Fire()) {
        }
        // When no frame ever reported a draw, the image as it stands is compared instead.
        if (shown.empty()) shown.push_back(Pixels(rig.player.Image()));
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(GifComposition, FramesAreStretchedIntoTheRectangle) {
    // A 2 x 1 screen with frame 1 covering its right half, drawn into 4 x 2 at (10, 20).
    const TGIFImage gif = MakeGif(2, {{.pixels = {0, 3}}, {.left = 1, .pixels = {1}}});
    Rig rig;
    std::vector<std::string> shown;
    rig.player.OnFrameDrawn = [&](const QRect& r) {
        EXPECT_EQ(r, QRect(10, 20, 4, 2));
        shown.push_back(Pixels(rig.player.Image()));
    };
    ASSERT_TRUE(rig.Play(gif, kViewerGifOptions, QRect(10, 20, 4, 2)));
    rig.clock->Fire();
    // Each screen pixel becomes a 2 x 2 block: R W gives rows RRWW, then frame 1's green on the
    // right half gives RRGG.
    EXPECT_EQ(shown, (std::vector<std::string>{"RRWWRRWW", "RRGGRRGG"}));
    EXPECT_EQ(rig.player.Rect(), QRect(10, 20, 4, 2));
}

// ---------------------------------------------------------------- start, stop, restart

TEST(GifPlayerLife, NothingToPlay) {
    const TGIFImage frames = MakeGif(2, {{}, {}});
    GifBuilder empty;
    empty.Screen(2, 1, kColors).Trailer();
    GifBuilder noScreen;
    // Frames with pixels, but a logical screen of 0 x 0.
    noScreen.Screen(0, 0, kColors)
        .Image(0, 0, 1, 1)
        .Pixels(2, {0})
        .Image(0, 0, 1, 1)
        .Pixels(2, {0});
    const TGIFImage none = Load(empty);
    const TGIFImage zero = Load(noScreen.Trailer());
    ASSERT_EQ(none.FrameCount(), 0u);
    struct Case {
        const char* name;
        const TGIFImage* gif;
        QRect rect;
    };
    // A 2^20-square rectangle is refused as well as an empty one; none of these cases draw, run or
    // keep an image.
    for (const Case& c : {Case{"no frames", &none, QRect(0, 0, 2, 1)},
                          Case{"screen of no size", &zero, QRect(0, 0, 2, 1)},
                          Case{"empty rectangle", &frames, QRect(5, 5, 0, 3)},
                          Case{"huge rectangle", &frames, QRect(0, 0, 1 << 20, 1 << 20)}}) {
        Rig rig;
        EXPECT_FALSE(rig.Play(*c.gif, kViewerGifOptions, c.rect)) << c.name;
        EXPECT_TRUE(rig.draws.empty()) << c.name;
        EXPECT_FALSE(rig.player.Running()) << c.name;
        EXPECT_TRUE(rig.player.Image().isNull()) << c.name;
    }
}

TEST(GifPlayerLife, StoppedPlayerNeverDrawsAgain) {
    const TGIFImage gif = MakeGif(1, {{}, {}});
    Rig rig;
    ASSERT_TRUE(rig.Play(gif));
    rig.clock->Fire();
    ASSERT_EQ(rig.draws.size(), 2u);
    // Copy of the wake-up scheduled by the last draw, to replay after stopping.
    std::function<void()> stale = rig.clock->lastWake;
    rig.player.StopPainters();
    EXPECT_FALSE(rig.player.Running());
    EXPECT_TRUE(rig.player.Image().isNull());  // no frame stays over what comes next
    EXPECT_FALSE(rig.clock->wake);
    stale();  // a wake-up already on its way
    EXPECT_EQ(rig.draws.size(), 2u);
    EXPECT_TRUE(rig.player.Image().isNull());
    rig.player.StopPainters();  // twice is harmless
}

TEST(GifPlayerLife, StoppingFromTheDrawCallback) {
    const TGIFImage gif = MakeGif(1, {{}, {}});
    Rig rig;
    int calls = 0;
    rig.player.OnFrameDrawn = [&](const QRect&) {
        ++calls;
        // Stopping inside the hook of Paint's first draw must keep Paint from scheduling the next
        // frame.
        rig.player.StopPainters();
    };
    ASSERT_TRUE(rig.Play(gif));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(rig.clock->wake);
    EXPECT_FALSE(rig.player.Running());
}

TEST(GifPlayerLife, APaintRestartsFromTheFirstFrameInTheNewRectangle) {
    const TGIFImage gif = MakeGif(2, {{.pixels = {0, 0}}, {.pixels = {1, 1}}, {.pixels = {3, 3}}});
    Rig rig;
    ASSERT_TRUE(rig.Play(gif, kViewerGifOptions, QRect(0, 0, 2, 1)));
    rig.clock->Fire();
    ASSERT_EQ(rig.player.FrameIndex(), 1);
    // The first run's wake-up, replayed after the restart.
    std::function<void()> stale = rig.clock->lastWake;
    rig.draws.clear();
    // Frame 1 was drawn at 100, so the new Paint happens at 137.
    rig.clock->now += 37;

    ASSERT_TRUE(rig.Play(gif, kViewerGifOptions, QRect(3, 4, 4, 2)));  // the window grew
    // The restart draws frame 0 at once, stretched to 4 x 2, and the next frame follows 100 ms
    // from there.
    EXPECT_EQ(rig.draws, Expected({{137, 0}}));
    EXPECT_EQ(rig.player.Rect(), QRect(3, 4, 4, 2));
    EXPECT_EQ(Pixels(rig.player.Image()), "RRRRRRRR");
    stale();  // the old run's wake-up does nothing
    EXPECT_EQ(rig.draws.size(), 1u);
    rig.clock->Fire();
    EXPECT_EQ(rig.draws, Expected({{137, 0}, {237, 1}}));
    EXPECT_EQ(Pixels(rig.player.Image()), "GGGGGGGG");
}

TEST(GifPlayerLife, AFrameThatCannotBeDrawnEndsPlayingQuietly) {
    // No colour table anywhere: no frame can be rendered.
    GifBuilder b;
    // The screen has no colour table and neither frame has a local one.
    b.Screen(2, 1).Control(10).Image(0, 0, 2, 1).Pixels(2, {1, 1});
    b.Control(10).Image(0, 0, 2, 1).Pixels(2, {0, 0}).Trailer();
    const TGIFImage gif = Load(b);
    ASSERT_EQ(gif.FrameCount(), 2u);
    Rig rig;
    // Paint still reports true, but nothing is drawn or scheduled.
    EXPECT_TRUE(rig.Play(gif));
    EXPECT_TRUE(rig.draws.empty());
    EXPECT_FALSE(rig.clock->wake);
    EXPECT_FALSE(rig.player.Running());
    EXPECT_EQ(Pixels(rig.player.Image()), "uu");  // what lay beneath stays
}

TEST(GifPlayerLife, DrawGifUsesTheViewersRectangleOptionsAndSpeed) {
    const TGIFImage gif =
        MakeGif(4, {{.delay = 5, .pixels = {0, 0, 0, 0}}, {.transparent = 3, .pixels = {3}}});
    const TViewRect view = ComputeViewRect({100, 60}, 10, false);
    Rig rig;
    rig.player.SetAnimationSpeed(100);
    // DrawGif sets the speed to 120 itself and places the GIF with GetGifRect. Because frame 1 has
    // a transparent index, it also picks options under which that pixel leaves the red.
    ASSERT_TRUE(DrawGif(rig.player, gif, view, false, Rig::kUnder, Qt::black));
    EXPECT_EQ(rig.player.AnimationSpeed(), 120);
    EXPECT_EQ(rig.player.Rect(), GetGifRect(view, 4, 1, false));
    // Frame 0's delay of 5 waits 50 ms at speed 120.
    EXPECT_EQ(rig.clock->waits, std::vector<std::int64_t>{50});
    rig.clock->Fire();
    EXPECT_EQ(Pixels(rig.player.Image()), "RRRR");  // 223: the transparent pixel leaves red
}

// The real clock, through the event loop (no timing is checked).
TEST(GifPlayerLife, QtClockDrivesFrames) {
    // A QCoreApplication must exist for QTimer and QEventLoop to run.
    int argc = 1;
    char name[] = "view_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const TGIFImage gif = MakeGif(1, {{.delay = 1}, {.delay = 1}});
    TGifPlayer player;
    std::vector<int> frames;
    QEventLoop loop;
    player.OnFrameDrawn = [&](const QRect&) {
        frames.push_back(player.FrameIndex());
        if (frames.size() == 3) loop.quit();
    };
    // At speed 1000 the delays, raised to 3 hundredths, wait (36 x 100 / 1000 = 3.6) 4 ms each.
    player.SetAnimationSpeed(1000);
    ASSERT_TRUE(player.Paint(gif, QRect(0, 0, 1, 1), kViewerGifOptions, Rig::kUnder, Qt::black));
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // only against a hang
    loop.exec();
    // Three draws show both frames and the return to frame 0.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 0}));
    // Stopped so that no wake-up stays pending as the test's objects go out of scope.
    player.StopPainters();
}

}  // namespace
}  // namespace quvel::view
