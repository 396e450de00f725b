/*
 * Builds the main window's actions once, tags each with its caption, category and hint as dynamic
 * properties, and sorts them into the lists the window uses to enable or disable them. The
 * constructor must run before BuildMenus, BuildToolBar or FillToolBar, because these only place
 * actions that are already in List. FillToolBar looks actions up by the object name given to Make,
 * so those names are what toolbar item lists refer to. Caption and Hint read back what Make
 * stored, so shortcut text can be added to the visible text without losing the plain caption.
 */
#include "app/MainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/ToolbarIcons.h"
#include "shell/ToolbarLayout.h"

namespace quvel::app {

namespace {

// Dynamic property keys written by Make and read by Caption and Hint. Renaming one here changes
// what both return for every action.
constexpr char kCaptionProperty[] = "quvelCaption";
constexpr char kCategoryProperty[] = "quvelCategory";
constexpr char kHintProperty[] = "quvelHint";

// Creates one action owned by owner, so Qt deletes it with the owner, and appends it to list,
// which keeps list in creation order. A picture below zero leaves the action without an icon. A
// null hint leaves the tooltip and status tip unset but still stores an empty hint property, so
// Hint returns an empty string rather than nothing.
QAction* Make(QObject* owner, QList<QAction*>& list, const char* name, const char* category,
              const char* caption, const char* hint = nullptr, int picture = -1) {
    auto* a = new QAction(QString::fromUtf8(caption), owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty(kCaptionProperty, QString::fromUtf8(caption));
    a->setProperty(kCategoryProperty, QString::fromUtf8(category));
    a->setProperty(kHintProperty, hint != nullptr ? QString::fromUtf8(hint) : QString());
    if (hint != nullptr) {
        a->setToolTip(QString::fromUtf8(hint));
        a->setStatusTip(QString::fromUtf8(hint));
    }
    if (picture >= 0) a->setIcon(ToolbarIcon(picture));
    // Our own key matching decides; Qt must not take the keys as shortcuts.
    a->setShortcutContext(Qt::WidgetShortcut);
    // Lookups by object name search this list, both here in FillToolBar and in the window's
    // RunCommand, so an action left out of it could not be placed or run by name.
    list.append(a);
    return a;
}

}  // namespace

// Returns the caption passed to Make. The action's text() may later carry a tab and shortcut text,
// but this property never does. An action not made by Make gives an empty string.
QString TMainActions::Caption(const QAction* action) {
    return action->property(kCaptionProperty).toString();
}

// Make always sets this property, so only actions created elsewhere give nullopt. A null hint
// passed to Make comes back as an empty string.
std::optional<QString> TMainActions::Hint(const QAction* action) {
    const QVariant hint = action->property(kHintProperty);
    if (!hint.isValid()) return std::nullopt;
    return hint.toString();
}

// Creation order here becomes List's order, which is the order FillToolBar scans and the order
// every name lookup meets the actions in.
TMainActions::TMainActions(QObject* owner) {
    auto& l = List;
    actExit = Make(owner, l, "actExit", "ファイル", "終了(&X)");
    actOpen = Make(owner, l, "actOpen", "ファイル", "開く(&O)", "開く", 5);
    actShowAbout = Make(owner, l, "actShowAbout", "", "バージョン情報(&V)");
    actShowOption = Make(owner, l, "actShowOption", "ツール", "オプション(&O)", nullptr, 11);
    actFullScreen = Make(owner, l, "actFullScreen", "ツール", "フルスクリーン表示", nullptr, 6);
    actAssociate = Make(owner, l, "actAssociate", "ツール", "関連づけの設定");
    actSetWallPaper = Make(owner, l, "actSetWallPaper", "ツール", "壁紙にする", nullptr, 10);
    actDelete = Make(owner, l, "actDelete", "", "削除", nullptr, 4);
    actExecute = Make(owner, l, "actExecute", "", "外部プログラムで開く", nullptr, 12);
    actRefresh = Make(owner, l, "actRefresh", "", "最新の状態に更新", nullptr, 9);
    actShowActualSize =
        Make(owner, l, "actShowActualSize", "画像の表示サイズ", "実際のサイズで表示", nullptr, 8);
    actShowWindowSize = Make(owner, l, "actShowWindowSize", "画像の表示サイズ",
                             "ウィンドウに収まるように表示", nullptr, 7);
    actNextImage = Make(owner, l, "actNextImage", "", "次の画像を表示", "次の画像", 1);
    actPrevImage = Make(owner, l, "actPrevImage", "", "前の画像を表示", "前の画像", 0);
    actClearHistory = Make(owner, l, "actClearHistory", "", "フォルダ履歴をクリア");
    actZoomIn = Make(owner, l, "actZoomIn", "画像の表示サイズ", "拡大", "拡大", 3);
    actZoomOut = Make(owner, l, "actZoomOut", "画像の表示サイズ", "縮小", "縮小", 2);
    actCustomizeToolBar = Make(owner, l, "actCustomizeToolBar", "", "ツールバーのカスタマイズ(&C)");
    actToggleThumb = Make(owner, l, "actToggleThumb", "", "表示/隠す", nullptr, 13);
    actHideThumb = Make(owner, l, "actHideThumb", "", "隠す");
    // The two auto actions share one caption; only their object names tell them apart.
    actAutoThumb = Make(owner, l, "actAutoThumb", "", "自動表示");
    actAutoTree = Make(owner, l, "actAutoTree", "", "自動表示");
    actToggleTree = Make(owner, l, "actToggleTree", "", "表示/隠す", nullptr, 14);
    actShowTop = Make(owner, l, "actShowTop", "", "常に最前面に表示", nullptr, 15);
    actMoveTo1 = Make(owner, l, "actMoveTo1", "", "登録フォルダ1に移動");
    actMoveTo2 = Make(owner, l, "actMoveTo2", "", "登録フォルダ2に移動");
    actMoveTo3 = Make(owner, l, "actMoveTo3", "", "登録フォルダ3に移動");
    actShowProperty = Make(owner, l, "actShowProperty", "ファイル", "プロパティ(&R)",
                           "この画像ファイルのプロパティを表示します");

    // The group makes actual size and fit-to-window exclusive: checking one unchecks the other.
    // Fit-to-window starts checked.
    auto* displayMode = new QActionGroup(owner);
    for (QAction* a : {actShowActualSize, actShowWindowSize}) {
        a->setCheckable(true);
        displayMode->addAction(a);
    }
    actShowWindowSize->setChecked(true);
    // The thumbnail and tree actions are checkable but not grouped, so any combination of them can
    // be checked at once.
    for (QAction* a : {actToggleThumb, actHideThumb, actAutoThumb})
        a->setCheckable(true);
    for (QAction* a : {actAutoTree, actToggleTree})
        a->setCheckable(true);
    actShowTop->setCheckable(true);

    // FolderOpen and WithoutOperation overlap, for example in actSetWallPaper, actExecute, the
    // three move actions and actShowProperty. The window applies FolderOpen first and
    // WithoutOperation last, so these shared actions stay disabled.
    FolderOpen = {actFullScreen,     actSetWallPaper,   actDelete,    actExecute,
                  actShowActualSize, actShowWindowSize, actNextImage, actPrevImage,
                  actZoomIn,         actZoomOut,        actMoveTo1,   actMoveTo2,
                  actMoveTo3,        actShowProperty};
    // Operations that have not been built yet, and the ones that never have one.
    WithoutOperation = {actShowOption, actAssociate,        actSetWallPaper, actExecute,
                        actRefresh,    actCustomizeToolBar, actToggleThumb,  actHideThumb,
                        actAutoThumb,  actAutoTree,         actToggleTree,   actMoveTo1,
                        actMoveTo2,    actMoveTo3,          actShowProperty};
}

// Adds four menus in this order. A QAction placed both here and on a toolbar is one shared object,
// so enabling or checking it shows in both places.
void TMainActions::BuildMenus(QMenuBar* menuBar) const {
    QMenu* file = menuBar->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(actOpen);
    file->addSeparator();
    file->addAction(actShowProperty);
    file->addSeparator();
    file->addAction(actExit);

    QMenu* operate = menuBar->addMenu(QStringLiteral("操作(&D)"));
    operate->addAction(actExecute);
    operate->addAction(actSetWallPaper);
    operate->addSeparator();
    // The move-to submenu sits between the separator and actDelete, so it shares a section with
    // delete.
    QMenu* moveTo = operate->addMenu(QStringLiteral("フォルダへ移動"));
    moveTo->addAction(actMoveTo1);
    moveTo->addAction(actMoveTo2);
    moveTo->addAction(actMoveTo3);
    operate->addAction(actDelete);
    operate->addSeparator();
    operate->addAction(actFullScreen);
    operate->addSeparator();
    operate->addAction(actZoomIn);
    operate->addAction(actZoomOut);
    operate->addAction(actShowWindowSize);
    operate->addAction(actShowActualSize);
    operate->addSeparator();
    operate->addAction(actRefresh);

    QMenu* settings = menuBar->addMenu(QStringLiteral("設定(&S)"));
    settings->addAction(actAssociate);
    settings->addSeparator();
    settings->addAction(actCustomizeToolBar);
    settings->addAction(actShowTop);
    settings->addSeparator();
    settings->addAction(actShowOption);

    QMenu* help = menuBar->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(actShowAbout);
}

// Uses the same path as any other item list, starting the toolbar from the designed items.
void TMainActions::BuildToolBar(QToolBar* toolBar) const {
    FillToolBar(toolBar, shell::DesignedToolBarItems());
}

// Actions from List are reused across calls, while separators are created anew on every call.
void TMainActions::FillToolBar(QToolBar* toolBar, const QStringList& items) const {
    // Separators made here belong to the toolbar; they go with the old items.
    const QList<QAction*> old = toolBar->actions();
    toolBar->clear();
    for (QAction* action : old) {
        // Only separators parented to this toolbar are deleted. Actions from List belong to the
        // owner and must survive clear(), which removes them from the toolbar without deleting
        // them. Deleting after clear() ensures none of them is still shown.
        if (action->isSeparator() && action->parent() == toolBar) delete action;
    }
    for (const QString& item : items) {
        // A separator marker becomes a fresh separator; for example, items {"actOpen", "-",
        // "actNextImage"} give open, then a separator, then next image.
        if (item == QLatin1String(shell::kSeparatorItem)) {
            toolBar->addSeparator();
            continue;
        }
        // Linear search by object name in which the first match wins. A name that matches no
        // action adds nothing, so unknown names in an item list are skipped.
        for (QAction* action : List) {
            if (action->objectName() == item) {
                toolBar->addAction(action);
                break;
            }
        }
    }
}

}  // namespace quvel::app
