/*
 * Checks that TDisplayTarget, once Set has given it the view's rectangle, the enlarge flag and a
 * stretch mode, prepares a decoded picture as a copy scaled to its fit-to-window size in that
 * mode, and prepares nothing when it has no view, when the picture would be shown at its own size,
 * for a null image or after Clear. It also checks that the function from PrepareFunction keeps the
 * target alive.
 */
#include <gtest/gtest.h>

#include "../ImageFixture.h"
#include "app/DisplayTarget.h"

namespace quvel::app {
namespace {

using fixtures::Noise;

TEST(DisplayTarget, CopiesAreTheFittedPictureInTheViewsMode) {
    const QImage picture = Noise(900, 600, 42);
    // A 400 x 300 client with a 20-pixel dock gives a 401 x 281 view.
    const view::TViewRect rect = view::ComputeViewRect({400, 300}, 20, false);
    for (view::StretchMode mode : {view::StretchMode::Quality, view::StretchMode::Speed}) {
        TDisplayTarget target;
        target.Set({rect, false, mode});
        const auto copy = target.Prepare(picture);
        ASSERT_NE(copy, nullptr);
        // A default ZoomState is not zoomed, so this is the plain fit size.
        const QSize fit =
            view::ComputeDisplaySize(900, 600, rect, view::DisplayMode::FitToWindow, {}, false)
                .size;
        EXPECT_EQ(copy->scaledSize, fit);
        EXPECT_EQ(copy->mode, TDisplayTarget::ModeTag(mode));
        // Exactly what the window would scale itself.
        EXPECT_EQ(copy->image, view::ScalePart(picture, fit, QRect({0, 0}, fit), mode));
    }
}

TEST(DisplayTarget, NoCopyWithoutAViewOrForAPictureAtItsOwnSize) {
    const view::TViewRect rect = view::ComputeViewRect({400, 300}, 0, false);
    TDisplayTarget target;
    EXPECT_EQ(target.Prepare(Noise(900, 600, 42)), nullptr);
    target.Set({rect, false, view::StretchMode::Quality});
    EXPECT_NE(target.Prepare(Noise(900, 600, 42)), nullptr);
    // Smaller than the view: shown at its own size unless enlarging is on.
    EXPECT_EQ(target.Prepare(Noise(100, 80, 42)), nullptr);
    target.Set({rect, true, view::StretchMode::Quality});
    const auto enlarged = target.Prepare(Noise(100, 80, 42));
    ASSERT_NE(enlarged, nullptr);
    EXPECT_GT(enlarged->scaledSize.width(), 100);
    EXPECT_EQ(target.Prepare(QImage()), nullptr);
    target.Clear();
    EXPECT_EQ(target.Prepare(Noise(900, 600, 42)), nullptr);
    // The loader's function keeps the target alive and asks it.
    auto shared = std::make_shared<TDisplayTarget>();
    const imaging::TPrepareDisplay prepare = TDisplayTarget::PrepareFunction(shared);
    EXPECT_EQ(prepare(Noise(900, 600, 42)), nullptr);
    shared->Set({rect, false, view::StretchMode::Speed});
    // The function still holds the target, so the Set made just before reset stays in force.
    shared.reset();
    EXPECT_NE(prepare(Noise(900, 600, 42)), nullptr);
}

}  // namespace
}  // namespace quvel::app
