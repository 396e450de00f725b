/*
 * Turns binding texts into per-command shortcut values and finds which command a pressed key runs.
 * A binding text is parsed through ReadBinding and ShortCutFromText into one primary value and any
 * number of secondary values. FindShortCut scans the commands in kShortCutOrder, so a key that two
 * commands share goes to the earlier one. ExecuteShortCut adds the focus rule and hands the
 * command found to the runner.
 */
#include "input/KeyBindings.h"

#include <algorithm>

namespace quvel::input {

bool TActionShortCuts::Holds(TShortCut value) const {
    // 0 is the value of an entry that names no key, so it must never match an action whose list
    // holds such an entry.
    if (value == 0) return false;
    return ShortCut == value ||
           std::any_of(SecondaryShortCuts.begin(), SecondaryShortCuts.end(),
                       [value](const TShortCutEntry& entry) { return entry.Value == value; });
}

TActionShortCuts ShortCutsFromBinding(const QString& binding) {
    TActionShortCuts result;
    const QStringList entries = ReadBinding(binding);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const TShortCut value = ShortCutFromText(entries[i]);
        // When the text yields no entries, ShortCut stays 0 and the action answers to no key.
        if (i == 0) {
            result.ShortCut = value;
        } else {
            result.SecondaryShortCuts.append({entries[i], value});
        }
    }
    return result;
}

TKeyBindings::TKeyBindings() {
    ApplyKeyBinding(TCommand::FullScreen, QStringLiteral("F"));
    ApplyKeyBinding(TCommand::Refresh, QStringLiteral("F5"));
}

void TKeyBindings::ApplyKeyBinding(TCommand command, const QString& binding) {
    shortCuts_[static_cast<std::size_t>(command)] = ShortCutsFromBinding(binding);
}

void TKeyBindings::ApplyKeyBindings(const settings::TKeySettings& keys) {
    // Dereferencing is sound because kApplyOrder leaves out only the two toggle commands, whose
    // key field is null.
    for (TCommand command : kApplyOrder)
        ApplyKeyBinding(command, *KeyBinding(keys, command));
}

const TActionShortCuts& TKeyBindings::ShortCuts(TCommand command) const {
    return shortCuts_[static_cast<std::size_t>(command)];
}

std::optional<TCommand> TKeyBindings::FindShortCut(TShortCut value) const {
    for (TCommand command : kShortCutOrder) {
        if (ShortCuts(command).Holds(value)) return command;
    }
    return std::nullopt;
}

bool MayBeShortCut(TShortCut value, TKeyFocus focus) {
    if (focus == TKeyFocus::View) return true;
    const int code = KeyCodeOf(value);
    constexpr int kEnter = 13, kLeft = 37, kDown = 40;
    // With a control focused, Enter and codes kLeft through kDown are refused; Down, for example,
    // then reaches the position bar instead of NextImage.
    return code != kEnter && (code < kLeft || code > kDown);
}

bool ExecuteShortCut(const TKeyBindings& bindings, TShortCut value, TKeyFocus focus,
                     const TCommandRunner& run) {
    if (!MayBeShortCut(value, focus)) return false;
    const std::optional<TCommand> command = bindings.FindShortCut(value);
    // Only the first command found is tried; if the runner reports it did not run, the press
    // counts as unconsumed.
    return command && run(*command);
}

}  // namespace quvel::input
