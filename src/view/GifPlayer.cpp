/*
 * Plays a GIF frame by frame into an off-screen picture and tells the window when a frame is
 * ready. Paint resets the player, makes the buffers the frames' disposal methods need and starts
 * Advance, a step machine of StartPass, Frame, Show and EndPass that runs until it must wait.
 * BeginWait hands the rest of the run to a TGifClock, which calls Advance again later; a
 * generation counter, raised by each stop, makes calls of an older run do nothing. ShowFrame draws
 * a frame and copies the result into screen_.
 */
#include "view/GifPlayer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <stdexcept>

#include "codecs/Bitmap.h"
#include "codecs/GifImage.h"

namespace quvel::view {

namespace {

using namespace gif_option;

// In units of kUnitMs, so a frame without a delay lasts 120 ms at speed 100.
constexpr int kNoDelayUnits = 10;
// A stored delay of 1 or 2 is raised to 3, which is 36 ms at speed 100.
constexpr int kMinDelayUnits = 3;
constexpr std::int64_t kUnitMs = 12;                    // at speed 100
constexpr std::int64_t kBound = std::int64_t{1} << 30;  // far outside any rectangle

// a * b / c rounded to the nearest integer, halves away from zero; c > 0.
std::int64_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
    // Example: 7 * 1 / 2 gives 4, and -7 * 1 / 2 gives -4.
    const std::int64_t p = a * b;
    return p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
}

// Milliseconds since construction come from a monotonic timer. Wake-ups go through one single-shot
// precise timer, so each WakeAfter replaces the earlier callback and restarts the timer.
class TQtGifClock final : public TGifClock {
public:
    TQtGifClock() {
        elapsed_.start();
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            // Taken out first: the call may ask for the next wake-up.
            std::function<void()> wake = std::move(wake_);
            wake_ = nullptr;
            if (wake) wake();
        });
    }
    std::int64_t NowMs() override { return elapsed_.elapsed(); }
    void WakeAfter(std::int64_t ms, std::function<void()> wake) override {
        wake_ = std::move(wake);
        const std::int64_t limit = std::numeric_limits<int>::max();
        // QTimer takes an int, so the delay is clamped to 0 through INT_MAX ms.
        timer_.start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, limit)));
    }
    void CancelWake() override {
        timer_.stop();
        wake_ = nullptr;
    }

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::function<void()> wake_;
};

}  // namespace

// Scales to fit only when the GIF is larger than the view or enlarging is on; otherwise it keeps
// its own size. It is centred either way.
QRect GetGifRect(const TViewRect& view, int gifWidth, int gifHeight, bool enlargePicture) {
    QSize size(gifWidth, gifHeight);
    if (IsLargerThanView(view, gifWidth, gifHeight) || enlargePicture) {
        size = FitSize(gifWidth, gifHeight, view.Width, view.Height);
    }
    return QRect(CenterOrigin(view, size.width(), size.height()), size);
}

GifDrawOptions DrawGifOptions(const codecs::TGIFImage& gif) {
    return gif.IsTransparent() ? kViewerTransparentGifOptions : kViewerGifOptions;
}

QColor GifBackgroundColor(const codecs::TGIFImage& gif, const QColor& systemWindowColor) {
    const codecs::PaletteEntry* c = gif.BackgroundColor();
    // Without a background colour in the GIF, the system window colour is used.
    return c != nullptr ? QColor(c->r, c->g, c->b) : systemWindowColor;
}

// The wait for the pending frame in ms: its delay, minus half of how far the last wait overran,
// scaled by speed. Example: delay 10, with 130 ms passed against a planned 120 at speed 100, gives
// 120 - 5 = 115. At speed 200 the same gives 57.5, rounded to 58.
std::int64_t GifFrameWait(int pendingDelay, std::int64_t sinceWaitStart, std::int64_t previousWait,
                          int animationSpeed) {
    // Division of a signed integer truncates toward zero, as the halving must.
    const std::int64_t wait = pendingDelay * kUnitMs - (sinceWaitStart - previousWait) / 2;
    return MulDivRound(wait, 100, animationSpeed);
}

// Example: a delay of 0 gives 10, 2 gives 3, and 50 stays 50.
int GifFrameDelay(const codecs::TGIFSubImage& frame) {
    const codecs::TGIFGraphicControlExtension* control = frame.GraphicControl();
    if (control == nullptr || control->delay == 0) return kNoDelayUnits;
    return std::max<int>(control->delay, kMinDelayUnits);
}

