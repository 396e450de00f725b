#pragma once

// Plays an animated GIF into a rectangle of the window. The player times the frames, composes
// them in its own buffers and keeps the picture of the rectangle in Image(); the window paints
// that image at Rect() in its paint pass and repaints when OnFrameDrawn says so. Everything runs
// on the thread that owns the player (the user-interface thread): a timer wakes it for the next
// frame, so drawing and the window's painting never overlap and stopping never waits for anyone.

#include <QColor>
#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "view/ViewGeometry.h"

namespace quvel::codecs {
class TBitmap;
class TGIFImage;
class TGIFSubImage;
}  // namespace quvel::codecs

namespace quvel::view {

// GifDrawOptions: a 16-bit set of these bits.
using GifDrawOptions = std::uint16_t;
namespace gif_option {
inline constexpr GifDrawOptions Threaded = 1;     // timed by the player's clock, not at once
inline constexpr GifDrawOptions Transparent = 2;  // masks apply; background = what lay beneath
inline constexpr GifDrawOptions Animate = 4;
inline constexpr GifDrawOptions Loop = 8;
inline constexpr GifDrawOptions LoopForever = 16;
inline constexpr GifDrawOptions ValidateCanvas = 32;  // not used by the viewer
inline constexpr GifDrawOptions DirectDraw = 64;      // not used by the player
inline constexpr GifDrawOptions ClearOnLoop = 128;
}  // namespace gif_option

inline constexpr GifDrawOptions kViewerGifOptions = 221;
inline constexpr GifDrawOptions kViewerTransparentGifOptions = 223;
inline constexpr int kDefaultAnimationSpeed = 100;
// With 120 % one delay unit lasts 10 ms: delays play as the hundredths the file says.
inline constexpr int kViewerAnimationSpeed = 120;

// Where the viewer plays a gifWidth x gifHeight animation: its own size, or fitted to the view
// when larger than it or when enlarging is on; centred. Zoom and display mode do not apply.
QRect GetGifRect(const TViewRect& view, int gifWidth, int gifHeight, bool enlargePicture);

// 223 when any frame is transparent, else 221.
GifDrawOptions DrawGifOptions(const codecs::TGIFImage& gif);

// The colour a cleared area gets without transparency: the GIF's background colour, or the
// system's window colour when its global table has none.
QColor GifBackgroundColor(const codecs::TGIFImage& gif, const QColor& systemWindowColor);

// Milliseconds to wait before a frame. sinceWaitStart is the time since the previous wait
// began, previousWait what that wait asked for: half of the overrun is taken back. Speed must
// be at least 1. May be 0 or negative (no wait).
std::int64_t GifFrameWait(int pendingDelay, std::int64_t sinceWaitStart, std::int64_t previousWait,
                          int animationSpeed);

// The delay, in hundredths, that follows a frame: 10 without a delay, at least 3.
int GifFrameDelay(const codecs::TGIFSubImage& frame);

// Time and one pending wake-up. The window uses MakeQtGifClock(); tests drive a fake one.
class TGifClock {
public:
    virtual ~TGifClock() = default;
    // A monotonic millisecond count.
    virtual std::int64_t NowMs() = 0;
    // Calls wake once, ms from now, on the player's thread; replaces a wake-up still pending.
    virtual void WakeAfter(std::int64_t ms, std::function<void()> wake) = 0;
    virtual void CancelWake() = 0;
};

// A precise single-shot QTimer on the calling thread's event loop and a steady clock.
std::unique_ptr<TGifClock> MakeQtGifClock();

class TGifPlayer {
public:
    // Without a clock the player makes a Qt one.
    explicit TGifPlayer(std::unique_ptr<TGifClock> clock = nullptr);
    ~TGifPlayer();
    TGifPlayer(const TGifPlayer&) = delete;
    TGifPlayer& operator=(const TGifPlayer&) = delete;

    // Percent, kept within 0..1000; taken by the next Paint. 0 holds the first frame until stopped.
    void SetAnimationSpeed(int percent);
    int AnimationSpeed() const { return speed_; }

    // Stops what played before, then plays gif into rect (window coordinates). underneath is
    // what the window shows under rect before the first frame (its cleared background). The first
    // frame is drawn before Paint returns. Returns false, and plays nothing, when the GIF has no
    // frames or no screen size, or the rectangle is empty or too large. gif must stay alive until
    // StopPainters or the next Paint.
    bool Paint(const codecs::TGIFImage& gif, const QRect& rect, GifDrawOptions options,
               const QColor& underneath, const QColor& systemWindowColor);

    // Ends playing and drops the picture: from here on nothing is drawn and OnFrameDrawn is not
    // called until the next Paint. Safe at any time, also from inside OnFrameDrawn.
    void StopPainters();

    // True while frames are still to come.
    bool Running() const { return running_; }
    // The picture of Rect() as it should appear now; null before Paint and after StopPainters.
    // After playing ends by itself (no looping, or a frame that cannot be drawn) the last
    // picture stays.
    const QImage& Image() const { return screen_; }
    QRect Rect() const { return rect_; }
    // The GIF being played, null before Paint and after StopPainters.
    const codecs::TGIFImage* Gif() const { return gif_; }
    // The frame shown last, -1 when none is or playing has ended.
    int FrameIndex() const { return running_ ? shownIndex_ : -1; }

    // Called after each drawn frame with the window area that changed (always Rect()).
    std::function<void(const QRect&)> OnFrameDrawn;

private:
    enum class Step { StartPass, Frame, Show, EndPass };
    struct FrameArt {
        bool prepared = false;
        const codecs::TBitmap* bitmap = nullptr;  // null: nothing to draw
        const codecs::TBitmap* mask = nullptr;    // null: opaque
        std::array<std::uint32_t, 256> colors{};
    };

    void Advance(Step step);
    // Starts the wait before a frame or a pass; false when there is nothing to wait for.
    bool BeginWait(Step resume);
    void ShowFrame();
    void Finish();
    void Prepare(std::size_t index);
    QRect FrameArea(const codecs::TGIFSubImage& frame) const;
    void RestoreArea(const QRect& area);
    void DrawFrame(QImage& surface, const FrameArt& art, const QRect& area, bool masked);

    std::unique_ptr<TGifClock> clock_;
    int speed_ = kDefaultAnimationSpeed;
    std::uint64_t generation_ = 0;

    // One run.
    const codecs::TGIFImage* gif_ = nullptr;
    QRect rect_;
    GifDrawOptions options_ = 0;
    int runSpeed_ = kDefaultAnimationSpeed;
    QRgb background_ = 0;
    bool running_ = false;
    std::vector<FrameArt> art_;
    QImage screen_;
    QImage composite_;
    QImage scratch_;
    QImage snapshot_;
    std::vector<int> columns_;

    std::size_t frameIndex_ = 0;
    int shownIndex_ = -1;
    int loopCount_ = 1;
    std::size_t loopPoint_ = 0;
    bool loopingFound_ = false;
    int pendingDelay_ = 0;
    int disposal_ = 1;
    int previousDisposal_ = 1;
    std::int64_t waitStart_ = 0;
    std::int64_t previousWait_ = 0;
    int framesInPass_ = 0;
};

// The viewer's way to play: the rectangle from GetGifRect, options by transparency and speed
// 120. underneath is the view's background colour.
bool DrawGif(TGifPlayer& player, const codecs::TGIFImage& gif, const TViewRect& view,
             bool enlargePicture, const QColor& underneath, const QColor& systemWindowColor);

}  // namespace quvel::view
