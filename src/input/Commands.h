#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <span>

#include "settings/Option.h"

namespace quvel::input {

// The viewer commands that keys and mouse events can be bound to, named by their settings keys.
enum class TCommand {
    NextImage,
    PrevImage,
    Delete,
    Close,
    FullScreen,
    Execute,
    ZoomIn,
    ZoomOut,
    ToggleThumb,
    ToggleTree,
    MoveDir1,
    MoveDir2,
    MoveDir3,
    ShowActSize,
    ShowWinSize,
    SetWallPaper,
    Refresh,
};
inline constexpr std::size_t kCommandCount = 17;

struct TCommandInfo {
    TCommand Command;
    const char* Name;     // settings key, "NextImage"
    const char* RowText;  // UTF-8 row text of the options dialog; nullptr when it has none
    const char* Action;   // the main window's action that carries it out, "actNextImage"
    bool HasKeyBinding;
    const char* DefaultKey;  // UTF-8; "" when the default is empty or there is no key binding
    bool HasMouseBinding;
    const char* DefaultMouse;  // UTF-8; "" when the default is empty or there is no mouse binding
};

// All commands, in the order of TCommand.
std::span<const TCommandInfo, kCommandCount> Commands();
const TCommandInfo& CommandInfo(TCommand command);

// The actions that carry key shortcuts, in the order of the main window's action list: the first
// of them whose shortcuts hold a pressed key runs it.
inline constexpr std::array<TCommand, 15> kShortCutOrder{
    TCommand::Close,     TCommand::FullScreen, TCommand::SetWallPaper, TCommand::Delete,
    TCommand::Execute,   TCommand::Refresh,    TCommand::ShowActSize,  TCommand::ShowWinSize,
    TCommand::NextImage, TCommand::PrevImage,  TCommand::ZoomIn,       TCommand::ZoomOut,
    TCommand::MoveDir1,  TCommand::MoveDir2,   TCommand::MoveDir3,
};

// The order in which ApplyKeyBindings installs the key bindings.
inline constexpr std::array<TCommand, 15> kApplyOrder{
    TCommand::FullScreen, TCommand::Execute,     TCommand::Delete,      TCommand::NextImage,
    TCommand::PrevImage,  TCommand::ShowActSize, TCommand::ShowWinSize, TCommand::SetWallPaper,
    TCommand::Refresh,    TCommand::ZoomIn,      TCommand::ZoomOut,     TCommand::Close,
    TCommand::MoveDir1,   TCommand::MoveDir2,    TCommand::MoveDir3,
};

// The order in which a mouse event looks for its command.
inline constexpr std::array<TCommand, 13> kMouseOrder{
    TCommand::NextImage,   TCommand::PrevImage,  TCommand::Delete,   TCommand::FullScreen,
    TCommand::Close,       TCommand::Execute,    TCommand::ZoomIn,   TCommand::ZoomOut,
    TCommand::ToggleThumb, TCommand::ToggleTree, TCommand::MoveDir1, TCommand::MoveDir2,
    TCommand::MoveDir3,
};

// The field of the settings that holds the command's binding; nullptr when the command has no
// binding of that kind.
QString* KeyBinding(settings::TKeySettings& keys, TCommand command);
const QString* KeyBinding(const settings::TKeySettings& keys, TCommand command);
QString* MouseBinding(settings::TMouseSettings& mouse, TCommand command);
const QString* MouseBinding(const settings::TMouseSettings& mouse, TCommand command);

// Entries are joined by ", " in a binding text.
inline constexpr char kBindingSeparator[] = ", ";

// The entries of a binding text: trimmed, cut at every ", ", pieces with no characters skipped,
// the others trimmed (a piece of blanks gives an empty entry, which names nothing).
QStringList ReadBinding(const QString& binding);

}  // namespace quvel::input