std::unique_ptr<TGifClock> MakeQtGifClock() {
    return std::make_unique<TQtGifClock>();
}

// Each call restarts playback from the first frame, because Paint stops the previous run. The
// speed is set first so that Paint copies it into runSpeed_.
bool DrawGif(TGifPlayer& player, const codecs::TGIFImage& gif, const TViewRect& view,
             bool enlargePicture, const QColor& underneath, const QColor& systemWindowColor) {
    const QRect rect = GetGifRect(view, static_cast<int>(gif.Width()),
                                  static_cast<int>(gif.Height()), enlargePicture);
    player.SetAnimationSpeed(kViewerAnimationSpeed);
    return player.Paint(gif, rect, DrawGifOptions(gif), underneath, systemWindowColor);
}

// ---------------------------------------------------------------- player

TGifPlayer::TGifPlayer(std::unique_ptr<TGifClock> clock)
    : clock_(clock ? std::move(clock) : MakeQtGifClock()) {}

// Cancels any pending wake-up before the members are destroyed.
TGifPlayer::~TGifPlayer() {
    StopPainters();
}

void TGifPlayer::SetAnimationSpeed(int percent) {
    // Takes effect at the next Paint; a running pass keeps the runSpeed_ copied then. With 0 the
    // first frame shows and the next wait never ends, and 200 halves each wait.
    speed_ = std::clamp(percent, 0, 1000);
}

// Unlike Finish, this drops the GIF pointer and releases every buffer.
void TGifPlayer::StopPainters() {
    ++generation_;  // wake-ups and draws of the old run see this and do nothing
    clock_->CancelWake();
    running_ = false;
    shownIndex_ = -1;
    gif_ = nullptr;
    art_.clear();
    screen_ = QImage();
    composite_ = QImage();
    scratch_ = QImage();
    snapshot_ = QImage();
    rect_ = QRect();
}

bool TGifPlayer::Paint(const codecs::TGIFImage& gif, const QRect& rect, GifDrawOptions options,
                       const QColor& underneath, const QColor& systemWindowColor) {
    StopPainters();
    // A screen of no size would divide by zero when frames are placed.
    if (gif.FrameCount() == 0 || gif.Width() == 0 || gif.Height() == 0 || rect.isEmpty()) {
        return false;
    }
    // The product is taken in 64 bits, so a huge rectangle cannot overflow int before it is
    // compared with the bitmap limit.
    if (std::int64_t{rect.width()} * rect.height() * 4 >
        static_cast<std::int64_t>(codecs::kMaxBitmapBytes)) {
        return false;
    }
    // With Animate cleared, a single frame is shown once and the run ends.
    if (gif.FrameCount() == 1) options &= static_cast<GifDrawOptions>(~(Threaded | Animate));

    // Disposals 2 and 3 need composite_ and scratch_. Disposal 2 also needs a snapshot of what
    // lies beneath when transparency is drawn, because RestoreArea copies it back.
    bool usesRestore = false;
    bool usesBackground = false;
    for (const auto& frame : gif.Frames()) {
        for (const auto& ext : frame->Extensions()) {
            if (ext->Kind() != codecs::GIFExtensionKind::GraphicControl) continue;
            const int d = static_cast<const codecs::TGIFGraphicControlExtension&>(*ext).Disposal();
            usesRestore = usesRestore || d == 2 || d == 3;
            usesBackground = usesBackground || d == 2;
        }
    }

    // Forced opaque because the surfaces are RGB32.
    const QRgb under = underneath.rgb() | 0xFF000000u;
    screen_ = QImage(rect.size(), QImage::Format_RGB32);
    if (screen_.isNull()) return false;
    screen_.fill(under);
    // With only disposals 0 and 1 and no ClearOnLoop, frames are drawn straight into screen_ and
    // no extra buffers are made.
    if (usesRestore || (options & ClearOnLoop)) {
        composite_ = screen_.copy();
        scratch_ = QImage(rect.size(), QImage::Format_RGB32);
        if ((usesBackground || (options & ClearOnLoop)) && (options & Transparent)) {
            snapshot_ = screen_.copy();
        }
        if (composite_.isNull() || scratch_.isNull() ||
            ((options & Transparent) && (usesBackground || (options & ClearOnLoop)) &&
             snapshot_.isNull())) {
            // A failed allocation releases what was made and reports failure, rather than running
            // without the buffers a disposal needs.
            StopPainters();
            return false;
        }
    }

    gif_ = &gif;
    rect_ = rect;
    options_ = options;
    // Copied so that SetAnimationSpeed during a run does not change that run's waits.
    runSpeed_ = speed_;
    background_ = GifBackgroundColor(gif, systemWindowColor).rgb() | 0xFF000000u;
    art_.assign(gif.FrameCount(), FrameArt{});
    // Reserved so that DrawFrame's resize does not normally allocate while frames are drawn.
    columns_.reserve(static_cast<std::size_t>(rect.width()));

    running_ = true;
    frameIndex_ = 0;
    shownIndex_ = -1;
    loopCount_ = 1;
    loopPoint_ = 0;
    loopingFound_ = false;
    pendingDelay_ = 0;  // the first frame shows at once
    disposal_ = 1;
    previousDisposal_ = 1;
    waitStart_ = clock_->NowMs();
    previousWait_ = 0;
    // Runs in this call until the first wait or the end. A single frame with pixels is already
    // shown, and the run finished, when Paint returns.
    Advance(Step::StartPass);
    return true;
}

