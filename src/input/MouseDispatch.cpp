/*
 * Holds the state between presses, releases and timer ticks, so a single press is acted on only
 * once no double click can follow. MouseDown queues a single press when a wait is set and asks the
 * window for a timer. WaitElapsed then decides the oldest queued press, while a double-click press
 * empties the queue and is decided at once.
 */
#include "input/MouseDispatch.h"

#include "input/MouseBindings.h"

namespace quvel::input {

int DoubleClickWaitMs(int doubleClickTimeMs) {
    // Example: a 500 ms system time gives a 300 ms wait; 200 ms or less gives 0, so presses are
    // decided at once.
    return doubleClickTimeMs > 200 ? doubleClickTimeMs - 200 : 0;
}

void TMouseDispatch::Execute(const QString& text) const {
    if (!text.isEmpty() && hooks_.execute) hooks_.execute(text);
}

void TMouseDispatch::MouseDown(const MousePress& press, QPoint pos, bool hasScaled) {
    if (press.doubleClick) {
        doubleClicked_ = true;
        // Presses still waiting turn out to be the first half of this double click.
        pending_.clear();
        Decide(press, hasScaled);
        return;
    }
    // Only left presses move mouseDownPos_, so MouseUp compares a release with the last left
    // press.
    if (press.button == Qt::LeftButton) mouseDownPos_ = pos;
    doubleClicked_ = false;
    if (waitMs_ <= 0) {
        Decide(press, hasScaled);
        return;
    }
    pending_.push_back(press);
    if (hooks_.startWait) hooks_.startWait(waitMs_);
}

void TMouseDispatch::WaitElapsed(bool hasScaled) {
    if (pending_.empty()) return;
    const MousePress press = pending_.front();
    pending_.erase(pending_.begin());
    if (!doubleClicked_) Decide(press, hasScaled);
}

void TMouseDispatch::Decide(const MousePress& press, bool hasScaled) {
    Execute(MouseDownText(press.button, press.buttons, press.modifiers, press.doubleClick));
    // Only a single left press on a scaled picture starts a drag; a double click never does.
    if (!press.doubleClick && press.button == Qt::LeftButton && hasScaled && hooks_.startDrag) {
        hooks_.startDrag();
    }
}

bool TMouseDispatch::MouseUp(Qt::MouseButton button, QPoint pos, bool hasStillPicture,
                             bool scaledLarger) {
    if (button != Qt::LeftButton) return false;
    const bool click = LeftReleaseIsClick(hasStillPicture, scaledLarger, pos, mouseDownPos_);
    if (click) Execute(mouse_text::LeftClick.toString());
    return click;
}

void TMouseDispatch::Wheel(QPoint angleDelta, bool windowHasFocus) {
    if (windowHasFocus) Execute(WheelText(angleDelta));
}

}  // namespace quvel::input
