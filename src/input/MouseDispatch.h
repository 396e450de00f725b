#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

namespace quvel::input {

enum class MouseButton { Left, Right, Middle };

// What a mouse event carries besides its button: held modifiers, buttons down (the pressed one
// included) and the double-click mark.
struct MouseState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool left = false;
    bool right = false;
    bool middle = false;
    bool doubleClick = false;
    friend bool operator==(const MouseState&, const MouseState&) = default;
};

// The eight mouse-event texts of the bindings.
namespace mouse_text {
inline const QString kLeftClick = QStringLiteral("左クリック");
inline const QString kRightClick = QStringLiteral("右クリック");
inline const QString kMiddleClick = QStringLiteral("ホイールクリック");
inline const QString kLeftDoubleClick = QStringLiteral("左ダブルクリック");
inline const QString kRightDoubleClick = QStringLiteral("右ダブルクリック");
inline const QString kMiddleDoubleClick = QStringLiteral("ホイールダブルクリック");
inline const QString kWheelDown = QStringLiteral("ホイール↓");
inline const QString kWheelUp = QStringLiteral("ホイール↑");
}  // namespace mouse_text

// How long a single press waits for a possible double click: the system's double-click time
// less 200 ms, or no wait at all when that leaves nothing.
int DoubleClickWaitMs(int doubleClickTimeMs);

// Turns presses, releases and wheel turns into mouse-event texts and drag starts. A single
// press is decided only after the double-click wait: a double-click press during the wait
// cancels it, so the first half of a double click runs no command and starts no drag. The
// window supplies the wait as a timer (StartWait / WaitElapsed) instead of a nested loop.
class TMouseDispatch {
  public:
    struct Hooks {
        std::function<void(const QString& text)> execute;  // ExecuteMouseCommand
        std::function<void()> startDrag;                   // only asked for a left press
        std::function<void(int ms)> startWait;             // call WaitElapsed() after ms
    };
    // What the window knows about its picture when a left button is released.
    struct ViewState {
        bool hasSource = false;     // a still picture is shown
        bool scaledLarger = false;  // its scaled copy is larger than the view
        bool hasScaled = false;     // a scaled copy exists (a drag needs one)
    };

    TMouseDispatch(Hooks hooks, int waitMs) : hooks_(std::move(hooks)), waitMs_(waitMs) {}

    void MouseDown(MouseButton button, const MouseState& state, QPoint pos, const ViewState& view);
    // The wait of the oldest press still waiting is over.
    void WaitElapsed(const ViewState& view);
    // Returns true when the release was a click.
    bool MouseUp(MouseButton button, QPoint pos, const ViewState& view);
    // Only while the window itself has the keyboard focus.
    void Wheel(int delta, bool windowHasFocus);

    bool DoubleClicked() const { return doubleClicked_; }
    QPoint MouseDownPos() const { return mouseDownPos_; }
    bool Waiting() const { return !pending_.empty(); }

  private:
    struct Press {
        MouseButton button;
        MouseState state;
    };
    void Decide(const Press& press, const ViewState& view);
    void Execute(const QString& text) const {
        if (hooks_.execute) hooks_.execute(text);
    }

    Hooks hooks_;
    int waitMs_;
    bool doubleClicked_ = false;
    QPoint mouseDownPos_;
    std::vector<Press> pending_;
};

}  // namespace quvel::input
