#pragma once

#include <QPoint>

namespace quvel::view {

// Full screen shows the hidden menu dock while the pointer rests on the top rows of the view...
inline bool ShouldShowMenuDock(bool dockVisible, QPoint pointer, int clientWidth) {
    return !dockVisible && pointer.y() <= 3 && pointer.x() >= 0 && pointer.x() < clientWidth;
}

// ...and hides it again once the pointer is below the dock; its last row still keeps it.
inline bool ShouldHideMenuDock(bool dockVisible, QPoint pointer, int dockHeight) {
    return dockVisible && pointer.y() > dockHeight;
}

}  // namespace quvel::view
