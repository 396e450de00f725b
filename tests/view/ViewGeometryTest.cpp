/*
 * Tests the pure geometry helpers behind the picture view: the view rectangle, aspect fitting,
 * percent rounding, display size by mode and zoom, zoom steps, drag steps, scroll clamping and
 * centering. Most cases share kView, built once from a 1000x626 area with a 26-pixel top offset.
 * Each expected value can be traced by hand from these numbers.
 */
#include <gtest/gtest.h>

#include "view/ViewGeometry.h"

namespace quvel::view {
namespace {

// Gives Top 26, Height 601 (626 - 26 + 1) and Width 1001 (1000 + 1). Passing true drops the
// offset, so Top becomes 0 and Height 627.
const TViewRect kView = ComputeViewRect({1000, 626}, 26, false);

TEST(ViewGeometry, ViewRectIsOneLargerThanTheArea) {
    EXPECT_EQ(kView, (TViewRect{26, 0, 1000, 626, 601, 1001}));
    EXPECT_EQ(ComputeViewRect({1000, 626}, 26, true).Top, 0);
    EXPECT_EQ(ComputeViewRect({1000, 626}, 26, true).Height, 627);
}

// The aspect ratio is kept and the result truncates: 2000x1000 in 1001x601 scales by 1001/2000 to
// 1001x500.5, which becomes 1001x500. 3x1000 in 100x100 gives a width of 0.3, which becomes 0. A
// zero width gives 0x0.
TEST(ViewGeometry, FitSize) {
    struct Case {
        int w, h, maxW, maxH;
        QSize expected;
    };
    for (const Case& c :
         {Case{2000, 1000, 1001, 601, {1001, 500}}, Case{1000, 2000, 1001, 601, {300, 601}},
          Case{500, 500, 1001, 601, {601, 601}},
          Case{10, 5, 1001, 601, {1001, 500}},  // small pictures grow to the box
          Case{3, 1000, 100, 100, {0, 100}},
          Case{60000, 50000, 1920, 1080, {1296, 1080}},  // no 32-bit overflow
          Case{0, 10, 100, 100, {0, 0}}}) {
        EXPECT_EQ(FitSize(c.w, c.h, c.maxW, c.maxH), c.expected) << c.w << "x" << c.h;
    }
}

// Exact halves go to the even neighbour: 1.5 becomes 2, 2.5 becomes 2 and 3.5 becomes 4. 101 at 1
// % is 1.01, which rounds to 1.
TEST(ViewGeometry, PercentScalingRoundsHalvesToEven) {
    struct Case {
        int value, percent, expected;
    };
    for (const Case& c :
         {Case{3, 50, 2}, Case{5, 50, 2}, Case{7, 50, 4}, Case{1, 150, 2}, Case{200, 500, 1000},
          Case{2000, 37, 740}, Case{101, 1, 1}, Case{150, 1, 2}, Case{250, 1, 2}}) {
        EXPECT_EQ(ScaleByPercent(c.value, c.percent), c.expected) << c.value << "@" << c.percent;
    }
}

// The fitted size comes from the rounded percent, not from FitSize. 1001/2000 = 50.05 % rounds to
// 50, which gives 1000x500 and not 1001x500. Without enlarge, small pictures stay at 100 %. A
// Zoomed state uses its percent in either mode, and ActualSize ignores an unzoomed percent of 37.
TEST(ViewGeometry, DisplaySizeByModeZoomAndEnlarge) {
    struct Case {
        int w, h;
        DisplayMode mode;
        ZoomState zoom;
        bool enlarge;
        RescaleResult expected;
    };
    const Case cases[] = {
        {2000, 1000, DisplayMode::FitToWindow, {}, false, {{1000, 500}, 50}},
        {200, 100, DisplayMode::FitToWindow, {}, false, {{200, 100}, 100}},
        // 1001/200 = 500.5 % and 601/100 = 601 %: the smaller, 500.5, rounds to even 500
        {200, 100, DisplayMode::FitToWindow, {}, true, {{1000, 500}, 500}},
        {2000, 1000, DisplayMode::ActualSize, {37, false}, false, {{2000, 1000}, 100}},
        {2000, 1000, DisplayMode::ActualSize, {150, true}, false, {{3000, 1500}, 150}},
        {2000, 1000, DisplayMode::FitToWindow, {150, true}, false, {{3000, 1500}, 150}},
        // more than 200 times taller than the view: 0 % and an empty picture
        {10, 200000, DisplayMode::FitToWindow, {}, false, {{0, 0}, 0}},
    };
    for (const Case& c : cases) {
        const RescaleResult r = ComputeDisplaySize(c.w, c.h, kView, c.mode, c.zoom, c.enlarge);
        EXPECT_EQ(r.size, c.expected.size) << c.w << "x" << c.h;
        EXPECT_EQ(r.ZoomPercent, c.expected.ZoomPercent) << c.w << "x" << c.h;
    }
}

// Steps are 10 points, kept within 1 to 1600. A step that would leave that range is skipped whole:
// 1595 stays, 1590 becomes 1600, 11 becomes 1, and 10 and 7 stay. Zoomed is set even when the
// percent does not move.
TEST(ViewGeometry, ZoomStepsStopAtTheirLimitsButAlwaysSetZoomed) {
    ZoomState z{37, false};
    for (int expected : {47, 57, 67}) {
        z = ZoomIn(z);
        EXPECT_EQ(z.ZoomPercent, expected);
        EXPECT_TRUE(z.Zoomed);
    }
    EXPECT_EQ(ZoomIn({1595, false}).ZoomPercent, 1595);
    EXPECT_TRUE(ZoomIn({1595, false}).Zoomed);
    EXPECT_EQ(ZoomIn({1590, false}).ZoomPercent, 1600);
    EXPECT_EQ(ZoomOut({10, false}).ZoomPercent, 10);
    EXPECT_TRUE(ZoomOut({10, false}).Zoomed);
    EXPECT_EQ(ZoomOut({11, false}).ZoomPercent, 1);
    ZoomState down{37, false};
    for (int expected : {27, 17, 7, 7}) {
        down = ZoomOut(down);
        EXPECT_EQ(down.ZoomPercent, expected);
    }
}

TEST(ViewGeometry, DragStepsAreAllOrNothingPerAxis) {
    const QSize wide(kView.Width + 9, 300);  // accepts x from 0 to 9; narrower than the view in y
    struct Case {
        QPoint scroll, last, now, expected;
    };
    // The new offset is scroll + (last - now) per axis, accepted only inside 0 to (picture -
    // view). In the second case x is 5 + 4 = 9, which is accepted. In the third it is 5 + 5 = 10,
    // so x stays 5.
    for (const Case& c : {
             Case{{0, 0}, {100, 100}, {95, 50}, {5, 0}},    // y never moves: picture too short
             Case{{5, 0}, {100, 100}, {96, 100}, {9, 0}},   // up to the last column exactly
             Case{{5, 0}, {100, 100}, {95, 100}, {5, 0}},   // one past: dropped whole
             Case{{5, 0}, {100, 100}, {110, 100}, {5, 0}},  // fast drag past the left edge
             Case{{5, 0}, {100, 100}, {105, 100}, {0, 0}},
         }) {
        EXPECT_EQ(DragStep(c.scroll, c.last, c.now, wide, kView), c.expected)
            << c.now.x() << "," << c.now.y();
    }
    const QSize tall(500, kView.Height + 20);
    // y is 10 + (50 - 40) = 20. x stays 0 because the 500-wide picture is narrower than the
    // 1001-wide view.
    EXPECT_EQ(DragStep({0, 10}, {0, 50}, {30, 40}, tall, kView), QPoint(0, 20));
}

// The ranges are x 0 to 9 and y 0 to 4, so (50, -3) becomes (9, 0). A picture smaller than the
// view always clamps to (0, 0).
TEST(ViewGeometry, ClampPullsOffsetsIntoTheDragRange) {
    const QSize wide(kView.Width + 9, kView.Height + 4);
    EXPECT_EQ(ClampScrollPos({50, -3}, wide, kView), QPoint(9, 0));
    EXPECT_EQ(ClampScrollPos({7, 3}, wide, kView), QPoint(7, 3));
    EXPECT_EQ(ClampScrollPos({7, 3}, {10, 10}, kView), QPoint(0, 0));
}

// x = (1001 - 201) / 2 = 400 and y = 26 + (601 - 101) / 2 = 276. An axis larger than the view
// starts at its edge. Any side over the view counts as larger, but equal sizes do not.
TEST(ViewGeometry, CenterOriginDecidesEachAxisByItself) {
    EXPECT_EQ(CenterOrigin(kView, 201, 101), QPoint(400, 26 + 250));
    EXPECT_EQ(CenterOrigin(kView, 2000, 101), QPoint(0, 26 + 250));
    EXPECT_EQ(CenterOrigin(kView, 201, 700), QPoint(400, 26));
    EXPECT_TRUE(IsLargerThanView(kView, 1002, 10));
    EXPECT_FALSE(IsLargerThanView(kView, 1001, 601));
}

}  // namespace
}  // namespace quvel::view