// Keeps the GIF pointer and every buffer, so screen_ still holds the last picture.
void TGifPlayer::Finish() {
    ++generation_;
    clock_->CancelWake();
    running_ = false;
    shownIndex_ = -1;
}

void TGifPlayer::Advance(Step step) {
    // Any stop during the loop changes generation_, including a stop from OnFrameDrawn, and the
    // loop then returns without touching state.
    const std::uint64_t run = generation_;
    try {
        for (;;) {
            if (run != generation_ || !running_) return;
            switch (step) {
                case Step::StartPass:
                    // loopCount_ starts at 1, so a GIF without a loop extension plays one pass. A
                    // count of 3 set during the first pass gives three passes in all: the count
                    // drops to 2, 1 and 0 at the pass ends, and 0 stops here.
                    if (loopCount_ == 0 && !(options_ & LoopForever)) {
                        Finish();
                        return;
                    }
                    // Later passes restart at the frame that held the loop extension, not at frame
                    // 0.
                    frameIndex_ = loopPoint_;
                    framesInPass_ = 0;
                    step = Step::Frame;
                    break;
                case Step::Frame:
                    // A frame without pixels ends the pass early, just as the end of the frames
                    // does.
                    if (frameIndex_ >= gif_->FrameCount() ||
                        !gif_->Frame(frameIndex_).HasPixels()) {
                        step = Step::EndPass;
                        break;
                    }
                    ++framesInPass_;
                    Prepare(frameIndex_);  // during the wait, not when the frame is due
                    step = Step::Show;
                    // If a wait begins, the clock resumes at Show later. With no delay pending,
                    // the frame shows at once in this same loop.
                    if (BeginWait(step)) return;
                    break;
                case Step::Show:
                    ShowFrame();
                    if (run != generation_ || !running_) return;  // stopped from OnFrameDrawn
                    // The frame's own delay is what the next frame waits, so each frame stays up
                    // for its own delay.
                    pendingDelay_ = GifFrameDelay(gif_->Frame(frameIndex_));
                    ++frameIndex_;
                    step = (options_ & Animate) ? Step::Frame : Step::EndPass;
                    break;
                case Step::EndPass:
                    // -1, the endless count, is never decremented.
                    if (loopCount_ > 0) --loopCount_;
                    if (!((options_ & Animate) && (options_ & Loop))) {
                        Finish();
                        return;
                    }
                    step = Step::StartPass;
                    if (framesInPass_ == 0) {
                        // The frame at the loop point has nothing to show; passes like this one
                        // would follow each other without a pause. Nothing was ever shown when
                        // there is no delay pending, and nothing ever will be.
                        if (pendingDelay_ < 1) {
                            Finish();
                            return;
                        }
                        if (BeginWait(step)) return;
                    }
                    break;
            }
        }
    } catch (const std::exception&) {
        // A frame that cannot be drawn ends playing quietly; the last picture stays.
        if (run == generation_) Finish();
    }
}

