#include "input/MouseDispatch.h"

namespace quvel::input {

int DoubleClickWaitMs(int doubleClickTimeMs) {
    return doubleClickTimeMs > 200 ? doubleClickTimeMs - 200 : 0;
}

void TMouseDispatch::MouseDown(MouseButton button, const MouseState& state, QPoint pos,
                               const ViewState& view) {
    if (state.doubleClick) {
        doubleClicked_ = true;
        // Presses still waiting turn out to be the first half of this double click.
        pending_.clear();
        Decide({button, state}, view);
        return;
    }
    if (button == MouseButton::Left) mouseDownPos_ = pos;
    doubleClicked_ = false;
    if (waitMs_ <= 0) {
        Decide({button, state}, view);
        return;
    }
    pending_.push_back({button, state});
    if (hooks_.startWait) hooks_.startWait(waitMs_);
}

void TMouseDispatch::WaitElapsed(const ViewState& view) {
    if (pending_.empty()) return;
    const Press press = pending_.front();
    pending_.erase(pending_.begin());
    if (!doubleClicked_) Decide(press, view);
}

void TMouseDispatch::Decide(const Press& press, const ViewState& view) {
    // The comparisons are on the whole set: a held modifier or a second button makes them fail.
    const MouseState& s = press.state;
    if (s.doubleClick) {
        if (s == MouseState{.right = true, .doubleClick = true}) {
            Execute(mouse_text::kRightDoubleClick);
        } else if (s == MouseState{.left = true, .doubleClick = true}) {
            Execute(mouse_text::kLeftDoubleClick);
        } else if (press.button == MouseButton::Middle) {
            Execute(mouse_text::kMiddleDoubleClick);
        }
        return;
    }
    if (s == MouseState{.middle = true}) {
        Execute(mouse_text::kMiddleClick);
    } else if (s == MouseState{.right = true}) {
        Execute(mouse_text::kRightClick);
    }
    if (press.button == MouseButton::Left && view.hasScaled && hooks_.startDrag) hooks_.startDrag();
}

bool TMouseDispatch::MouseUp(MouseButton button, QPoint pos, const ViewState& view) {
    if (button != MouseButton::Left) return false;
    const bool click = !view.hasSource || !view.scaledLarger || pos == mouseDownPos_;
    if (click) Execute(mouse_text::kLeftClick);
    return click;
}

void TMouseDispatch::Wheel(int delta, bool windowHasFocus) {
    if (!windowHasFocus) return;
    Execute(delta < 0 ? mouse_text::kWheelDown : mouse_text::kWheelUp);
}

}  // namespace quvel::input
