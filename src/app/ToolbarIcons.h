#pragma once

#include <QIcon>

namespace quvel::app {

// The toolbar pictures by index: 0 previous, 1 next, 2 zoom out, 3 zoom in, 4 delete, 5 open,
// 6 full screen, 7 fit to window, 8 actual size, 9 refresh, 10 wallpaper, 11 options,
// 12 external program, 13 thumbnails, 14 folder tree, 15 stay on top. Taken from the icon
// theme when it has them, drawn otherwise, so no button is ever blank.
inline constexpr int kToolbarIconCount = 16;
QIcon ToolbarIcon(int index);

// The drawn picture alone, for tests and for themes without the icon.
QIcon DrawnToolbarIcon(int index);

}  // namespace quvel::app
