/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup because they sit in the
 * namespace of the printed types. They replace its default byte dump for commands, shortcut sets
 * and text pieces.
 */
#pragma once

// Readable GoogleTest output for the input layer's values.

#include <ostream>

#include "../QtPrinters.h"
#include "input/Commands.h"
#include "input/KeyBindings.h"
#include "input/TextUtils.h"

namespace quvel::input {

inline void PrintTo(TCommand command, std::ostream* os) {
    *os << CommandInfo(command).Name;
}

// Prints the primary shortcut, then each secondary entry as text=value.
inline void PrintTo(const TActionShortCuts& s, std::ostream* os) {
    *os << "{primary " << s.ShortCut << ", secondary";
    for (const TShortCutEntry& e : s.SecondaryShortCuts) {
        *os << ' ' << e.Text.toStdString() << '=' << e.Value;
    }
    *os << '}';
}

inline void PrintTo(const TTextPiece& piece, std::ostream* os) {
    *os << '(' << piece.Text.toStdString() << " at " << piece.Position << ')';
}

}  // namespace quvel::input
