#pragma once

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "input/Commands.h"
#include "input/KeyCodes.h"

namespace quvel::input {

// One further shortcut of an action: the entry text and its value (0 when it names no key).
struct TShortCutEntry {
    QString Text;
    TShortCut Value = 0;
    friend bool operator==(const TShortCutEntry&, const TShortCutEntry&) = default;
};

// The key shortcuts of one action. They are our own: the window does not register them with Qt,
// whose shortcut map refuses a key that two actions share; FindShortCut settles that by order.
struct TActionShortCuts {
    TShortCut ShortCut = 0;
    QList<TShortCutEntry> SecondaryShortCuts;

    // Whether the primary or a secondary shortcut is value; never for 0.
    bool Holds(TShortCut value) const;
    friend bool operator==(const TActionShortCuts&, const TActionShortCuts&) = default;
};

// The binding text as an action's shortcuts: the first entry's value is the primary shortcut,
// every later entry (a nameless one included, value 0) a secondary one, in order.
TActionShortCuts ShortCutsFromBinding(const QString& binding);

// The key shortcuts of the commands' actions. They change only when bindings are applied: at
// window creation and after the options dialog is confirmed.
class TKeyBindings {
public:
    // Starts with the built-in shortcuts of the window's actions, "F" for FullScreen and
    // "F5" for Refresh, which ApplyKeyBindings replaces.
    TKeyBindings();

    // Installs binding as the shortcuts of command's action; whatever it had before is gone.
    void ApplyKeyBinding(TCommand command, const QString& binding);
    // ApplyKeyBinding for every command with a key binding, in kApplyOrder.
    void ApplyKeyBindings(const settings::TKeySettings& keys);

    const TActionShortCuts& ShortCuts(TCommand command) const;

    // The first action in the action list's order (kShortCutOrder) whose shortcuts hold value,
    // whether or not it is enabled; none for 0 or a value no action holds.
    std::optional<TCommand> FindShortCut(TShortCut value) const;

private:
    std::array<TActionShortCuts, kCommandCount> shortCuts_;
};

// Runs a command the way a menu does: brings its action's enabled state up to date, runs it when
// enabled, and tells whether it ran. The window provides it; key and mouse dispatch call it.
using TCommandRunner = std::function<bool(TCommand)>;

// Who has the keyboard focus when a key is pressed.
enum class TKeyFocus {
    View,     // the main window itself (its view)
    Control,  // a control inside the window, such as the position bar
};

// Whether the window may take a key press as a shortcut at all. Enter and the arrow keys, with
// any modifiers, belong to a focused control (the position bar moves with them); with the view
// focused they are shortcuts like every other key, so that bindings such as the default "Down"
// of NextImage work.
bool MayBeShortCut(TShortCut value, TKeyFocus focus);

// A key press as the window handles it: when it may be a shortcut, the first action holding it
// is run through run. Returns whether the press was consumed; it is not when no action holds it,
// when the focus rule keeps it from the actions, or when the action found is disabled (only that
// action is tried). An unconsumed press goes on to the focused control as an ordinary key.
bool ExecuteShortCut(const TKeyBindings& bindings, TShortCut value, TKeyFocus focus,
                     const TCommandRunner& run);

}  // namespace quvel::input