// Returns false when no delay is pending, so the caller goes on at once. Otherwise it schedules
// resume and returns true, and Advance leaves its loop.
bool TGifPlayer::BeginWait(Step resume) {
    if (pendingDelay_ < 1) return false;
    const std::int64_t t = clock_->NowMs();
    const std::uint64_t run = generation_;
    // Captures the generation, so a wake-up that arrives after a stop is ignored.
    auto wake = [this, run, resume] {
        if (run == generation_) Advance(resume);
    };
    if (runSpeed_ < 1) {
        // Waits until stopped.
        waitStart_ = t;
        return true;
    }
    const std::int64_t wait = GifFrameWait(pendingDelay_, t - waitStart_, previousWait_, runSpeed_);
    // Kept for the overrun correction of the next wait.
    previousWait_ = wait;
    waitStart_ = t;
    // A late frame still goes through the event loop, so the window paints every frame.
    clock_->WakeAfter(std::max<std::int64_t>(wait, 0), std::move(wake));
    return true;
}

// Renders each frame's palette picture and mask once and caches them in art_, and later passes
// reuse them. A render that is not 8-bit throws, and Advance turns that into a quiet stop.
void TGifPlayer::Prepare(std::size_t index) {
    FrameArt& art = art_[index];
    if (art.prepared) return;
    art.bitmap = gif_->RenderFrame(index, codecs::TGIFImage::kTrueColorDisplay);
    art.mask = gif_->FrameMask(index);
    if (art.bitmap != nullptr) {
        if (art.bitmap->Format() != codecs::PixelFormat::Bpp8) throw std::runtime_error("frame");
        art.colors.fill(0xFF000000u);  // indices past the palette are black
        // At most 256 entries, the range of an 8-bit index.
        const std::size_t n = std::min<std::size_t>(art.bitmap->palette.size(), 256);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& c = art.bitmap->palette[i];
            art.colors[i] = qRgb(c.r, c.g, c.b);
        }
    }
    // A mask that is not 1-bit or differs in size from the picture is dropped, so DrawFrame never
    // reads mask rows the picture lacks; the frame is then drawn without transparency.
    if (art.mask != nullptr &&
        (art.bitmap == nullptr || art.mask->Format() != codecs::PixelFormat::Bpp1 ||
         art.mask->Width() != art.bitmap->Width() || art.mask->Height() != art.bitmap->Height())) {
        art.mask = nullptr;
    }
    art.prepared = true;
}

// Maps the frame's place in the logical screen onto the target rectangle, rounding each edge.
// Example: a logical width of 100 drawn 250 wide, with a frame at left 10 and width 20, gives
// columns 25 to 74.
QRect TGifPlayer::FrameArea(const codecs::TGIFSubImage& frame) const {
    const std::int64_t w = rect_.width();
    const std::int64_t h = rect_.height();
    const std::int64_t sw = gif_->Width();
    const std::int64_t sh = gif_->Height();
    const std::int64_t left = MulDivRound(frame.Left(), w, sw);
    const std::int64_t right = MulDivRound(std::int64_t{frame.Left()} + frame.Width(), w, sw);
    const std::int64_t top = MulDivRound(frame.Top(), h, sh);
    const std::int64_t bottom = MulDivRound(std::int64_t{frame.Top()} + frame.Height(), h, sh);
    // A frame far outside a tiny logical screen may land beyond int; it is cut at a bound far
    // outside any rectangle, which only moves pixels that are never seen.
    const auto fit = [](std::int64_t v) {
        return static_cast<int>(std::clamp(v, -kBound, kBound));
    };
    // QPoint corners are inclusive, hence the -1 on the exclusive right and bottom edges.
    return QRect(QPoint(fit(left), fit(top)), QPoint(fit(right) - 1, fit(bottom) - 1));
}

// Resets an area of composite_, either to the snapshot of what lay beneath the GIF (when
// transparency is drawn and a snapshot exists) or to the GIF's background colour.
void TGifPlayer::RestoreArea(const QRect& area) {
    const QRect r = area & composite_.rect();
    if (r.isEmpty()) return;
    const bool copy = (options_ & Transparent) && !snapshot_.isNull();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(composite_.scanLine(y)) + r.left();
        if (copy) {
            const auto* src = reinterpret_cast<const QRgb*>(snapshot_.constScanLine(y)) + r.left();
            std::memcpy(dst, src, sizeof(QRgb) * static_cast<std::size_t>(r.width()));
        } else {
            std::fill(dst, dst + r.width(), background_);
        }
    }
}

