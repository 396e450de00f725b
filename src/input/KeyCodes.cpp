/*
 * Maps between the viewer's key codes 8 to 255, their text names and Qt key presses. One table,
 * kKeyRows, serves both directions: its Key rows supply Qt's portable names, and its Alias rows
 * only let further Qt keys resolve to a code. MakeNames fills a 256-slot name array once, on the
 * first call to Names, and KeyName, ShortCutFromText and ShortCutToText all read that array.
 * KeyCodeFromQtKey and ShortCutFromKeyEvent scan kKeyRows directly instead. A shortcut value is
 * the code in the low byte ORed with the scShift, scCtrl and scAlt bits.
 */
#include "input/KeyCodes.h"

#include <QKeySequence>
#include <array>

namespace quvel::input {

namespace {

// One row of the key table: a key code and the Qt key that produces it.
struct TKeyRow {
    int Code;
    int QtKey;
    // Adds Qt::KeypadModifier to the name, and must equal the press's keypad flag for
    // KeyCodeFromQtKey to pick the row.
    bool Keypad;
    // Whether the row gives the code its Qt name. Alias rows only map presses.
    bool Names;
};

constexpr TKeyRow Key(int code, int qtKey, bool keypad = false) {
    return {code, qtKey, keypad, true};
}
// MakeNames skips rows of this kind, so the code keeps the name its Key row gave it.
constexpr TKeyRow Alias(int code, int qtKey, bool keypad = false) {
    return {code, qtKey, keypad, false};
}

// clang-format off
constexpr TKeyRow kKeyRows[] = {
    Key(8, Qt::Key_Backspace),    Key(9, Qt::Key_Tab),          Key(12, Qt::Key_Clear),
    Key(13, Qt::Key_Return),      Key(16, Qt::Key_Shift),       Key(17, Qt::Key_Control),
    Key(18, Qt::Key_Alt),         Key(19, Qt::Key_Pause),       Key(20, Qt::Key_CapsLock),
    Key(21, Qt::Key_Kana_Lock),   Key(25, Qt::Key_Kanji),       Key(27, Qt::Key_Escape),
    Key(28, Qt::Key_Henkan),      Key(29, Qt::Key_Muhenkan),    Key(32, Qt::Key_Space),
    Key(33, Qt::Key_PageUp),      Key(34, Qt::Key_PageDown),    Key(35, Qt::Key_End),
    Key(36, Qt::Key_Home),        Key(37, Qt::Key_Left),        Key(38, Qt::Key_Up),
    Key(39, Qt::Key_Right),       Key(40, Qt::Key_Down),        Key(41, Qt::Key_Select),
    Key(42, Qt::Key_Printer),     Key(43, Qt::Key_Execute),     Key(44, Qt::Key_Print),
    Key(45, Qt::Key_Insert),      Key(46, Qt::Key_Delete),      Key(47, Qt::Key_Help),
    Key(48, Qt::Key_0), Key(49, Qt::Key_1), Key(50, Qt::Key_2), Key(51, Qt::Key_3),
    Key(52, Qt::Key_4), Key(53, Qt::Key_5), Key(54, Qt::Key_6), Key(55, Qt::Key_7),
    Key(56, Qt::Key_8), Key(57, Qt::Key_9),
    Key(65, Qt::Key_A), Key(66, Qt::Key_B), Key(67, Qt::Key_C), Key(68, Qt::Key_D),
    Key(69, Qt::Key_E), Key(70, Qt::Key_F), Key(71, Qt::Key_G), Key(72, Qt::Key_H),
    Key(73, Qt::Key_I), Key(74, Qt::Key_J), Key(75, Qt::Key_K), Key(76, Qt::Key_L),
    Key(77, Qt::Key_M), Key(78, Qt::Key_N), Key(79, Qt::Key_O), Key(80, Qt::Key_P),
    Key(81, Qt::Key_Q), Key(82, Qt::Key_R), Key(83, Qt::Key_S), Key(84, Qt::Key_T),
    Key(85, Qt::Key_U), Key(86, Qt::Key_V), Key(87, Qt::Key_W), Key(88, Qt::Key_X),
    Key(89, Qt::Key_Y), Key(90, Qt::Key_Z),
    Key(91, Qt::Key_Meta),        Key(93, Qt::Key_Menu),        Key(95, Qt::Key_Sleep),
    Key(96, Qt::Key_0, true),  Key(97, Qt::Key_1, true),  Key(98, Qt::Key_2, true),
    Key(99, Qt::Key_3, true),  Key(100, Qt::Key_4, true), Key(101, Qt::Key_5, true),
    Key(102, Qt::Key_6, true), Key(103, Qt::Key_7, true), Key(104, Qt::Key_8, true),
    Key(105, Qt::Key_9, true),
    Key(106, Qt::Key_Asterisk, true), Key(107, Qt::Key_Plus, true),  Key(108, Qt::Key_Comma, true),
    Key(109, Qt::Key_Minus, true),    Key(110, Qt::Key_Period, true), Key(111, Qt::Key_Slash, true),
    Key(112, Qt::Key_F1),  Key(113, Qt::Key_F2),  Key(114, Qt::Key_F3),  Key(115, Qt::Key_F4),
    Key(116, Qt::Key_F5),  Key(117, Qt::Key_F6),  Key(118, Qt::Key_F7),  Key(119, Qt::Key_F8),
    Key(120, Qt::Key_F9),  Key(121, Qt::Key_F10), Key(122, Qt::Key_F11), Key(123, Qt::Key_F12),
    Key(124, Qt::Key_F13), Key(125, Qt::Key_F14), Key(126, Qt::Key_F15), Key(127, Qt::Key_F16),
    Key(128, Qt::Key_F17), Key(129, Qt::Key_F18), Key(130, Qt::Key_F19), Key(131, Qt::Key_F20),
    Key(132, Qt::Key_F21), Key(133, Qt::Key_F22), Key(134, Qt::Key_F23), Key(135, Qt::Key_F24),
    Key(144, Qt::Key_NumLock),    Key(145, Qt::Key_ScrollLock),
    Key(166, Qt::Key_Back),       Key(167, Qt::Key_Forward),     Key(168, Qt::Key_Refresh),
    Key(169, Qt::Key_Stop),       Key(170, Qt::Key_Search),      Key(171, Qt::Key_Favorites),
    Key(172, Qt::Key_HomePage),   Key(173, Qt::Key_VolumeMute),  Key(174, Qt::Key_VolumeDown),
    Key(175, Qt::Key_VolumeUp),   Key(176, Qt::Key_MediaNext),   Key(177, Qt::Key_MediaPrevious),
    Key(178, Qt::Key_MediaStop),  Key(179, Qt::Key_MediaTogglePlayPause),
    Key(180, Qt::Key_LaunchMail), Key(181, Qt::Key_LaunchMedia), Key(182, Qt::Key_Launch0),
    Key(183, Qt::Key_Launch1),
    Key(186, Qt::Key_Semicolon),  Key(187, Qt::Key_Equal),       Key(188, Qt::Key_Comma),
    Key(189, Qt::Key_Minus),      Key(190, Qt::Key_Period),      Key(191, Qt::Key_Slash),
    Key(192, Qt::Key_QuoteLeft),  Key(219, Qt::Key_BracketLeft), Key(220, Qt::Key_Backslash),
    Key(221, Qt::Key_BracketRight), Key(222, Qt::Key_Apostrophe),
    Key(240, Qt::Key_Eisu_toggle), Key(242, Qt::Key_Hiragana_Katakana),
    Key(243, Qt::Key_Zenkaku_Hankaku), Key(250, Qt::Key_Play),   Key(251, Qt::Key_Zoom),

    // Presses that Qt reports under another key than the one above.
    Alias(13, Qt::Key_Enter),     Alias(9, Qt::Key_Backtab),     Alias(44, Qt::Key_SysReq),
    Alias(18, Qt::Key_AltGr),
    // Shifted symbols of a US layout.
    Alias(48, Qt::Key_ParenRight), Alias(49, Qt::Key_Exclam),    Alias(50, Qt::Key_At),
    Alias(51, Qt::Key_NumberSign), Alias(52, Qt::Key_Dollar),    Alias(53, Qt::Key_Percent),
    Alias(54, Qt::Key_AsciiCircum), Alias(55, Qt::Key_Ampersand), Alias(56, Qt::Key_Asterisk),
    Alias(57, Qt::Key_ParenLeft), Alias(186, Qt::Key_Colon),     Alias(187, Qt::Key_Plus),
    Alias(188, Qt::Key_Less),     Alias(189, Qt::Key_Underscore), Alias(190, Qt::Key_Greater),
    Alias(191, Qt::Key_Question), Alias(192, Qt::Key_AsciiTilde), Alias(219, Qt::Key_BraceLeft),
    Alias(220, Qt::Key_Bar),      Alias(221, Qt::Key_BraceRight), Alias(222, Qt::Key_QuoteDbl),
};

// The names the viewer fixes itself; every other code is named by Qt.
struct TFixedName {
    int Code;
    const char* Name;
};
// MakeNames applies these after the Qt names, so each entry overrides what Qt would call the code,
// e.g. code 8 reads "BkSp".
constexpr TFixedName kFixedNames[] = {
    {8, "BkSp"}, {9, "Tab"},    {13, "Enter"},  {27, "Esc"},  {32, "Space"}, {33, "PgUp"},
    {34, "PgDn"}, {35, "End"},  {36, "Home"},   {37, "Left"}, {38, "Up"},    {39, "Right"},
    {40, "Down"}, {45, "Ins"},  {46, "Del"},
};
// clang-format on

constexpr int kFirstCode = 8;
// The name array holds kLastCode + 1 slots so a code indexes it directly; slots 0 to 7 stay empty.
constexpr int kLastCode = 255;

QString QtName(const TKeyRow& row) {
    // The keypad flag turns into Qt::KeypadModifier, so Qt names the key as a keypad key and the
    // read-back test below compares against the same combination.
    const QKeyCombination combination(row.Keypad ? Qt::KeypadModifier : Qt::NoModifier,
                                      static_cast<Qt::Key>(row.QtKey));
    const QString name = QKeySequence(combination).toString(QKeySequence::PortableText);
    // Qt falls back to the key's bare character for keys it has no name for; such a text would
    // not read back, so the code stays nameless.
    if (name.isEmpty() ||
        QKeySequence::fromString(name, QKeySequence::PortableText) != QKeySequence(combination)) {
        return {};
    }
    return name;
}

using TNameTable = std::array<QString, kLastCode + 1>;

// Builds the names in layers, each overwriting the one before: Qt names from Key rows, then the
// fixed short names, then "0" to "9" for main and keypad digits alike, "A" to "Z", and "F1" to
// "F24". So 96 to 105 carry the same text as 48 to 57. A code with no Key row, or whose Qt name
// fails the read-back, stays empty.
TNameTable MakeNames() {
    TNameTable names;
    for (const TKeyRow& row : kKeyRows) {
        if (row.Names) names[row.Code] = QtName(row);
    }
    for (const TFixedName& fixed : kFixedNames)
        names[fixed.Code] = QString::fromLatin1(fixed.Name);
    // '0' is 48, so code + 48 runs from 96 for '0' to 105 for '9'.
    for (int code = '0'; code <= '9'; ++code) {
        names[code] = QString(QChar(code));
        names[code + 48] = names[code];  // the keypad digits 96 to 105
    }
    for (int code = 'A'; code <= 'Z'; ++code)
        names[code] = QString(QChar(code));
    // 111 + n gives 112 for F1 through 135 for F24.
    for (int n = 1; n <= 24; ++n)
        names[111 + n] = QStringLiteral("F%1").arg(n);
    return names;
}

// A function-local static is built once, on first use, and C++ makes that initialisation
// thread-safe.
const TNameTable& Names() {
    static const TNameTable names = MakeNames();
    return names;
}

// Removes prefix from the front of text when text begins with it, ignoring case.
bool TakePrefix(QStringView& text, QLatin1StringView prefix) {
    if (!text.startsWith(prefix, Qt::CaseInsensitive)) return false;
    text = text.sliced(prefix.size());
    return true;
}

}  // namespace

QString KeyName(int code) {
    if (code < kFirstCode || code > kLastCode) return {};
    return Names()[code];
}

// Peels prefixes until none matches, then looks the rest up by name. Example: "ctrl+^Shift+f5"
// sets Ctrl twice and Shift once and leaves "f5". That matches "F5" at code 116, giving 116 |
// 0x2000 | 0x4000 = 0x6074.
TShortCut ShortCutFromText(const QString& text) {
    QStringView rest(text);
    TShortCut modifiers = 0;
    for (;;) {
        if (TakePrefix(rest, QLatin1StringView("Shift+"))) {
            modifiers |= scShift;
        } else if (TakePrefix(rest, QLatin1StringView("^")) ||
                   TakePrefix(rest, QLatin1StringView("Ctrl+"))) {
            modifiers |= scCtrl;
        } else if (TakePrefix(rest, QLatin1StringView("Alt+"))) {
            modifiers |= scAlt;
        } else {
            break;
        }
    }
    // Text made only of prefixes, such as "Ctrl+", names no key.
    if (rest.isEmpty()) return 0;
    const TNameTable& names = Names();
    // Scanning upward makes the lowest code with a name win, so "0" gives the main digit 48, never
    // the keypad's 96.
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        if (!names[code].isEmpty() && rest.compare(names[code], Qt::CaseInsensitive) == 0) {
            // Codes end at 255 and the modifier bits begin at 0x2000, so the OR never mixes them.
            return static_cast<TShortCut>(code | modifiers);
        }
    }
    return 0;
}

