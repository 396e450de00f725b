#include <gtest/gtest.h>

#include "input/MouseDispatch.h"

namespace quvel::input {
namespace {

using namespace mouse_text;

// Records what the dispatcher asks for, in order.
class MouseDispatchTest : public ::testing::Test {
  protected:
    TMouseDispatch Make(int waitMs) {
        return TMouseDispatch(
            {[this](const QString& t) { log_.push_back(t); },
             [this] { log_.push_back(u"drag"_qs); }, [this](int ms) { waits_.push_back(ms); }},
            waitMs);
    }
    static MouseState Left() { return {.left = true}; }
    static MouseState Right() { return {.right = true}; }
    static MouseState Middle() { return {.middle = true}; }
    static MouseState Double(MouseState s) {
        s.doubleClick = true;
        return s;
    }

    std::vector<QString> log_;
    std::vector<int> waits_;
    const TMouseDispatch::ViewState fits_{
        .hasSource = true, .scaledLarger = false, .hasScaled = true};
    const TMouseDispatch::ViewState large_{
        .hasSource = true, .scaledLarger = true, .hasScaled = true};
};

TEST_F(MouseDispatchTest, WaitIsDoubleClickTimeLessTwoHundred) {
    EXPECT_EQ(DoubleClickWaitMs(500), 300);
    EXPECT_EQ(DoubleClickWaitMs(200), 0);
    EXPECT_EQ(DoubleClickWaitMs(150), 0);
}

TEST_F(MouseDispatchTest, RightClickRunsAtTheEndOfTheWait) {
    auto d = Make(300);
    d.MouseDown(MouseButton::Right, Right(), {5, 5}, fits_);
    EXPECT_EQ(waits_, std::vector<int>{300});
    EXPECT_FALSE(d.MouseUp(MouseButton::Right, {5, 5}, fits_));
    EXPECT_TRUE(log_.empty());
    d.WaitElapsed(fits_);
    EXPECT_EQ(log_, std::vector<QString>{kRightClick});
}

TEST_F(MouseDispatchTest, DoubleClickInsideTheWaitCancelsTheFirstPress) {
    for (auto [button, state, text] :
         {std::tuple{MouseButton::Right, Right(), kRightDoubleClick},
          std::tuple{MouseButton::Middle, Middle(), kMiddleDoubleClick}}) {
        log_.clear();
        auto d = Make(300);
        d.MouseDown(button, state, {1, 1}, fits_);
        d.MouseUp(button, {1, 1}, fits_);
        d.MouseDown(button, Double(state), {1, 1}, fits_);
        d.WaitElapsed(fits_);
        d.MouseUp(button, {1, 1}, fits_);
        EXPECT_EQ(log_, std::vector<QString>{text});
        EXPECT_TRUE(d.DoubleClicked());
    }
}

TEST_F(MouseDispatchTest, SecondPressAfterTheWaitRunsBoth) {
    auto d = Make(300);
    d.MouseDown(MouseButton::Right, Right(), {1, 1}, fits_);
    d.WaitElapsed(fits_);
    d.MouseDown(MouseButton::Right, Double(Right()), {1, 1}, fits_);
    EXPECT_EQ(log_, (std::vector<QString>{kRightClick, kRightDoubleClick}));
}

TEST_F(MouseDispatchTest, LeftClickOnAFittedPictureThenDragStart) {
    auto d = Make(300);
    d.MouseDown(MouseButton::Left, Left(), {10, 10}, fits_);
    EXPECT_TRUE(d.MouseUp(MouseButton::Left, {12, 14}, fits_));  // fits: moved still clicks
    d.WaitElapsed(fits_);
    EXPECT_EQ(log_, (std::vector<QString>{kLeftClick, u"drag"_qs}));
}

TEST_F(MouseDispatchTest, LeftDoubleClickRunsTheClickTwiceAndNoDrag) {
    auto d = Make(300);
    d.MouseDown(MouseButton::Left, Left(), {10, 10}, large_);
    d.MouseUp(MouseButton::Left, {10, 10}, large_);
    d.MouseDown(MouseButton::Left, Double(Left()), {10, 10}, large_);
    d.WaitElapsed(large_);
    d.MouseUp(MouseButton::Left, {10, 10}, large_);
    EXPECT_EQ(log_, (std::vector<QString>{kLeftClick, kLeftDoubleClick, kLeftClick}));
    EXPECT_EQ(d.MouseDownPos(), QPoint(10, 10));
}

TEST_F(MouseDispatchTest, ReleaseAfterPanningALargePictureIsNoClick) {
    auto d = Make(300);
    d.MouseDown(MouseButton::Left, Left(), {10, 10}, large_);
    d.WaitElapsed(large_);
    EXPECT_FALSE(d.MouseUp(MouseButton::Left, {40, 10}, large_));
    EXPECT_EQ(log_, std::vector<QString>{u"drag"_qs});
    // Without a still picture (an animation), any release is a click.
    log_.clear();
    d.MouseDown(MouseButton::Left, Left(), {10, 10}, {});
    EXPECT_TRUE(d.MouseUp(MouseButton::Left, {40, 10}, {}));
    d.WaitElapsed({});
    EXPECT_EQ(log_, std::vector<QString>{kLeftClick});  // no scaled picture: no drag
}

TEST_F(MouseDispatchTest, WholeStateSetsMustMatch) {
    struct Case {
        MouseButton button;
        MouseState state;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {MouseButton::Right, {.ctrl = true, .right = true, .doubleClick = true}, {}},
        {MouseButton::Middle,
         {.ctrl = true, .middle = true, .doubleClick = true},
         {kMiddleDoubleClick}},
        {MouseButton::Left, {.shift = true, .left = true, .doubleClick = true}, {}},
        {MouseButton::Right, {.left = true, .right = true}, {}},
        {MouseButton::Middle, {.alt = true, .middle = true}, {}},
        {MouseButton::Right, {.right = true}, {kRightClick}},
    };
    for (const Case& c : cases) {
        log_.clear();
        auto d = Make(0);  // no wait: decided at once
        d.MouseDown(c.button, c.state, {0, 0}, {});
        EXPECT_EQ(log_, c.expected);
        EXPECT_TRUE(waits_.empty());
    }
    // The release does not look at modifiers: Shift + left click is a click.
    log_.clear();
    auto d = Make(0);
    d.MouseDown(MouseButton::Left, {.shift = true, .left = true}, {3, 3}, large_);
    EXPECT_TRUE(d.MouseUp(MouseButton::Left, {3, 3}, large_));
}

TEST_F(MouseDispatchTest, WheelRunsOneCommandPerTurnOnlyWithFocus) {
    auto d = Make(300);
    d.Wheel(-120, true);
    d.Wheel(-720, true);
    d.Wheel(0, true);
    d.Wheel(120, true);
    d.Wheel(-120, false);
    EXPECT_EQ(log_, (std::vector<QString>{kWheelDown, kWheelDown, kWheelUp, kWheelUp}));
}

}  // namespace
}  // namespace quvel::input
