/*
 * Moves a toolbar layout between the dock's three bars and a stored shell::TToolbarLayout.
 * ApplyToolbarLayout sets each bar's visibility and fills the picture toolbar with the layout's
 * items. CaptureToolbarLayout reads the same fields back from the bars. Items are stored as action
 * object names, and separators as shell::kSeparatorItem.
 */
#include "app/ToolbarLayoutApply.h"

#include <QAction>
#include <QLayout>
#include <QToolBar>

#include "app/MainActions.h"

namespace quvel::app {

void ApplyToolbarLayout(const TDockBars& bars, const shell::TToolbarLayout& layout,
                        const TMainActions& actions) {
    bars.MenuBar->setVisible(layout.MenuBarVisible);
    bars.ToolBar->setVisible(layout.ToolBarVisible);
    bars.PositionBar->setVisible(layout.PositionBarVisible);
    actions.FillToolBar(bars.ToolBar, layout.ToolBarItems);
    // Layouts keep their size hints until activated, and the dock is sized from its hint.
    // Activating after an invalidation recomputes the nested rows too.
    if (QWidget* dock = bars.ToolBar->parentWidget();
        dock != nullptr && dock->layout() != nullptr) {
        dock->layout()->invalidate();
        dock->layout()->activate();
    }
}

shell::TToolbarLayout CaptureToolbarLayout(const TDockBars& bars) {
    shell::TToolbarLayout layout;
    layout.MenuBarVisible = !bars.MenuBar->isHidden();
    layout.ToolBarVisible = !bars.ToolBar->isHidden();
    layout.PositionBarVisible = !bars.PositionBar->isHidden();
    // Cleared first, so the list holds only what the toolbar shows now.
    layout.ToolBarItems.clear();
    for (const QAction* action : bars.ToolBar->actions()) {
        if (action->isSeparator()) {
            layout.ToolBarItems.append(QString::fromLatin1(shell::kSeparatorItem));
        } else if (!action->objectName().isEmpty()) {
            layout.ToolBarItems.append(action->objectName());
        }
    }
    return layout;
}

}  // namespace quvel::app