QString ShortCutToText(TShortCut value) {
    // KeyCodeOf drops the modifier bits; codes 0 to 7 and unnamed codes give an empty name and so
    // an empty text.
    const QString name = KeyName(KeyCodeOf(value));
    if (name.isEmpty()) return {};
    QString text;
    // The order is fixed whatever order the value was read in: "Shift+Ctrl+A" comes back as
    // "Ctrl+Shift+A".
    if (value & scCtrl) text += QLatin1StringView("Ctrl+");
    if (value & scAlt) text += QLatin1StringView("Alt+");
    if (value & scShift) text += QLatin1StringView("Shift+");
    return text + name;
}

// The first row in table order with the same Qt key and keypad flag decides. Qt::Key_Asterisk
// without the flag skips keypad row 106 and hits the alias for 56; with the flag it gives 106. A
// keypad Qt::Key_Enter has no keypad row, so the fallback call below finds the alias for 13.
int KeyCodeFromQtKey(int qtKey, bool keypad) {
    for (const TKeyRow& row : kKeyRows) {
        if (row.QtKey == qtKey && row.Keypad == keypad) return row.Code;
    }
    // Keys the keypad shares with the main block (arrows with Num Lock off, Enter) carry the
    // main block's code.
    if (keypad) return KeyCodeFromQtKey(qtKey, false);
    return 0;
}

TShortCut ShortCutFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers) {
    const int code = KeyCodeFromQtKey(qtKey, modifiers.testFlag(Qt::KeypadModifier));
    // An unknown key gives 0 even with modifiers held, so no value made only of modifier bits
    // arises.
    if (code == 0) return 0;
    TShortCut value = static_cast<TShortCut>(code);
    if (modifiers.testFlag(Qt::ShiftModifier)) value |= scShift;
    if (modifiers.testFlag(Qt::ControlModifier)) value |= scCtrl;
    if (modifiers.testFlag(Qt::AltModifier)) value |= scAlt;
    return value;
}

}  // namespace quvel::input
