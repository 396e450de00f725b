#pragma once

#include <QPoint>
#include <QString>
#include <QStringView>
#include <Qt>
#include <optional>

#include "input/Commands.h"
#include "input/KeyBindings.h"

namespace quvel::input {

// The eight mouse-event texts of the mouse bindings. None of them occurs inside another.
namespace mouse_text {
inline constexpr QStringView LeftClick = u"左クリック";
inline constexpr QStringView LeftDoubleClick = u"左ダブルクリック";
inline constexpr QStringView RightClick = u"右クリック";
inline constexpr QStringView RightDoubleClick = u"右ダブルクリック";
inline constexpr QStringView WheelDown = u"ホイール↓";  // turned toward the user
inline constexpr QStringView WheelUp = u"ホイール↑";    // turned away from the user
inline constexpr QStringView WheelClick = u"ホイールクリック";
inline constexpr QStringView WheelDoubleClick = u"ホイールダブルクリック";
}  // namespace mouse_text

// All eight, in the order the options dialog offers them.
QStringList MouseEventTexts();

// The first command of kMouseOrder whose mouse binding contains text (exact substring test), or
// none. An empty text finds nothing.
std::optional<TCommand> FindMouseCommand(const settings::TMouseSettings& mouse, QStringView text);

// Runs the command FindMouseCommand finds through run; no later command is tried, even when that
// one is disabled. Returns whether a command ran.
bool ExecuteMouseCommand(const settings::TMouseSettings& mouse, QStringView text,
                         const TCommandRunner& run);

// The text a button press raises at once, empty for none. Modifiers and held buttons must be
// exactly those of the press for a right or left event (a held Shift, Ctrl or Alt or a second
// button spoils it); a middle double click counts whatever else is held. buttons holds every
// button down, the pressed one included. A single left press raises nothing: its click is
// decided when it is released.
QString MouseDownText(Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers, bool doubleClick);

// The text of a wheel event with Qt's angle delta: "ホイール↓" for a negative vertical delta,
// "ホイール↑" otherwise, a zero one included. A purely horizontal turn (tilt wheel, touchpad)
// raises nothing: it is another kind of wheel than the one the bindings name.
QString WheelText(QPoint angleDelta);

// Whether the release of the left button is a click (and not the end of a drag): when no still
// picture is shown, when the scaled picture does not exceed the view (so nothing pans), or when
// the release is where the press was.
bool LeftReleaseIsClick(bool hasStillPicture, bool pictureLargerThanView, QPoint releasePos,
                        QPoint pressPos);

}  // namespace quvel::input
