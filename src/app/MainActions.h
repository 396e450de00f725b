#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;

namespace quvel::app {

// The main window's one action list, in list order; menus, toolbars, keys and mouse bindings
// all run these actions. Operations are connected by the window.
struct TMainActions {
    explicit TMainActions(QObject* owner);

    QAction* actExit;
    QAction* actOpen;
    QAction* actShowAbout;
    QAction* actShowOption;
    QAction* actFullScreen;
    QAction* actAssociate;
    QAction* actSetWallPaper;
    QAction* actDelete;
    QAction* actExecute;
    QAction* actRefresh;
    QAction* actShowActualSize;
    QAction* actShowWindowSize;
    QAction* actNextImage;
    QAction* actPrevImage;
    QAction* actClearHistory;
    QAction* actZoomIn;
    QAction* actZoomOut;
    QAction* actCustomizeToolBar;
    QAction* actToggleThumb;
    QAction* actHideThumb;
    QAction* actAutoThumb;
    QAction* actAutoTree;
    QAction* actToggleTree;
    QAction* actShowTop;
    QAction* actMoveTo1;
    QAction* actMoveTo2;
    QAction* actMoveTo3;
    QAction* actShowProperty;

    // Every action in list order.
    QList<QAction*> List;
    // Enabled only while a folder is open.
    QList<QAction*> FolderOpen;
    // Without an operation yet: always disabled.
    QList<QAction*> WithoutOperation;

    // Fills the menu bar: ファイル, 操作, 設定, ヘルプ.
    void BuildMenus(QMenuBar* menuBar) const;
    // The picture toolbar: open | previous next | full screen | zoom out, zoom in.
    void BuildToolBar(QToolBar* toolBar) const;
    // Replaces the toolbar's items by these action object names, "-" for a separator; names of
    // no action in the list are passed over.
    void FillToolBar(QToolBar* toolBar, const QStringList& items) const;
    // The caption of an action as created, without a shortcut text.
    static QString Caption(const QAction* action);
    // The hint a toolbar button shows as its tooltip, empty when the action has none; nothing
    // for actions not made by this list.
    static std::optional<QString> Hint(const QAction* action);
};

}  // namespace quvel::app
