#include <gtest/gtest.h>

#include <QKeySequence>

#include "../QtPrinters.h"
#include "input/KeyCodes.h"

namespace quvel::input {
namespace {

constexpr TShortCut kF5 = 116, kDel = 46, kA = 65, kX = 88;
constexpr TShortCut kModifierSets[] = {0,
                                       scShift,
                                       scCtrl,
                                       scAlt,
                                       scShift | scCtrl,
                                       scShift | scAlt,
                                       scCtrl | scAlt,
                                       scShift | scCtrl | scAlt};

struct TextCase {
    const char* text;
    TShortCut expected;
};

TEST(ShortCutFromText, ReadsPrefixesAndKeyNames) {
    const TextCase cases[] = {
        {"Ctrl+F5", kF5 | scCtrl},
        {"ctrl+f5", kF5 | scCtrl},
        {"CTRL+F5", kF5 | scCtrl},
        {"Shift+Del", kDel | scShift},
        {"Alt+Shift+X", kX | scAlt | scShift},
        {"Shift+Alt+X", kX | scAlt | scShift},
        {"Ctrl+Alt+Shift+A", kA | scCtrl | scAlt | scShift},
        {"^A", kA | scCtrl},
        {"^^A", kA | scCtrl},
        {"Ctrl+^A", kA | scCtrl},
        {"Ctrl+Shift+ctrl+SHIFT+A", kA | scCtrl | scShift},
        // The fixed names.
        {"BkSp", 8},
        {"Tab", 9},
        {"Enter", 13},
        {"Esc", 27},
        {"Space", 32},
        {"PgUp", 33},
        {"pgdn", 34},
        {"End", 35},
        {"Home", 36},
        {"Left", 37},
        {"Up", 38},
        {"Right", 39},
        {"Down", 40},
        {"Ins", 45},
        {"Del", 46},
        {"z", 90},
        {"F1", 112},
        {"f24", 135},
        // "0" is the main block's key; the keypad digit of the same name loses.
        {"0", 48},
        {"9", 57},
        // Qt's names for the other keys.
        {"Pause", 19},
        {"Num+*", 106},
        {"num+*", 106},
        {"Ctrl+Num+-", 109 | scCtrl},
        {";", 186},
        {"Shift+=", 187 | scShift},
        {"Meta", 91},
        {"Shift+Shift", 16 | scShift},
        // No key named.
        {"F25", 0},
        {"F0", 0},
        {"F,G", 0},
        {"Ctrl+", 0},
        {"^", 0},
        {"Shift+Alt+", 0},
        {"", 0},
        {"Ctrl+Foo", 0},
        {"Foo", 0},
        {"Ctrl + A", 0},
        {" A", 0},
        {"A ", 0},
        // Qt's "Return" is not a name: the fixed "Enter" names that code.
        {"Return", 0},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(ShortCutFromText(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(KeyName, OutsideTheCodeRangeIsEmpty) {
    EXPECT_EQ(KeyName(7), QString());
    EXPECT_EQ(KeyName(256), QString());
    EXPECT_EQ(KeyName(-1), QString());
    EXPECT_EQ(KeyName(10), QString());  // a code no key produces
}

// A name that a binding text could not carry would never read back from the settings file.
TEST(KeyName, EveryNameFitsIntoABindingText) {
    for (int code = 8; code <= 255; ++code) {
        const QString name = KeyName(code);
        if (name.isEmpty()) continue;
        EXPECT_FALSE(name.contains(QLatin1StringView(", "))) << code;
        EXPECT_GT(name.front().unicode(), 32) << code;
        EXPECT_GT(name.back().unicode(), 32) << code;
    }
}

// Only the keypad digits share their name with a lower code; every other named code, with any
// modifiers, survives the trip through its text, the way a binding made in the options dialog
// is stored and read back.
TEST(ShortCutToText, ReadsBackToTheSameValue) {
    int named = 0;
    for (int code = 8; code <= 255; ++code) {
        if (KeyName(code).isEmpty()) continue;
        ++named;
        const bool keypadDigit = code >= 96 && code <= 105;
        for (const TShortCut modifiers : kModifierSets) {
            const auto value = static_cast<TShortCut>(code | modifiers);
            const TShortCut back = ShortCutFromText(ShortCutToText(value));
            if (keypadDigit) {
                EXPECT_EQ(back, value - 48) << code;
            } else {
                EXPECT_EQ(back, value) << code << " " << ShortCutToText(value).toStdString();
            }
        }
    }
    // Letters, digits, F-keys and the fixed names alone are 85; Qt names many more.
    EXPECT_GT(named, 120);
}

TEST(ShortCutToText, WritesPrefixesInTheDialogsOrder) {
    EXPECT_EQ(ShortCutToText(kA | scShift | scAlt | scCtrl), QStringLiteral("Ctrl+Alt+Shift+A"));
    EXPECT_EQ(ShortCutToText(kF5 | scCtrl), QStringLiteral("Ctrl+F5"));
    EXPECT_EQ(ShortCutToText(kDel | scShift), QStringLiteral("Shift+Del"));
    EXPECT_EQ(ShortCutToText(40), QStringLiteral("Down"));
    EXPECT_EQ(ShortCutToText(0), QString());
    EXPECT_EQ(ShortCutToText(scCtrl), QString());
    EXPECT_EQ(ShortCutToText(10 | scCtrl), QString());
}

struct EventCase {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    TShortCut expected;
};

TEST(ShortCutFromKeyEvent, TurnsQtKeysIntoKeyCodes) {
    constexpr auto none = Qt::NoModifier;
    constexpr auto keypad = Qt::KeypadModifier;
    const EventCase cases[] = {
        {"letter", Qt::Key_A, none, kA},
        {"letter with Shift and Ctrl", Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier,
         kA | scShift | scCtrl},
        {"letter with Alt", Qt::Key_A, Qt::AltModifier, kA | scAlt},
        {"Meta is not part of a value", Qt::Key_A, Qt::MetaModifier, kA},
        {"Ctrl+F5", Qt::Key_F5, Qt::ControlModifier, kF5 | scCtrl},
        {"Shift+Del", Qt::Key_Delete, Qt::ShiftModifier, kDel | scShift},
        {"F24", Qt::Key_F24, none, 135},
        {"F25 has no code", Qt::Key_F25, none, 0},
        {"Return", Qt::Key_Return, none, 13},
        {"keypad Enter", Qt::Key_Enter, keypad, 13},
        {"arrow", Qt::Key_Down, none, 40},
        {"keypad arrow is the arrow", Qt::Key_Down, keypad, 40},
        {"digit", Qt::Key_0, none, 48},
        {"keypad digit", Qt::Key_0, keypad, 96},
        {"keypad nine", Qt::Key_9, keypad, 105},
        {"keypad star", Qt::Key_Asterisk, keypad, 106},
        {"shifted star is Shift+8", Qt::Key_Asterisk, Qt::ShiftModifier, 56 | scShift},
        {"shifted 1", Qt::Key_Exclam, Qt::ShiftModifier, 49 | scShift},
        {"shifted plus is the = key", Qt::Key_Plus, Qt::ShiftModifier, 187 | scShift},
        {"keypad plus", Qt::Key_Plus, keypad, 107},
        {"minus", Qt::Key_Minus, none, 189},
        {"keypad minus", Qt::Key_Minus, keypad, 109},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, 9 | scShift},
        {"Shift key itself", Qt::Key_Shift, Qt::ShiftModifier, 16 | scShift},
        {"unknown key", Qt::Key_unknown, none, 0},
        // Latin-1 Qt keys whose numbers equal codes of other keys (220 is "\\", 166 "Back").
        {"U umlaut", Qt::Key_Udiaeresis, none, 0},
        {"broken bar", Qt::Key_brokenbar, none, 0},
        {"A umlaut", Qt::Key_Adiaeresis, none, 0},
    };
    for (const EventCase& c : cases) {
        EXPECT_EQ(ShortCutFromKeyEvent(c.key, c.modifiers), c.expected) << c.what;
    }
}

// The key that Qt calls by a code's name produces that code when pressed, so the text of a
// press and the press itself agree.
TEST(ShortCutFromKeyEvent, AgreesWithTheNamesQtGives) {
    int checked = 0;
    for (int code = 8; code <= 255; ++code) {
        const QKeySequence sequence = QKeySequence::fromString(KeyName(code));
        if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) continue;
        if (code >= 96 && code <= 105) continue;  // the digits name the main block
        const QKeyCombination combination = sequence[0];
        EXPECT_EQ(ShortCutFromKeyEvent(combination.key(), combination.keyboardModifiers()), code)
            << KeyName(code).toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace quvel::input
