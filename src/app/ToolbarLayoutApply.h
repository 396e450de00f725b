#pragma once

#include "shell/ToolbarLayout.h"

class QToolBar;

namespace quvel::app {

struct TMainActions;

// The three toolbars of the window's dock.
struct TDockBars {
    QToolBar* MenuBar;
    QToolBar* ToolBar;
    QToolBar* PositionBar;
};

// Shows or hides the bars and fills the picture toolbar with the layout's items. The dock's
// layout is recomputed at once: a hidden window would do it only after the dock was sized.
void ApplyToolbarLayout(const TDockBars& bars, const shell::TToolbarLayout& layout,
                        const TMainActions& actions);
// The layout the bars have now. A bar counts as visible unless it was hidden itself, so a
// window that is closed or in full screen still reports what the user chose.
shell::TToolbarLayout CaptureToolbarLayout(const TDockBars& bars);

}  // namespace quvel::app
