#pragma once

#include <QString>
#include <Qt>
#include <cstdint>

namespace quvel::input {

// A key with its modifiers: the key code (8 to 255) in the low byte plus the modifier bits.
// 0 means no key. The codes are those of the viewer's key-name table ("Down" is 40, "F5" 116).
using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scKeyMask = 0x00FF;

inline constexpr int KeyCodeOf(TShortCut value) {
    return value & scKeyMask;
}

// The name of a key code, compared without regard to case when a text is read: the fixed table
// ("BkSp", "PgDn", "A", "F12", ...), "0" to "9" for the keypad digits as well, and Qt's portable
// name for every other code the key table knows ("Num+*", "Pause", ";"). Empty when the code has
// no name or lies outside 8 to 255.
QString KeyName(int code);

// The value of one key entry: prefixes "Shift+", "Ctrl+" or "^", "Alt+" in any order and case,
// each counted once however often it occurs, then a key name; the lowest code carrying the name
// wins. 0 when the text names no key.
TShortCut ShortCutFromText(const QString& text);

// The entry text of a value, prefixes in the order "Ctrl+", "Alt+", "Shift+". Empty when its code
// has no name. ShortCutFromText reads it back to the same value whenever the code is the lowest
// one carrying its name.
QString ShortCutToText(TShortCut value);

// The key code of a Qt key as a key press reports it; keypad tells a keypad key from the main
// one ("0" is 48, keypad "0" 96). Shifted symbols count as their unshifted key on a US layout
// ("!" is the key "1"), as the same press would on the system the key codes come from. 0 for a
// key the table does not know.
int KeyCodeFromQtKey(int qtKey, bool keypad);

// The shortcut value of a key press: its key code plus Shift, Ctrl and Alt as held. Meta and the
// other modifiers take no part; Qt::KeypadModifier only picks the keypad's key. 0 when the key
// has no code.
TShortCut ShortCutFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers);

}  // namespace quvel::input
