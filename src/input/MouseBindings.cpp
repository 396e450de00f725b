/*
 * Turns raw mouse input into the eight event texts and looks those texts up in the mouse bindings.
 * MouseDownText and WheelText produce a text from a press or a wheel turn. FindMouseCommand
 * searches the bindings for that text, and ExecuteMouseCommand passes the command it finds to the
 * caller's runner.
 */
#include "input/MouseBindings.h"

namespace quvel::input {

QStringList MouseEventTexts() {
    using namespace mouse_text;
    QStringList texts;
    for (QStringView text : {LeftClick, LeftDoubleClick, RightClick, RightDoubleClick, WheelDown,
                             WheelUp, WheelClick, WheelDoubleClick}) {
        texts.append(text.toString());
    }
    return texts;
}

std::optional<TCommand> FindMouseCommand(const settings::TMouseSettings& mouse, QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    for (TCommand command : kMouseOrder) {
        // A substring test, so one binding can hold several event texts; the first command in
        // kMouseOrder holding the text wins.
        if (MouseBinding(mouse, command)->contains(text, Qt::CaseSensitive)) return command;
    }
    return std::nullopt;
}

bool ExecuteMouseCommand(const settings::TMouseSettings& mouse, QStringView text,
                         const TCommandRunner& run) {
    const std::optional<TCommand> command = FindMouseCommand(mouse, text);
    // run is called only when a command was found; otherwise the result is false.
    return command && run(*command);
}

QString MouseDownText(Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers, bool doubleClick) {
    constexpr Qt::KeyboardModifiers kStateKeys =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // The state set is exactly the pressed button (plus the double-click mark).
    const bool alone = buttons == Qt::MouseButtons(button) && !(modifiers & kStateKeys);
    if (doubleClick) {
        if (button == Qt::RightButton && alone) return mouse_text::RightDoubleClick.toString();
        if (button == Qt::LeftButton && alone) return mouse_text::LeftDoubleClick.toString();
        if (button == Qt::MiddleButton) return mouse_text::WheelDoubleClick.toString();
        return {};
    }
    if (button == Qt::MiddleButton && alone) return mouse_text::WheelClick.toString();
    if (button == Qt::RightButton && alone) return mouse_text::RightClick.toString();
    return {};
}

QString WheelText(QPoint angleDelta) {
    // A zero delta on both axes falls through and counts as WheelUp.
    if (angleDelta.y() == 0 && angleDelta.x() != 0) return {};
    return (angleDelta.y() < 0 ? mouse_text::WheelDown : mouse_text::WheelUp).toString();
}

bool LeftReleaseIsClick(bool hasStillPicture, bool pictureLargerThanView, QPoint releasePos,
                        QPoint pressPos) {
    return !hasStillPicture || !pictureLargerThanView || releasePos == pressPos;
}

}  // namespace quvel::input
