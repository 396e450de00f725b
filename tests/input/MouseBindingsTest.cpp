/*
 * Tests the mouse side of bindings. It covers the fixed event texts in mouse_text and
 * MouseEventTexts, and FindMouseCommand, which matches a text inside each command's binding in
 * kMouseOrder. It also covers ExecuteMouseCommand, which hands the first match to a runner.
 * MouseDownText, WheelText and LeftReleaseIsClick turn raw button, wheel and release data into
 * those texts or decisions.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Printers.h"
#include "input/MouseBindings.h"

namespace quvel::input {

namespace {

using namespace mouse_text;

// Builds mouse settings from each mouse-bindable command's DefaultMouse.
settings::TMouseSettings DefaultMouse() {
    settings::TMouseSettings mouse;
    for (const TCommandInfo& info : Commands()) {
        if (info.HasMouseBinding) {
            *MouseBinding(mouse, info.Command) = QString::fromUtf8(info.DefaultMouse);
        }
    }
    return mouse;
}

// There are eight texts and none contains another. Matching is by substring, so a text inside
// another would let a binding for the longer event also catch the shorter one.
TEST(MouseEventTexts, NoTextOccursInsideAnother) {
    const QStringList texts = MouseEventTexts();
    ASSERT_EQ(texts.size(), 8);
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            if (&a == &b) continue;
            EXPECT_FALSE(a.contains(b)) << a.toStdString() << " " << b.toStdString();
        }
    }
}

struct MouseCase {
    const char* what;
    QStringView text;
    std::optional<TCommand> expected;
};

TEST(FindMouseCommand, DefaultBindings) {
    const settings::TMouseSettings mouse = DefaultMouse();
    // The defaults bind nothing to a plain right or left click. An empty text matches nothing,
    // even though it is inside every string.
    const MouseCase cases[] = {
        {"wheel toward the user", WheelDown, TCommand::NextImage},
        {"wheel away", WheelUp, TCommand::PrevImage},
        {"right double click", RightDoubleClick, TCommand::Delete},
        {"wheel click", WheelClick, TCommand::FullScreen},
        {"right click", RightClick, std::nullopt},
        {"left click", LeftClick, std::nullopt},
        {"empty text", u"", std::nullopt},
    };
    for (const MouseCase& c : cases)
        EXPECT_EQ(FindMouseCommand(mouse, c.text), c.expected) << c.what;
}

// Each command of the search order, bound to one text together with every later command, is
// the one found; clearing it hands the text to the next.
TEST(FindMouseCommand, SearchFollowsItsOrder) {
    // Binds right click to every command and then clears the one found. Each search then has to
    // return the next command in kMouseOrder.
    settings::TMouseSettings mouse;
    for (TCommand command : kMouseOrder)
        *MouseBinding(mouse, command) = RightClick.toString();
    for (TCommand expected : kMouseOrder) {
        EXPECT_EQ(FindMouseCommand(mouse, RightClick), expected);
        MouseBinding(mouse, expected)->clear();
    }
    EXPECT_EQ(FindMouseCommand(mouse, RightClick), std::nullopt);
}

TEST(FindMouseCommand, MatchesAnEntryOfALongerBinding) {
    settings::TMouseSettings mouse = DefaultMouse();
    // Each entry of a binding with several entries is found.
    mouse.PrevImage = QStringLiteral("左クリック, ホイール↑");
    mouse.MoveDir3 = QStringLiteral("ホイール↓, 右クリック");
    EXPECT_EQ(FindMouseCommand(mouse, LeftClick), TCommand::PrevImage);
    EXPECT_EQ(FindMouseCommand(mouse, WheelUp), TCommand::PrevImage);
    EXPECT_EQ(FindMouseCommand(mouse, RightClick), TCommand::MoveDir3);
    // The test is an exact substring test: case and width count.
    mouse.Close = QStringLiteral("ﾎｲｰﾙｸﾘｯｸ");
    mouse.FullScreen.clear();
    EXPECT_EQ(FindMouseCommand(mouse, WheelClick), std::nullopt);
}

TEST(ExecuteMouseCommand, DisabledFirstCommandEndsTheSearch) {
    settings::TMouseSettings mouse;
    mouse.Delete = RightClick.toString();
    mouse.FullScreen = RightClick.toString();
    std::vector<TCommand> asked;
    // Makes a runner that records each call into asked and always returns the given enabled value.
    auto runner = [&](bool enabled) -> TCommandRunner {
        return [&asked, enabled](TCommand command) {
            asked.push_back(command);
            return enabled;
        };
    };
    // Delete comes before FullScreen in the search. A refusing Delete returns false without trying
    // FullScreen, and an accepting one returns true. Left click is unbound and never calls the
    // runner, so asked holds Delete twice.
    EXPECT_FALSE(ExecuteMouseCommand(mouse, RightClick, runner(false)));
    EXPECT_TRUE(ExecuteMouseCommand(mouse, RightClick, runner(true)));
    EXPECT_FALSE(ExecuteMouseCommand(mouse, LeftClick, runner(true)));
    EXPECT_EQ(asked, (std::vector{TCommand::Delete, TCommand::Delete}));
}

struct PressCase {
    const char* what;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    bool doubleClick;
    QStringView expected;
};

TEST(MouseDownText, StateMustBeExactlyThePressedButton) {
    constexpr auto L = Qt::LeftButton, R = Qt::RightButton, M = Qt::MiddleButton;
    constexpr auto none = Qt::NoModifier;
    // A press gives a text only when the held buttons are exactly the pressed one and Shift, Ctrl
    // and Alt are up. A middle double click is the exception and is accepted even with Ctrl and
    // left held. A single left press gives nothing; the release decides it. Meta and keypad are
    // ignored.
    const PressCase cases[] = {
        {"right", R, R, none, false, RightClick},
        {"middle", M, M, none, false, WheelClick},
        {"single left decides on release", L, L, none, false, u""},
        {"right with Ctrl", R, R, Qt::ControlModifier, false, u""},
        {"right with left held", R, R | L, none, false, u""},
        {"middle with Shift", M, M, Qt::ShiftModifier, false, u""},
        {"right double", R, R, none, true, RightDoubleClick},
        {"left double", L, L, none, true, LeftDoubleClick},
        {"right double with Ctrl", R, R, Qt::ControlModifier, true, u""},
        {"left double with Alt", L, L, Qt::AltModifier, true, u""},
        {"left double with right held", L, L | R, none, true, u""},
        {"middle double", M, M, none, true, WheelDoubleClick},
        {"middle double with Ctrl and left", M, M | L, Qt::ControlModifier, true, WheelDoubleClick},
        {"Meta and keypad are no state keys", R, R, Qt::MetaModifier | Qt::KeypadModifier, false,
         RightClick},
        {"back button", Qt::BackButton, Qt::BackButton, none, false, u""},
    };
    for (const PressCase& c : cases) {
        EXPECT_EQ(MouseDownText(c.button, c.buttons, c.modifiers, c.doubleClick), c.expected)
            << c.what;
    }
}

TEST(WheelText, SignOfTheVerticalTurn) {
    // A negative vertical turn gives WheelDown, and a positive or zero one gives WheelUp. A purely
    // horizontal turn gives no text, yet no turn at all gives WheelUp.
    EXPECT_EQ(WheelText({0, -120}), WheelDown);
    EXPECT_EQ(WheelText({0, -1}), WheelDown);
    EXPECT_EQ(WheelText({0, 120}), WheelUp);
    EXPECT_EQ(WheelText({0, 0}), WheelUp);
    EXPECT_EQ(WheelText({40, -120}), WheelDown);
    EXPECT_EQ(WheelText({120, 0}), QString());
    EXPECT_EQ(WheelText({-120, 0}), QString());
}

TEST(LeftReleaseIsClick, OnlyAMovedReleaseOverAPannablePictureIsADrag) {
    // A release is a drag only when both flags hold and the release point differs from the press
    // point. A one-pixel move is enough.
    const QPoint at(10, 10), moved(11, 10);
    EXPECT_FALSE(LeftReleaseIsClick(true, true, moved, at));
    EXPECT_TRUE(LeftReleaseIsClick(true, true, at, at));
    EXPECT_TRUE(LeftReleaseIsClick(true, false, moved, at));
    EXPECT_TRUE(LeftReleaseIsClick(false, true, moved, at));
}

}  // namespace
}  // namespace quvel::input
