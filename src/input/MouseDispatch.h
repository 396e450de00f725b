#pragma once

#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>
#include <vector>

namespace quvel::input {

// A button press as the window sees it: the button, every button down (the pressed one
// included), the held modifiers and the double-click mark.
struct MousePress {
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    bool doubleClick = false;
};

// How long a single press waits for a possible double click: the system's double-click time
// less 200 ms, or no wait at all when that leaves nothing.
int DoubleClickWaitMs(int doubleClickTimeMs);

// Orders presses, releases and wheel turns into mouse-event texts and drag starts. A single
// press is decided only after the double-click wait: a double-click press during the wait
// cancels it, so the first half of a double click runs no command and starts no drag. The
// window supplies the wait as a timer (startWait, then WaitElapsed) instead of a nested loop.
class TMouseDispatch {
public:
    struct Hooks {
        std::function<void(const QString& text)> execute;  // ExecuteMouseCommand
        std::function<void()> startDrag;                   // a left press on a scaled picture
        std::function<void(int ms)> startWait;             // call WaitElapsed() after ms
    };

    TMouseDispatch(Hooks hooks, int waitMs) : hooks_(std::move(hooks)), waitMs_(waitMs) {}

    // hasScaled: a scaled picture exists, so a left press may start a drag.
    void MouseDown(const MousePress& press, QPoint pos, bool hasScaled);
    // The wait of the oldest press still waiting is over.
    void WaitElapsed(bool hasScaled);
    // Returns true when the release was a click.
    bool MouseUp(Qt::MouseButton button, QPoint pos, bool hasStillPicture, bool scaledLarger);
    // Only while the window itself has the keyboard focus.
    void Wheel(QPoint angleDelta, bool windowHasFocus);

    bool DoubleClicked() const { return doubleClicked_; }
    QPoint MouseDownPos() const { return mouseDownPos_; }
    bool Waiting() const { return !pending_.empty(); }

private:
    void Decide(const MousePress& press, bool hasScaled);
    void Execute(const QString& text) const;

    Hooks hooks_;
    int waitMs_;
    bool doubleClicked_ = false;
    QPoint mouseDownPos_;
    std::vector<MousePress> pending_;
};

}  // namespace quvel::input