void TGifPlayer::DrawFrame(QImage& surface, const FrameArt& art, const QRect& area, bool masked) {
    const codecs::TBitmap& bitmap = *art.bitmap;
    const QRect r = area & surface.rect();
    if (r.isEmpty() || bitmap.Empty()) return;
    const std::int64_t srcW = bitmap.Width();
    const std::int64_t srcH = bitmap.Height();
    // Nearest source pixel for each target column, as a stretching copy picks them.
    columns_.resize(static_cast<std::size_t>(r.width()));
    for (int x = r.left(); x <= r.right(); ++x) {
        columns_[static_cast<std::size_t>(x - r.left())] =
            static_cast<int>((x - area.left()) * srcW / area.width());
    }
    const codecs::TBitmap* mask = masked ? art.mask : nullptr;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto sy = static_cast<std::uint32_t>((y - area.top()) * srcH / area.height());
        const std::uint8_t* src = bitmap.Row(sy);
        const std::uint8_t* maskRow = mask != nullptr ? mask->Row(sy) : nullptr;
        auto* dst = reinterpret_cast<QRgb*>(surface.scanLine(y)) + r.left();
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const int sx = columns_[i];
            // A set mask bit skips the pixel and keeps what is beneath. Bits run from the high
            // bit, so source column 10 tests bit 0x20 of byte 1.
            if (maskRow != nullptr && (maskRow[sx >> 3] & (0x80u >> (sx & 7))) != 0) continue;
            // colors has 256 entries, so any 8-bit index is in range.
            dst[i] = art.colors[src[sx]];
        }
    }
}

void TGifPlayer::ShowFrame() {
    const codecs::TGIFSubImage& frame = gif_->Frame(frameIndex_);
    // A frame without a control extension is handled as disposal 1.
    disposal_ = 1;
    for (const auto& ext : frame.Extensions()) {
        // Only the first loop extension counts. A count of 0, or LoopForever, makes the run
        // endless (-1).
        if (ext->Kind() == codecs::GIFExtensionKind::Loop && !loopingFound_) {
            const auto& loop = static_cast<const codecs::TGIFAppExtNSLoop&>(*ext);
            loopingFound_ = true;
            loopCount_ = loop.loopCount == 0 || (options_ & LoopForever) ? -1 : loop.loopCount;
            loopPoint_ = frameIndex_;
        } else if (ext->Kind() == codecs::GIFExtensionKind::GraphicControl) {
            disposal_ = static_cast<const codecs::TGIFGraphicControlExtension&>(*ext).Disposal();
        }
    }

    // True only when Paint made composite_ and scratch_.
    const bool buffered = !composite_.isNull();
    QImage* surface = nullptr;
    // Disposals 0 to 2 draw onto the lasting picture. Disposal 3 draws onto screen_ after a
    // disposal of 0 or 1, or onto scratch_ after 2 or 3 when buffered, leaving composite_ as it
    // was. Reserved values, and disposal 3 in the other cases, draw nothing.
    switch (disposal_) {
        case 0:
        case 1:
        case 2:
            surface = buffered ? &composite_ : &screen_;
            break;
        case 3:
            if (previousDisposal_ <= 1) {
                surface = &screen_;
            } else if (previousDisposal_ <= 3 && buffered) {
                surface = &scratch_;
            }
            break;
        default:  // reserved values
            break;
    }
    if (surface != nullptr) {
        const FrameArt& art = art_[frameIndex_];
        const QRect area = FrameArea(frame);
        // Only frame 0's area is reset, so with ClearOnLoop a new pass does not start over that
        // area of the last pass's picture.
        if ((options_ & ClearOnLoop) && frameIndex_ == 0 && buffered) RestoreArea(area);
        if (surface == &scratch_) {
            // scratch_ starts as a copy of composite_ every time.
            std::memcpy(scratch_.bits(), composite_.constBits(),
                        static_cast<std::size_t>(composite_.sizeInBytes()));
        }
        if (art.bitmap != nullptr) {
            DrawFrame(*surface, art, area, (options_ & Transparent) && frame.Transparent());
        }
        if (surface != &screen_) {
            // All surfaces have the same size and format, so a raw copy brings the whole picture
            // into screen_.
            std::memcpy(screen_.bits(), surface->constBits(),
                        static_cast<std::size_t>(surface->sizeInBytes()));
        }
        // Disposal 2 clears the frame's area after it has been shown, so the next frame starts on
        // the background there.
        if (disposal_ == 2 && buffered) RestoreArea(area);
        shownIndex_ = static_cast<int>(frameIndex_);
    }
    previousDisposal_ = disposal_;
    // Called last, after all state is updated, because the callback may stop the player; Advance
    // checks the generation right after this returns.
    if (surface != nullptr && OnFrameDrawn) OnFrameDrawn(rect_);
}

}  // namespace quvel::view
