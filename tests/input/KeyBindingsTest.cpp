/*
 * Tests key bindings. ShortCutsFromBinding turns a binding text into one primary shortcut and
 * ordered secondary entries. TKeyBindings holds those per command: it starts with built-in
 * shortcuts, and ApplyKeyBindings or ApplyKeyBinding replace what a command had. FindShortCut
 * searches the commands in kShortCutOrder. ExecuteShortCut first filters a key through
 * MayBeShortCut for the current focus, then asks a runner callback to run the first match. The
 * runner's return value decides whether the key counts as used.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Printers.h"
#include "input/KeyBindings.h"

namespace quvel::input {

namespace {

// Key codes as the fixed names read them: F5 is 116, Del 46, Down 40, Up 38, Left 37, Right 39,
// Enter 13 and PgDn 34.
constexpr TShortCut kF = 70, kG = 71, kX = 88, kY = 89, kF5 = 116, kDel = 46, kDown = 40, kUp = 38,
                    kLeft = 37, kRight = 39, kEnter = 13, kPgDn = 34;

struct BindingCase {
    const char* binding;
    TActionShortCuts expected;
};

TEST(ShortCutsFromBinding, FirstEntryIsPrimaryTheRestSecondaryInOrder) {
    // The first entry becomes the primary even when it names no key ("F25" gives 0). Later entries
    // keep their text and code even when unreadable ("Bogus" and "" give 0). "F,G" has no ", "
    // separator, so it is one unreadable primary with no secondaries.
    const BindingCase cases[] = {
        {"Ctrl+F5, Shift+Del", {kF5 | scCtrl, {{"Shift+Del", kDel | scShift}}}},
        // F25 names no key but keeps its place as the primary one.
        {"F25, F", {0, {{"F", kF}}}},
        {"", {0, {}}},
        {"   ", {0, {}}},
        {"F, G", {kF, {{"G", kG}}}},
        {"  F ,   G", {kF, {{"G", kG}}}},
        {"F,G", {0, {}}},
        {"F, , G", {kF, {{"G", kG}}}},
        {"X, Bogus, Y", {kX, {{"Bogus", 0}, {"Y", kY}}}},
        {"X,  , Y", {kX, {{"", 0}, {"Y", kY}}}},
    };
    for (const BindingCase& c : cases) {
        EXPECT_EQ(ShortCutsFromBinding(QString::fromUtf8(c.binding)), c.expected) << c.binding;
    }
}

// Holds accepts the primary or any secondary, but never 0, even though this binding carries 0
// twice. Plain F5 is not held because Ctrl is part of the stored value.
TEST(ActionShortCuts, HoldsPrimaryAndSecondaryButNeverZero) {
    const TActionShortCuts s = ShortCutsFromBinding(QStringLiteral("F25, Bogus, Ctrl+F5, G"));
    EXPECT_TRUE(s.Holds(kF5 | scCtrl));
    EXPECT_TRUE(s.Holds(kG));
    EXPECT_FALSE(s.Holds(kF5));
    EXPECT_FALSE(s.Holds(0));
}

// Builds settings from each key-bindable command's DefaultKey. The flag check ensures KeyBinding
// returns a field here.
settings::TKeySettings DefaultKeys() {
    settings::TKeySettings keys;
    for (const TCommandInfo& info : Commands()) {
        if (info.HasKeyBinding)
            *KeyBinding(keys, info.Command) = QString::fromUtf8(info.DefaultKey);
    }
    return keys;
}

struct FindCase {
    TShortCut value;
    std::optional<TCommand> expected;
};

// Applying settings whose bindings are all empty removes the built-in F and F5. Applying replaces
// the built-ins rather than adding to them.
TEST(KeyBindings, BuiltInShortCutsUntilBindingsAreApplied) {
    TKeyBindings bindings;
    EXPECT_EQ(bindings.FindShortCut(kF), TCommand::FullScreen);
    EXPECT_EQ(bindings.FindShortCut(kF5), TCommand::Refresh);
    EXPECT_EQ(bindings.FindShortCut(kDown), std::nullopt);

    settings::TKeySettings keys;  // every binding empty
    bindings.ApplyKeyBindings(keys);
    EXPECT_EQ(bindings.FindShortCut(kF), std::nullopt);
    EXPECT_EQ(bindings.FindShortCut(kF5), std::nullopt);
}

TEST(KeyBindings, DefaultBindingsFindTheirCommands) {
    TKeyBindings bindings;
    bindings.ApplyKeyBindings(DefaultKeys());
    // Shift+F finds nothing although F is bound, because the modifiers must match too. A value of
    // 0 never matches.
    const FindCase cases[] = {
        {kDown, TCommand::NextImage}, {kUp, TCommand::PrevImage}, {kDel, TCommand::Delete},
        {kF, TCommand::FullScreen},   {kF5, TCommand::Refresh},   {kF | scShift, std::nullopt},
        {kG, std::nullopt},           {0, std::nullopt},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(bindings.FindShortCut(c.value), c.expected) << c.value;
}

// A second apply gives each command exactly its new text: FullScreen loses F for G, Delete ends
// with nothing and Close gets two shortcuts.
TEST(KeyBindings, ApplyingAgainReplacesEverythingTheActionHad) {
    TKeyBindings bindings;
    settings::TKeySettings keys = DefaultKeys();
    bindings.ApplyKeyBindings(keys);
    keys.FullScreen = QStringLiteral("G");
    keys.Delete.clear();
    keys.Close = QStringLiteral("Ctrl+F5, Shift+Del");
    bindings.ApplyKeyBindings(keys);
    const FindCase cases[] = {
        {kF, std::nullopt},
        {kG, TCommand::FullScreen},
        {kDel, std::nullopt},
        {kF5 | scCtrl, TCommand::Close},
        {kDel | scShift, TCommand::Close},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(bindings.FindShortCut(c.value), c.expected) << c.value;
    // A cleared binding leaves the command equal to an empty TActionShortCuts, not a primary 0
    // with stale secondaries.
    EXPECT_EQ(bindings.ShortCuts(TCommand::Delete), TActionShortCuts{});
}

// Every key-bindable command is searched, in the action list's order: binding one key to all
// of them finds each in turn as the earlier ones give it up.
TEST(KeyBindings, SearchFollowsTheActionListOrder) {
    // Binds X to every command and then clears the one found. Each search then has to return the
    // next command in kShortCutOrder.
    TKeyBindings bindings;
    settings::TKeySettings keys;
    for (TCommand command : kShortCutOrder)
        *KeyBinding(keys, command) = QStringLiteral("X");
    bindings.ApplyKeyBindings(keys);
    for (TCommand expected : kShortCutOrder) {
        EXPECT_EQ(bindings.FindShortCut(kX), expected);
        bindings.ApplyKeyBinding(expected, QString());
    }
    EXPECT_EQ(bindings.FindShortCut(kX), std::nullopt);
}

// Records the commands it is asked to run; those in disabled do not run.
struct FakeRunner {
    // Commands whose runner call returns false, which ExecuteShortCut treats as not run.
    std::set<TCommand> disabled;
    // Every command the runner was called with, in call order, including disabled ones.
    std::vector<TCommand> asked;
    // The lambda captures this, so the runner must not be used after this FakeRunner is gone.
    TCommandRunner Runner() {
        return [this](TCommand command) {
            asked.push_back(command);
            return !disabled.contains(command);
        };
    }
};

// Close is found first and its secondary F counts. FullScreen, which also holds F, is never asked.
TEST(ExecuteShortCut, SameKeyOnCloseAndFullScreenRunsClose) {
    TKeyBindings bindings;
    bindings.ApplyKeyBinding(TCommand::FullScreen, QStringLiteral("F"));
    bindings.ApplyKeyBinding(TCommand::Close, QStringLiteral("G, F"));
    FakeRunner runner;
    EXPECT_TRUE(ExecuteShortCut(bindings, kF, TKeyFocus::View, runner.Runner()));
    EXPECT_EQ(runner.asked, std::vector{TCommand::Close});
}

// Only the first match is tried. When it refuses, the key is reported as unused and FullScreen is
// not asked.
TEST(ExecuteShortCut, DisabledFirstMatchIsNotConsumedAndEndsTheSearch) {
    TKeyBindings bindings;
    bindings.ApplyKeyBinding(TCommand::FullScreen, QStringLiteral("F"));
    bindings.ApplyKeyBinding(TCommand::Close, QStringLiteral("F"));
    FakeRunner runner;
    runner.disabled = {TCommand::Close};
    EXPECT_FALSE(ExecuteShortCut(bindings, kF, TKeyFocus::View, runner.Runner()));
    EXPECT_EQ(runner.asked, std::vector{TCommand::Close});
}

// With Refresh disabled, F5 is returned unused, so it can still reach whatever gets the key next.
TEST(ExecuteShortCut, AlwaysDisabledRefreshDoesNotConsumeF5) {
    TKeyBindings bindings;
    bindings.ApplyKeyBindings(DefaultKeys());
    FakeRunner runner;
    runner.disabled = {TCommand::Refresh};
    EXPECT_FALSE(ExecuteShortCut(bindings, kF5, TKeyFocus::View, runner.Runner()));
    EXPECT_EQ(runner.asked, std::vector{TCommand::Refresh});
}

// Unbound keys and 0 return false without calling the runner at all.
TEST(ExecuteShortCut, UnboundKeyRunsNothing) {
    TKeyBindings bindings;
    bindings.ApplyKeyBindings(DefaultKeys());
    FakeRunner runner;
    EXPECT_FALSE(ExecuteShortCut(bindings, kG, TKeyFocus::View, runner.Runner()));
    EXPECT_FALSE(ExecuteShortCut(bindings, 0, TKeyFocus::View, runner.Runner()));
    EXPECT_TRUE(runner.asked.empty());
}

struct FocusCase {
    TShortCut value;
    TKeyFocus focus;
    bool mayBeShortCut;
};

TEST(MayBeShortCut, EnterAndArrowsGoToAFocusedControlOnly) {
    using enum TKeyFocus;
    // Enter and the four arrows, with any modifiers, become shortcuts only while the view has the
    // focus. 41 sits just after Down but is not an arrow, so it stays a shortcut.
    const FocusCase cases[] = {
        {kDown, View, true},
        {kDown, Control, false},
        {kUp, View, true},
        {kUp, Control, false},
        {kLeft, View, true},
        {kLeft, Control, false},
        {kRight, View, true},
        {kRight, Control, false},
        {kEnter, View, true},
        {kEnter, Control, false},
        {kDown | scCtrl, View, true},
        {kDown | scCtrl | scShift | scAlt, Control, false},
        {kEnter | scAlt, Control, false},
        // Every other key is the window's first, whoever has the focus.
        {kPgDn, Control, true},
        {kF, Control, true},
        {kDel | scShift, Control, true},
        {36, Control, true},
        {41, Control, true},  // Home, and the code after Down
    };
    for (const FocusCase& c : cases) {
        EXPECT_EQ(MayBeShortCut(c.value, c.focus), c.mayBeShortCut)
            << c.value << (c.focus == View ? " view" : " control");
    }
}

TEST(ExecuteShortCut, DefaultDownPagesWithTheViewFocusedAndMovesTheBarOtherwise) {
    TKeyBindings bindings;
    bindings.ApplyKeyBindings(DefaultKeys());
    FakeRunner runner;
    EXPECT_TRUE(ExecuteShortCut(bindings, kDown, TKeyFocus::View, runner.Runner()));
    EXPECT_TRUE(ExecuteShortCut(bindings, kUp, TKeyFocus::View, runner.Runner()));
    EXPECT_EQ(runner.asked, (std::vector{TCommand::NextImage, TCommand::PrevImage}));

    runner.asked.clear();
    // With the bar focused, Down and Up are filtered out before the search, so the runner is not
    // called at all.
    EXPECT_FALSE(ExecuteShortCut(bindings, kDown, TKeyFocus::Control, runner.Runner()));
    EXPECT_FALSE(ExecuteShortCut(bindings, kUp, TKeyFocus::Control, runner.Runner()));
    EXPECT_TRUE(runner.asked.empty());
    // Other bound keys still work from the bar.
    EXPECT_TRUE(ExecuteShortCut(bindings, kDel, TKeyFocus::Control, runner.Runner()));
    EXPECT_EQ(runner.asked, std::vector{TCommand::Delete});
}

TEST(ExecuteShortCut, CtrlEnterBindingRunsFromTheView) {
    TKeyBindings bindings;
    bindings.ApplyKeyBinding(TCommand::FullScreen, QStringLiteral("F, Ctrl+Enter"));
    FakeRunner runner;
    // Ctrl plus keypad Enter reads as 13 with Ctrl, the same value that the text "Ctrl+Enter"
    // gives.
    const TShortCut pressed =
        ShortCutFromKeyEvent(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(ExecuteShortCut(bindings, pressed, TKeyFocus::View, runner.Runner()));
    // The same press from a focused control is filtered out, so FullScreen is asked only once.
    EXPECT_FALSE(ExecuteShortCut(bindings, pressed, TKeyFocus::Control, runner.Runner()));
    EXPECT_EQ(runner.asked, std::vector{TCommand::FullScreen});
}

}  // namespace
}  // namespace quvel::input
