/*
 * Drives TMouseDispatch with press, release, wait-elapsed and wheel calls, and checks which
 * command texts, drag starts and waits it asks for, in order. Make builds each dispatcher with
 * three callbacks that write into the fixture's two logs, so every dispatcher a test makes shares
 * those logs. A click that could still become a double click is held until WaitElapsed is called.
 */
#include <gtest/gtest.h>

#include "input/MouseBindings.h"
#include "input/MouseDispatch.h"

namespace quvel::input {
namespace {

const QString kLeftClick = mouse_text::LeftClick.toString();
const QString kRightClick = mouse_text::RightClick.toString();
const QString kLeftDoubleClick = mouse_text::LeftDoubleClick.toString();
const QString kRightDoubleClick = mouse_text::RightDoubleClick.toString();
const QString kWheelDoubleClick = mouse_text::WheelDoubleClick.toString();
const QString kWheelDown = mouse_text::WheelDown.toString();
const QString kWheelUp = mouse_text::WheelUp.toString();
const QString kDrag = u"drag"_qs;

// The button goes into both of MousePress's first two fields, and the double-click flag is the
// fourth field.
MousePress Press(Qt::MouseButton button, bool doubleClick = false,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {button, button, modifiers, doubleClick};
}

// Records what the dispatcher asks for, in order: command texts, "drag", and the waits.
class MouseDispatchTest : public ::testing::Test {
protected:
    // waitMs is passed on to the dispatcher. The three callbacks record a command text, a drag
    // start as kDrag, and a requested wait in milliseconds.
    TMouseDispatch Make(int waitMs) {
        return TMouseDispatch(
            {[this](const QString& t) { log_.push_back(t); }, [this] { log_.push_back(kDrag); },
             [this](int ms) { waits_.push_back(ms); }},
            waitMs);
    }
    std::vector<QString> log_;
    std::vector<int> waits_;
};

TEST_F(MouseDispatchTest, WaitIsDoubleClickTimeLessTwoHundred) {
    // Worked numbers: 500 gives 500 - 200 = 300, and both 200 and 150 give 0 rather than a
    // negative wait.
    EXPECT_EQ(DoubleClickWaitMs(500), 300);
    EXPECT_EQ(DoubleClickWaitMs(200), 0);
    EXPECT_EQ(DoubleClickWaitMs(150), 0);
}

TEST_F(MouseDispatchTest, RightClickRunsAtTheEndOfTheWaitOrAtOnceWithoutOne) {
    // A right press asks for one wait of 300 ms and runs nothing. The release returns false, and
    // the right click runs only when the wait elapses.
    auto d = Make(300);
    d.MouseDown(Press(Qt::RightButton), {5, 5}, true);
    EXPECT_EQ(waits_, std::vector<int>{300});
    EXPECT_FALSE(d.MouseUp(Qt::RightButton, {5, 5}, true, false));
    EXPECT_TRUE(log_.empty());
    d.WaitElapsed(true);
    EXPECT_EQ(log_, std::vector<QString>{kRightClick});

    log_.clear();
    // The wait for 150 ms is 0, so the right click runs inside MouseDown. waits_ still holds only
    // the first dispatcher's 300, so no wait was asked for.
    auto quick = Make(DoubleClickWaitMs(150));
    quick.MouseDown(Press(Qt::RightButton), {5, 5}, true);
    EXPECT_EQ(log_, std::vector<QString>{kRightClick});
    EXPECT_EQ(waits_.size(), 1u);
}

TEST_F(MouseDispatchTest, DoubleClickInsideTheWaitCancelsTheFirstPress) {
    for (auto [button, text] : {std::pair{Qt::RightButton, kRightDoubleClick},
                                std::pair{Qt::MiddleButton, kWheelDoubleClick}}) {
        log_.clear();
        auto d = Make(300);
        // The second press carries the double-click flag and comes before WaitElapsed, so the held
        // single click is dropped and only the double-click command runs.
        d.MouseDown(Press(button), {1, 1}, true);
        d.MouseUp(button, {1, 1}, true, false);
        d.MouseDown(Press(button, true), {1, 1}, true);
        d.WaitElapsed(true);
        d.MouseUp(button, {1, 1}, true, false);
        EXPECT_EQ(log_, std::vector<QString>{text});
        EXPECT_TRUE(d.DoubleClicked());
    }
}

TEST_F(MouseDispatchTest, SecondPressAfterTheWaitRunsBoth) {
    auto d = Make(300);
    d.MouseDown(Press(Qt::RightButton), {1, 1}, true);
    d.WaitElapsed(true);
    // The elapsed wait already ran the single click, so the double press adds its own command
    // after it.
    d.MouseDown(Press(Qt::RightButton, true), {1, 1}, true);
    EXPECT_EQ(log_, (std::vector<QString>{kRightClick, kRightDoubleClick}));
}

TEST_F(MouseDispatchTest, ModifiersSpoilTheDoubleClickButNotTheRelease) {
    auto d = Make(300);
    // A Control-held double press runs nothing. A Shift-held left press still clicks on release,
    // and MouseUp returns true for that click.
    d.MouseDown(Press(Qt::RightButton, true, Qt::ControlModifier), {1, 1}, true);
    EXPECT_TRUE(log_.empty());
    d.MouseDown(Press(Qt::LeftButton, false, Qt::ShiftModifier), {3, 3}, true);
    EXPECT_TRUE(d.MouseUp(Qt::LeftButton, {3, 3}, true, true));
    EXPECT_EQ(log_, std::vector<QString>{kLeftClick});
}

TEST_F(MouseDispatchTest, LeftClickOnAFittedPictureThenDragStart) {
    auto d = Make(300);
    d.MouseDown(Press(Qt::LeftButton), {10, 10}, true);
    EXPECT_TRUE(d.MouseUp(Qt::LeftButton, {12, 14}, true, false));  // fits: moved still clicks
    // The click runs at release, before the wait ends. The drag start comes only when the wait
    // elapses, so kLeftClick is logged first.
    d.WaitElapsed(true);
    EXPECT_EQ(log_, (std::vector<QString>{kLeftClick, kDrag}));
}

TEST_F(MouseDispatchTest, LeftDoubleClickRunsTheClickTwiceAndNoDrag) {
    auto d = Make(300);
    d.MouseDown(Press(Qt::LeftButton), {10, 10}, true);
    d.MouseUp(Qt::LeftButton, {10, 10}, true, true);
    d.MouseDown(Press(Qt::LeftButton, true), {10, 10}, true);
    d.WaitElapsed(true);
    d.MouseUp(Qt::LeftButton, {10, 10}, true, true);
    // Trace: the first release clicks and the double press runs its command at once. The elapsed
    // wait then starts no drag, and the second release clicks again. The down position stays at
    // the first press.
    EXPECT_EQ(log_, (std::vector<QString>{kLeftClick, kLeftDoubleClick, kLeftClick}));
    EXPECT_EQ(d.MouseDownPos(), QPoint(10, 10));
}

TEST_F(MouseDispatchTest, ReleaseAfterPanningIsNoClickAndNoScaledPictureNoDrag) {
    auto d = Make(300);
    d.MouseDown(Press(Qt::LeftButton), {10, 10}, true);
    d.WaitElapsed(true);
    // After the wait the drag has started. A release 30 pixels to the right with a true last
    // argument is no click, so MouseUp returns false.
    EXPECT_FALSE(d.MouseUp(Qt::LeftButton, {40, 10}, true, true));
    EXPECT_EQ(log_, std::vector<QString>{kDrag});

    log_.clear();
    // With false at press and at WaitElapsed, no drag starts. With a false last argument the same
    // 30-pixel move still counts as a click.
    d.MouseDown(Press(Qt::LeftButton), {10, 10}, false);
    EXPECT_TRUE(d.MouseUp(Qt::LeftButton, {40, 10}, false, false));  // an animation: a click
    d.WaitElapsed(false);
    EXPECT_EQ(log_, std::vector<QString>{kLeftClick});
}

TEST_F(MouseDispatchTest, WheelRunsOneCommandPerTurnOnlyWithFocus) {
    auto d = Make(300);
    d.Wheel({0, -120}, true);
    // A turn of -120 and one of -720 each run a single WheelDown, and the unfocused turn adds
    // nothing to the log.
    d.Wheel({0, -720}, true);
    d.Wheel({0, 0}, true);
    d.Wheel({0, 120}, true);
    d.Wheel({0, -120}, false);
    EXPECT_EQ(log_, (std::vector<QString>{kWheelDown, kWheelDown, kWheelUp, kWheelUp}));
}

}  // namespace
}  // namespace quvel::input
