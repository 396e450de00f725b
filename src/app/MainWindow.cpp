/*
 * Runs the viewer's main window. It builds the actions, the dock bars and the central view, loads
 * settings and placement, connects the image manager's load callbacks, and saves everything again
 * when the window is destroyed. Pictures arrive through the command line, the file dialog, drag
 * and drop, the history menu or a handed-off path, and each goes through OpenPath or the manager's
 * OpenFolder. The manager later calls HandleImageLoaded or HandleGifLoaded, which set Source or
 * Animation; RescaleImage turns Source into the Scaled state that FormPaint draws, scaling only
 * the part in view. Keys and mouse clicks go through the bindings to RunCommand, which triggers an
 * action by object name only if UpdateActions left it enabled.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QStyleHints>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/CommandLine.h"
#include "app/DisplayTarget.h"
#include "app/MainActions.h"
#include "app/ToolbarLayoutApply.h"
#include "app/TooltipPause.h"
#include "app/ViewWidget.h"
#include "codecs/GifImage.h"
#include "imaging/BitmapImage.h"
#include "imaging/BufImage.h"
#include "imaging/ImageManager.h"
#include "imaging/ImageUtils.h"
#include "input/KeyCodes.h"
#include "input/MouseBindings.h"
#include "settings/SettingsLocation.h"
#include "shell/AboutDialog.h"
#include "shell/FolderHistory.h"
#include "shell/ToolbarLayout.h"
#include "view/FullScreenRules.h"
#include "view/TitleFormat.h"

namespace quvel::app {

namespace {

// The window as designed; a first start without settings shows it here.
constexpr QRect kDesignedRect(199, 230, 552, 447);
constexpr QSize kMinimumSize(440, 130);

// Option colours keep red in the lowest byte, green in the next and blue in the third; the top
// byte is ignored. For example, 0x0000FF80 gives red 0x80, green 0xFF and blue 0x00.
QColor ColorFromOption(std::uint32_t value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

}  // namespace

// The designed geometry is set first so that FormCreate has a current placement to pass when it
// loads the saved one.
TfrmMain::TfrmMain(QString executablePath, QStringList arguments, QWidget* parent)
    : QMainWindow(parent),
      ExecutablePath_(std::move(executablePath)),
      Arguments_(std::move(arguments)) {
    setWindowTitle(QString::fromUtf16(view::kProductName));
    setObjectName(QStringLiteral("frmMain"));
    setGeometry(kDesignedRect);
    setMinimumSize(kMinimumSize);
    setAcceptDrops(true);
    FormCreate();
}

// FormDestroy returns at once once Option is gone, so a call after it has already run does
// nothing.
TfrmMain::~TfrmMain() {
    FormDestroy();
}

// Order matters here. Option must exist before placement and settings load, Acts before the view
// and dock that use it, and ImageManager and FolderHistory before any path is opened.
// UpdateActions runs last, once every list it reads is filled.
void TfrmMain::FormCreate() {
    new TTooltipPause(this);
    const QString executableFolder = imaging::SplitPath(ExecutablePath_).folder;
    Option = std::make_unique<settings::TOption>(settings::SettingsFilePath(executableFolder));
    ApplyPlacement(Option->LoadWindowPlacement(CurrentPlacement()));
    Option->Load();

    Acts = std::make_unique<TMainActions>(this);
    ViewWidget = new TViewWidget(*this);
    setCentralWidget(ViewWidget);
    CreateDock();
    ConnectActions();

    imaging::TLoaderOptions loaderOptions;
    // The decoder is told the primary screen's size in device pixels; for example, 1920x1080 at
    // ratio 1.5 gives 2880x1620. Without a primary screen the decode options keep their defaults.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        loaderOptions.decode.screen = screen->size() * screen->devicePixelRatio();
        loaderOptions.decode.displayDepth = screen->depth();
    }
    // Shared with the loader through PrepareFunction. PublishDisplayTarget later sets or clears
    // what it holds, and EnsureScaledPart uses the display copy made from it when that copy
    // matches.
    DisplayTarget = std::make_shared<TDisplayTarget>();
    loaderOptions.prepareDisplay = TDisplayTarget::PrepareFunction(DisplayTarget);
    ImageManager = std::make_unique<imaging::TImageManager>(loaderOptions);
    ImageManager->OnImageLoaded = [this](imaging::TImageManager&,
                                         std::shared_ptr<imaging::TBufImage> image) {
        HandleImageLoaded(std::move(image));
    };
    ImageManager->OnGifLoaded = [this](imaging::TImageManager&, imaging::TGifPtr gif) {
        HandleGifLoaded(std::move(gif));
    };
    ImageManager->SetBufferCount(Option->Buffer);

    // An empty start folder falls back to the executable's folder.
    if (Option->StartFolder.isEmpty()) Option->StartFolder = executableFolder;
    ApplyBackColor();
    FolderHistory = std::make_unique<shell::TFolderHistory>(*Option);
    // TBMenuFav is created in CreateDock, so this line has to come after it.
    TBMenuFavAction->setVisible(FolderHistory->MenuVisible());
    ToolbarLayoutPath_ = settings::ToolbarLayoutFilePath(executableFolder);
    // The saved toolbar layout is applied over the designed toolbar that CreateDock built.
    ApplyToolbarLayout(DockBars(), shell::LoadToolbarLayout(ToolbarLayoutPath_), *Acts);
    FolderHistory->LoadHistory();
    RebuildHistoryMenu();

    // Argument 1 opens as a folder if it names a directory and as a file otherwise. With no
    // argument, the last file is reopened only if the option is on and the path still exists and
    // is not a directory.
    const QString arg = CommandLineArg(Arguments_, ExecutablePath_, 1);
    if (!arg.isEmpty()) {
        if (QFileInfo(arg).isDir()) {
            ImageManager->OpenFolder(arg, true);
        } else {
            OpenPath(arg);
        }
    } else if (Option->OpenLastFile) {
        const QFileInfo last(Option->LastFile);
        if (last.exists() && !last.isDir()) OpenPath(Option->LastFile);
    }
    ApplyKeyBindings();

    // The dispatcher's three hooks run a mouse command through RunCommand, start a drag, and arm
    // DoubleClickWait for the given milliseconds.
    MouseDispatch = std::make_unique<input::TMouseDispatch>(
        input::TMouseDispatch::Hooks{
            [this](const QString& text) {
                input::ExecuteMouseCommand(Option->MouseSettings, text,
                                           [this](input::TCommand c) { return RunCommand(c); });
            },
            [this] { StartDrag(); }, [this](int ms) { DoubleClickWait.start(ms); }},
        input::DoubleClickWaitMs(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    DoubleClickWait.setSingleShot(true);
    // When the wait ends, the dispatcher settles what the pending click meant. If it is still
    // waiting, the timer restarts at zero so it is asked again on the next pass of the event loop.
    connect(&DoubleClickWait, &QTimer::timeout, this, [this] {
        MouseDispatch->WaitElapsed(Scaled.exists);
        if (MouseDispatch->Waiting()) DoubleClickWait.start(0);
    });
    GifPlayer.OnFrameDrawn = [this](const QRect& area) { ViewWidget->update(area); };
    // The filter is application-wide, so key presses reach eventFilter whichever child has focus.
    // FormDestroy removes it before teardown.
    qApp->installEventFilter(this);
    UpdateActions();
}

// The dock is a child of the view, not a toolbar area, so it lies over the picture, and FormResize
// sizes it to the view's width. Row one holds the menu bar; row two holds the toolbar and the
// position and history bar, pushed left by the trailing stretch.
void TfrmMain::CreateDock() {
    MenuDock = new QWidget(ViewWidget);
    MenuDock->setObjectName(QStringLiteral("MenuDock"));
    MenuDock->setAutoFillBackground(true);
    MenuDock->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(MenuDock, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { ShowBarsPopup(MenuDock->mapToGlobal(pos)); });
    auto* rows = new QVBoxLayout(MenuDock);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    MenuBarHost = new QToolBar(QStringLiteral("メニュー"), MenuDock);
    MenuBarHost->setObjectName(QLatin1String(shell::kMenuBarName));
    MainMenu = new QMenuBar(MenuBarHost);
    // Kept inside the window rather than as a native menu, so it can sit in the dock and hide with
    // it.
    MainMenu->setNativeMenuBar(false);
    Acts->BuildMenus(MainMenu);
    MenuBarHost->addWidget(MainMenu);
    rows->addWidget(MenuBarHost);

    auto* second = new QHBoxLayout;
    second->setSpacing(0);
    ToolBar = new QToolBar(QStringLiteral("ツールバー"), MenuDock);
    ToolBar->setObjectName(QLatin1String(shell::kToolBarName));
    ToolBar->setIconSize(QSize(16, 16));
    Acts->BuildToolBar(ToolBar);
    second->addWidget(ToolBar);

    PositionBarHost = new QToolBar(QStringLiteral("ポジション・履歴バー"), MenuDock);
    PositionBarHost->setObjectName(QLatin1String(shell::kPositionBarName));
    PosBar = new QSlider(Qt::Horizontal, PositionBarHost);
    PosBar->setObjectName(QStringLiteral("PosBar"));
    PosBar->setFixedSize(121, 19);
    // The range stays 0..0 until UpdatePositionBar knows the count.
    PosBar->setRange(0, 0);
    // The filter watches releases to tell when the bar's tracking has ended.
    PosBar->installEventFilter(this);
    PositionBarHost->addWidget(PosBar);
    TBMenuFav = new QMenu(QStringLiteral("履歴"), PositionBarHost);
    TBMenuFavAction = TBMenuFav->menuAction();
    PositionBarHost->addAction(TBMenuFavAction);
    // The history menu opens on a single click and its button shows text only.
    if (auto* button =
            qobject_cast<QToolButton*>(PositionBarHost->widgetForAction(TBMenuFavAction))) {
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    second->addWidget(PositionBarHost);
    second->addStretch(1);
    rows->addLayout(second);
    for (QToolBar* bar : {MenuBarHost, ToolBar, PositionBarHost}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        // PreventContextMenu also keeps the request from reaching the dock, so only the dock's
        // bare area opens ShowBarsPopup.
        bar->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    MenuDock->adjustSize();
}

// Only these actions get a slot. WithoutOperation keeps most of the rest disabled.
void TfrmMain::ConnectActions() {
    TMainActions& a = *Acts;
    connect(a.actExit, &QAction::triggered, this, &QWidget::close);
    connect(a.actOpen, &QAction::triggered, this, &TfrmMain::actOpenExecute);
    connect(a.actShowAbout, &QAction::triggered, this, &TfrmMain::actShowAboutExecute);
    connect(a.actFullScreen, &QAction::triggered, this, &TfrmMain::actFullScreenExecute);
    connect(a.actDelete, &QAction::triggered, this, &TfrmMain::actDeleteExecute);
    connect(a.actShowActualSize, &QAction::triggered, this, &TfrmMain::actShowResizedExecute);
    connect(a.actShowWindowSize, &QAction::triggered, this, &TfrmMain::actShowResizedExecute);
    connect(a.actNextImage, &QAction::triggered, this, &TfrmMain::actNextImageExecute);
    connect(a.actPrevImage, &QAction::triggered, this, &TfrmMain::actPrevImageExecute);
    connect(a.actClearHistory, &QAction::triggered, this, &TfrmMain::actClearHistoryExecute);
    connect(a.actZoomIn, &QAction::triggered, this, &TfrmMain::actZoomInExecute);
    connect(a.actZoomOut, &QAction::triggered, this, &TfrmMain::actZoomOutExecute);
    connect(a.actShowTop, &QAction::triggered, this, &TfrmMain::actShowTopExecute);
    // Menus show the state of the moment they open.
    for (QMenu* menu : MainMenu->findChildren<QMenu*>()) {
        connect(menu, &QMenu::aboutToShow, this, &TfrmMain::UpdateActions);
    }
    connect(TBMenuFav, &QMenu::aboutToShow, this, &TfrmMain::UpdateActions);
}

// Rebuilds enabled state from scratch each time. WithoutOperation overlaps FolderOpen and is
// applied after it, so it wins. A folder counts as open only when the manager exists and reports a
// non-empty folder.
void TfrmMain::UpdateActions() {
    const bool folderOpen = ImageManager && !ImageManager->Folder().isEmpty();
    for (QAction* action : Acts->FolderOpen)
        action->setEnabled(folderOpen);
    for (QAction* action : Acts->WithoutOperation)
        action->setEnabled(false);
    Acts->actClearHistory->setEnabled(FolderHistory && FolderHistory->ClearHistoryEnabled());
}

// Refreshes state first, so a key or mouse command cannot run an action that a menu would show as
// disabled. Returns whether the action ran.
bool TfrmMain::RunAction(QAction* action) {
    UpdateActions();
    if (!action->isEnabled()) return false;
    action->trigger();
    return true;
}

// Maps a command to the action whose object name matches. A command with no such action returns
// false.
bool TfrmMain::RunCommand(input::TCommand command) {
    const char* name = input::CommandInfo(command).Action;
    for (QAction* action : Acts->List) {
        if (action->objectName() == QLatin1String(name)) return RunAction(action);
    }
    return false;
}

// Each action's text becomes caption, tab and primary shortcut text, or the bare caption when the
// primary shortcut is 0. Qt shows the text after the tab in menus, while eventFilter does the
// actual key matching.
void TfrmMain::ApplyKeyBindings() {
    KeyBindings.ApplyKeyBindings(Option->KeySettings);
    // Menus show each action's primary shortcut.
    for (const input::TCommandInfo& info : input::Commands()) {
        for (QAction* action : Acts->List) {
            if (action->objectName() != QLatin1String(info.Action)) continue;
            const input::TShortCut primary = KeyBindings.ShortCuts(info.Command).ShortCut;
            const QString caption = TMainActions::Caption(action);
            action->setText(primary == 0 ? caption
                                         : caption + u'\t' + input::ShortCutToText(primary));
        }
    }
}

void TfrmMain::ApplyBackColor() {
    // The paint pass fills with the colour itself; the palette stays the desktop's so the dock
    // over the view keeps its normal face.
    ViewWidget->update();
}

// FormShow runs only on the first show; later shows after a hide or minimize skip it.
void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!Shown_) {
        Shown_ = true;
        FormShow();
    }
}

// Polls the pointer every 500 ms. The timer starts here rather than in FormCreate, so checking
// begins only once the window is on screen.
void TfrmMain::FormShow() {
    ViewWidget->setFocus();
    MouseChecker.setInterval(500);
    connect(&MouseChecker, &QTimer::timeout, this, &TfrmMain::MouseCheckerTimer);
    MouseChecker.start();
}

void TfrmMain::MouseCheckerTimer() {
    // The pointer moves the dock in and out only in full screen, while the window is active and no
    // drag is running.
    if (!isActiveWindow() || Dragging || !FullScreenOn) return;
    const QPoint pointer = ViewWidget->mapFromGlobal(QCursor::pos());
    if (view::ShouldShowMenuDock(MenuDock->isVisible(), pointer, ViewWidget->width())) {
        // Over the picture: the view keeps its layout.
        MenuDock->show();
        MenuDock->raise();
    } else if (view::ShouldHideMenuDock(MenuDock->isVisible(), pointer, MenuDock->height())) {
        MenuDock->hide();
    }
}

// Timers and the filter stop before the manager goes, and the last file is read from the manager
// before it is reset. The toolbar layout, history and settings are then saved. A failed toolbar
// save only warns, and a settings error is shown and otherwise ignored. Option is reset at the
// end, so a repeated call returns at the first line.
void TfrmMain::FormDestroy() {
    if (!Option) return;
    qApp->removeEventFilter(this);
    DoubleClickWait.stop();
    MouseChecker.stop();
    if (ImageManager) {
        Option->LastFile = ImageManager->Folder() + ImageManager->FileName();
        ImageManager.reset();
    }
    Scaled = {};
    StopAnimation();
    try {
        shell::SaveToolbarLayout(ToolbarLayoutPath_, CaptureToolbarLayout(DockBars()));
    } catch (const std::exception& error) {
        // Only "Quvel.ini" has an error box; the old layout file stays as it was.
        qWarning("Toolbar layout not saved: %s", error.what());
    }
    if (FolderHistory) FolderHistory->SaveHistory();
    try {
        Option->Save();
        Option->SaveWindowPlacement(CurrentPlacement());
    } catch (const settings::SettingsError& error) {
        // The settings of this run are lost; the program still ends normally.
        ShowSettingsError(this, error);
    }
    FolderHistory.reset();
    Option.reset();
}

TDockBars TfrmMain::DockBars() const {
    return {MenuBarHost, ToolBar, PositionBarHost};
}

settings::WindowPlacement TfrmMain::CurrentPlacement() const {
    // normalGeometry is the unmaximized rectangle; when it is not valid, the current geometry is
    // used instead.
    return {normalGeometry().isValid() ? normalGeometry() : geometry(), isMaximized()};
}

// Only the maximized bit of the window state is changed; all other state bits stay as they are.
void TfrmMain::ApplyPlacement(const settings::WindowPlacement& placement) {
    setGeometry(placement.normal);
    setWindowState(placement.maximized ? (windowState() | Qt::WindowMaximized)
                                       : (windowState() & ~Qt::WindowMaximized));
}

// ---------------------------------------------------------------- paths reaching the window

void TfrmMain::WMCopyData(const QString& path) {
    // The running viewer comes to the front whether or not a path came with the request.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    // An empty path stops after raising the window. A folder opens through the manager directly,
    // without the history entry OpenPath adds, and a file goes through OpenPath.
    if (path.isEmpty()) return;
    if (QFileInfo(path).isDir()) {
        ImageManager->OpenFolder(path, true);
        UpdateActions();
    } else {
        OpenPath(path);
    }
}

// Only the first dropped path is used.
void TfrmMain::DropPaths(const QStringList& paths) {
    if (paths.isEmpty()) return;
    WMCopyData(paths.first());
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Non-local URLs are skipped, so a drop of only remote items leaves paths empty and DropPaths
    // does nothing.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    DropPaths(paths);
}

// Source is cleared first, so the loading name shows unless a load callback has already set a
// picture or animation by the time OpenFile returns. The file's folder is added to the history and
// the menu is rebuilt.
void TfrmMain::OpenPath(const QString& path) {
    if (path.isEmpty()) return;
    Source = QImage();
    ImageManager->OpenFile(path);
    FolderHistory->AddHistory(imaging::SplitPath(path).folder);
    RebuildHistoryMenu();
    ShowLoadingIfNothingArrived(path);
    UpdateActions();
}

void TfrmMain::ShowLoadingIfNothingArrived(const QString& path) {
    // Shows the name only while neither a still picture nor an animation is present.
    if (Source.isNull() && !Animation) {
        LoadingName = imaging::SplitPath(path).name;
        ViewWidget->update();
    }
}

// ---------------------------------------------------------------- pictures arriving

void TfrmMain::HandleImageLoaded(std::shared_ptr<imaging::TBufImage> image) {
    // The animation stops first, so no frame of it can stay over the new picture.
    StopAnimation();
    LoadingName.clear();
    StatusNotice.clear();
    // A missing or empty image clears every piece of display state, and the title falls back to
    // the product name.
    if (!image || image->IsEmpty()) {
        Source = QImage();
        SourceCopy = nullptr;
        Scaled = {};
        UpdateTitle();
        UpdatePositionBar();
        ViewWidget->update();
        return;
    }
    // With ResetZoom, each new picture opens fitted to the window with zoom cleared.
    if (Option->ResetZoom) {
        Acts->actShowWindowSize->setChecked(true);
        Zoom.Zoomed = false;
    }
    Scroll = {};
    // The loader thread has put it in the scaler's format already; this only guards.
    Source = imaging::ForDisplay(image->Bitmap);
    SourceCopy = image->DisplayCopy;
    // ShrinkMode 3 selects Speed scaling and any other value Quality, as RescaleImage shows. With
    // 3 or 4 the picture is rendered once.
    const int mode = Option->ShrinkMode;
    if (mode == 3 || mode == 4) {
        RefreshView();
    } else {
        // Two stages: the fast result is on the screen before the good one is computed.
        Option->ShrinkMode = 3;
        RefreshView();
        ViewWidget->repaint();
        // Lets the fast frame reach the screen before the slower scaling blocks the thread.
        QCoreApplication::processEvents();
        Option->ShrinkMode = 4;
        RescaleImage();
        ViewWidget->repaint();
        Option->ShrinkMode = 2;
    }
    // Runs after the two stages, so the target carries the stretch mode the option now holds.
    PublishDisplayTarget();
    UpdatePositionBar();
}

// Replaces any still picture with the animation, clearing Source so the title and paint take the
// animation path. The view rectangle is computed first because playback draws into it.
void TfrmMain::HandleGifLoaded(imaging::TGifPtr gif) {
    StopAnimation();
    LoadingName.clear();
    StatusNotice.clear();
    Source = QImage();
    SourceCopy = nullptr;
    Scaled = {};
    Animation = std::move(gif);
    ComputeViewRect();
    PlayAnimation();
    UpdateTitle();
    UpdatePositionBar();
    ViewWidget->update();
}

void TfrmMain::PlayAnimation() {
    if (!Animation) return;
    // Starts from the first frame in the rectangle the view has now.
    view::DrawGif(GifPlayer, *Animation, Rect, Option->EnlargePicture,
                  ColorFromOption(Option->BackColor), palette().color(QPalette::Window));
}

void TfrmMain::StopAnimation() {
    GifPlayer.StopPainters();
    Animation.reset();
}

void TfrmMain::UpdatePositionBar() {
    // Blocked so that no value-change signal is sent while the bar follows the manager. The
    // maximum is count minus one and never below 0, and an index of -1 shows as 0.
    const QSignalBlocker quiet(PosBar);
    PosBar->setMaximum(std::max(0, ImageManager->Count() - 1));
    PosBar->setValue(std::max(0, ImageManager->Index()));
}

// ---------------------------------------------------------------- geometry and drawing

void TfrmMain::ComputeViewRect() {
    // A hidden dock leaves the whole view to the picture.
    const int dock = MenuDock->isVisible() ? MenuDock->height() : 0;
    Rect = view::ComputeViewRect(ViewWidget->size(), dock, FullScreenOn);
    PublishDisplayTarget();
}

void TfrmMain::PublishDisplayTarget() {
    if (!DisplayTarget) return;
    // The rectangle is published only when the next picture will open fitted: either zoom resets,
    // or fit mode is on and not zoomed. Otherwise the target is cleared.
    const bool nextIsFitted =
        Option->ResetZoom || (Acts->actShowWindowSize->isChecked() && !Zoom.Zoomed);
    if (!nextIsFitted) {
        DisplayTarget->Clear();
        return;
    }
    // Two stages end in quality, so that is the copy worth having.
    DisplayTarget->Set(
        {Rect, Option->EnlargePicture,
         Option->ShrinkMode == 3 ? view::StretchMode::Speed : view::StretchMode::Quality});
}

// Needs a picture and a non-empty list. Computes the shown size from the display mode, zoom and
// enlarge option, keeps the resulting zoom percent for the title, and fills Scaled. The pixels are
// scaled later, part by part, in EnsureScaledPart.
void TfrmMain::RescaleImage() {
    if (Source.isNull() || ImageManager->Count() == 0) return;
    const view::DisplayMode mode = Acts->actShowWindowSize->isChecked()
                                       ? view::DisplayMode::FitToWindow
                                       : view::DisplayMode::ActualSize;
    const view::RescaleResult r = view::ComputeDisplaySize(Source.width(), Source.height(), Rect,
                                                           mode, Zoom, Option->EnlargePicture);
    Zoom.ZoomPercent = r.ZoomPercent;
    Scaled.exists = true;
    Scaled.source = Source;
    Scaled.copy = SourceCopy;
    Scaled.size = r.size;
    Scaled.mode = Option->ShrinkMode == 3 ? view::StretchMode::Speed : view::StretchMode::Quality;
    // The old part stays as the buffer the next scaling writes into; no rectangle marks it stale.
    Scaled.partRect = QRect();
}

void TfrmMain::RefreshView() {
    if (Source.isNull()) return;
    ComputeViewRect();
    RescaleImage();
    // After a zoom step the offset is pulled back to where a drag could have put it. A size
    // change keeps it (painting clamps), so a passing resize does not lose the position.
    Scroll = view::ClampScrollPos(Scroll, Scaled.size, Rect);
    ViewWidget->update();
    UpdateTitle();
}

void TfrmMain::FormResize() {
    // The dock spans the view's width at its preferred height.
    if (MenuDock) MenuDock->setGeometry(0, 0, ViewWidget->width(), MenuDock->sizeHint().height());
    if (!ImageManager) return;  // a resize while the window is being created
    ComputeViewRect();
    LoadingName.clear();
    // An animation restarts in the new rectangle; a still picture only gets a new scaled size
    // here.
    if (Animation) {
        PlayAnimation();
    } else {
        RescaleImage();
    }
    ViewWidget->update();
    UpdateTitle();
}

QRect TfrmMain::VisiblePart() const {
    // When the scaled picture fits the view, all of it is visible. Otherwise the visible part
    // starts at the clamped scroll offset and is as large as the room from the centred origin to
    // the view's edges, cut to the picture.
    if (!view::IsLargerThanView(Rect, Scaled.size.width(), Scaled.size.height())) {
        return QRect(QPoint(0, 0), Scaled.size);
    }
    const QPoint origin = view::CenterOrigin(Rect, Scaled.size.width(), Scaled.size.height());
    const QSize room(ViewWidget->width() - origin.x(), ViewWidget->height() - origin.y());
    const QPoint scroll = view::ClampScrollPos(Scroll, Scaled.size, Rect);
    return QRect(scroll, room) & QRect(QPoint(0, 0), Scaled.size);
}

void TfrmMain::EnsureScaledPart() {
    const QRect wanted = VisiblePart();
    // Nothing to do when nothing is visible or the scaled part already covers what is.
    if (wanted.isEmpty() || Scaled.partRect.contains(wanted)) return;
    const QRect whole(QPoint(0, 0), Scaled.size);
    // The loader's copy is used whole only if it was scaled to exactly this size with the same
    // stretch mode.
    if (Scaled.copy && Scaled.copy->scaledSize == Scaled.size &&
        Scaled.copy->mode == TDisplayTarget::ModeTag(Scaled.mode)) {
        // The loader thread scaled this picture for the view already.
        Scaled.part = Scaled.copy->image;
        Scaled.partRect = whole;
        return;
    }
    // A margin around what is shown lets short drags pan without scaling again.
    constexpr int kMargin = 256;
    // Example: with margin 256, a visible area at (100,100) of 800x600 grows to x -156..1155 and y
    // -156..955, and is then cut to the picture, so it starts at 0,0.
    const QRect part = wanted.adjusted(-kMargin, -kMargin, kMargin, kMargin) & whole;
    // A part shared with the loader's copy is no buffer to write into.
    QImage reuse = Scaled.part.isDetached() ? std::move(Scaled.part) : QImage();
    Scaled.part = view::ScalePart(Scaled.source, Scaled.size, part, Scaled.mode, std::move(reuse));
    // A failed scaling leaves no part, so FormPaint fills only the background.
    Scaled.partRect = Scaled.part.isNull() ? QRect() : part;
}

void TfrmMain::DrawImage(QPainter& painter, QPoint origin, const QRect& visible) {
    // visible is in scaled-picture coordinates; shifting it by the part's top-left gives
    // coordinates inside the part.
    painter.drawImage(origin, Scaled.part, visible.translated(-Scaled.partRect.topLeft()));
}

void TfrmMain::FormPaint(QPainter& painter) {
    // Scaled is drawn when it exists and there is either a still picture or a loading name, so the
    // previous picture stays under the loading text while the next one loads.
    const bool showScaled = Scaled.exists && (!Source.isNull() || !LoadingName.isEmpty());
    if (showScaled) EnsureScaledPart();
    const bool drawsPart = showScaled && !Scaled.part.isNull();
    const QRect visible = drawsPart ? VisiblePart() : QRect();
    const QPoint origin = view::CenterOrigin(Rect, Scaled.size.width(), Scaled.size.height());
    // An opaque picture hides what is under it, so only the rest gets the background.
    QRegion backgroundArea(ViewWidget->rect());
    // A picture with alpha must let the background through, so its rectangle is not cut out of the
    // fill.
    if (drawsPart && !Scaled.part.hasAlphaChannel())
        backgroundArea -= QRect(origin, visible.size());
    const QColor background = ColorFromOption(Option->BackColor);
    for (const QRect& area : backgroundArea)
        painter.fillRect(area, background);
    if (showScaled) {
        if (drawsPart) DrawImage(painter, origin, visible);
    } else if (!GifPlayer.Image().isNull()) {
        painter.drawImage(GifPlayer.Rect().topLeft(), GifPlayer.Image());
    }
    // Shows the pending file's loading text. Failing that, with nothing scaled, no animation and a
    // file opened, the manager's current name is shown as loading.
    if (!LoadingName.isEmpty()) {
        DrawLoadingText(painter, LoadingName);
    } else if (!Scaled.exists && ImageManager && ImageManager->Opened() && !Animation) {
        DrawLoadingText(painter, ImageManager->FileName());
    }
    if (!StatusNotice.isEmpty()) DrawStatusNotice(painter, StatusNotice);
}

void TfrmMain::DrawLoadingText(QPainter& painter, const QString& path) const {
    if (path.isEmpty()) return;
    const QColor background = ColorFromOption(Option->BackColor);
    // The ink is the background's inverse; for example, background (0,0,0) gives white ink.
    const QColor ink(255 - background.red(), 255 - background.green(), 255 - background.blue());
    QFont font = ViewWidget->font();
    font.setPointSize(10);
    const QString text = imaging::SplitPath(path).name + u" を読み込んでいます..."_qs;
    const QFontMetrics metrics(font);
    // The box ends 10 pixels in from the view rectangle's right and sits 25 above its bottom. It
    // is filled with the background so the text stays readable over the picture.
    const QRect box(Rect.Right - metrics.horizontalAdvance(text) - 10, Rect.Bottom - 25,
                    metrics.horizontalAdvance(text), metrics.height());
    painter.setFont(font);
    painter.fillRect(box, background);
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

void TfrmMain::DrawStatusNotice(QPainter& painter, const QString& text) const {
    QFont font = ViewWidget->font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetrics metrics(font);
    painter.drawText(QPoint(Rect.Left + 10, Rect.Top + 5 + metrics.ascent()), text);
}

// ---------------------------------------------------------------- title

QString TfrmMain::FormatTitle() const {
    view::TitleValues v;
    v.Folder = ImageManager->Folder();
    v.FileName = ImageManager->FileName();
    v.ZoomPercent = Zoom.ZoomPercent;
    v.Index = ImageManager->Index();
    v.Count = ImageManager->Count();
    v.FileBytes = view::FileSizeForTitle(v.Folder + v.FileName);
    // The size comes from the still picture, else from the animation, else it is empty.
    const QSize size = !Source.isNull() ? Source.size()
                       : Animation      ? QSize(Animation->Width(), Animation->Height())
                                        : QSize();
    v.Width = size.width();
    v.Height = size.height();
    return view::FormatTitle(Option->CaptionFormat, v);
}

void TfrmMain::UpdateTitle() {
    if (!ImageManager) return;
    // Only a still picture or an animation gets a formatted title; otherwise the title is the
    // product name.
    setWindowTitle(!Source.isNull() || Animation ? FormatTitle()
                                                 : QString::fromUtf16(view::kProductName));
}

// ---------------------------------------------------------------- commands

void TfrmMain::actOpenExecute() {
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("Image Files(JPEG,BMP,GIF,PNG,PSD,TIFF,ICO) (*.JPG *.JPEG *.BMP *.GIF "
                       "*.PNG *.PSD *.TIFF *.TIF *.ICO *.jpg *.jpeg *.bmp *.gif *.png *.psd "
                       "*.tiff *.tif *.ico)"));
    if (!path.isEmpty()) OpenPath(path);
}

void TfrmMain::actNextImageExecute() {
    // At the last picture, the list wraps to the first only when looping is on and moving to the
    // next folder is off; otherwise nothing happens.
    if (ImageManager->IsLast()) {
        if (!(Option->LoopList && !Option->ShowNextFolder)) return;
        Source = QImage();
        ImageManager->ShowFirst();
    } else {
        Source = QImage();
        ImageManager->ShowNext();
    }
    ShowLoadingIfNothingArrived(ImageManager->FileName());
}

void TfrmMain::actPrevImageExecute() {
    const int index = ImageManager->Index();
    // Index 0, or -1 for nothing current, counts as the start of the list and wraps the same way
    // as next.
    if (index != 0 && index != -1) {
        Source = QImage();
        ImageManager->ShowPrev();
    } else {
        if (!(Option->LoopList && !Option->ShowNextFolder)) return;
        Source = QImage();
        ImageManager->ShowLast();
    }
    ShowLoadingIfNothingArrived(ImageManager->FileName());
}

void TfrmMain::actDeleteExecute() {
    const QString name = ImageManager->FileName();
    const QString folder = ImageManager->Folder();
    if (name.isEmpty()) return;
    // Confirmation is asked only when the option is set, and only Yes goes on.
    if (Option->ConfirmDelete) {
        if (QMessageBox::question(this, QStringLiteral("確認"),
                                  folder + name + u" を削除しても良いですか？"_qs) !=
            QMessageBox::Yes) {
            return;
        }
    }
    StatusNotice = folder + name + u" を削除しています..."_qs;
    // The notice is painted with repaint because DeleteCurrent runs before control returns to the
    // event loop.
    ViewWidget->repaint();
    ImageManager->DeleteCurrent();
    UpdateActions();
}

void TfrmMain::actZoomInExecute() {
    Zoom = view::ZoomIn(Zoom);
    RefreshView();
}

void TfrmMain::actZoomOutExecute() {
    Zoom = view::ZoomOut(Zoom);
    RefreshView();
}

// Shared by both display-size actions. The group has already switched the checked action by the
// time triggered is sent, so RefreshView picks up the new mode.
void TfrmMain::actShowResizedExecute() {
    Scroll = {};
    Zoom.Zoomed = false;
    RefreshView();
}

void TfrmMain::actFullScreenExecute() {
    // Entering full screen saves the placement first and stays windowed if that fails. Leaving
    // restores the saved placement and maximizes again if it says so. Both ways end in FormResize
    // for the new size.
    if (!FullScreenOn) {
        try {
            Option->SaveWindowPlacement(CurrentPlacement());
        } catch (const settings::SettingsError& error) {
            ShowSettingsError(this, error);
            return;
        }
        Scroll = {};
        FullScreenOn = true;
        MenuDock->hide();
        showFullScreen();
        if (Option->NoCursorInFullScreen) ViewWidget->setCursor(Qt::BlankCursor);
    } else {
        FullScreenOn = false;
        MenuDock->show();
        showNormal();
        ApplyPlacement(Option->LoadWindowPlacement(CurrentPlacement()));
        if (windowState() & Qt::WindowMaximized) showMaximized();
        ViewWidget->setCursor(Qt::ArrowCursor);
    }
    FormResize();
}

void TfrmMain::actShowAboutExecute() {
    shell::TfrmAbout about(this);
    about.exec();
}

void TfrmMain::actShowTopExecute() {
    const bool onTop = Acts->actShowTop->isChecked();
    // Changing a window flag hides the window in Qt, so show() brings it back.
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    show();
}

void TfrmMain::actClearHistoryExecute() {
    FolderHistory->ClearHistory();
    RebuildHistoryMenu();
}

// Items capture their index, not the folder, so the menu must be rebuilt whenever the history
// changes, or an index would point at another entry.
void TfrmMain::RebuildHistoryMenu() {
    TBMenuFav->clear();
    const QStringList& entries = FolderHistory->Entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction* item = TBMenuFav->addAction(entries[i]);
        connect(item, &QAction::triggered, this, [this, i] {
            const shell::THistoryClick click = FolderHistory->HistoryItemClick(i);
            if (click.Action == shell::THistoryClick::TAction::OpenFolder) {
                ImageManager->OpenFolder(click.Folder, true);
            } else if (click.Action == shell::THistoryClick::TAction::AskToRemove) {
                if (QMessageBox::question(this, QString::fromUtf8(shell::kMissingFolderTitle),
                                          QString::fromUtf8(shell::kMissingFolderText)) ==
                    QMessageBox::Yes) {
                    FolderHistory->RemoveHistory(click.Folder);
                }
            }
            // The menu is rebuilt after it has closed: this item is still being handled.
            QTimer::singleShot(0, this, [this] { RebuildHistoryMenu(); });
            UpdateActions();
        });
    }
    TBMenuFav->addSeparator();
    TBMenuFav->addAction(Acts->actClearHistory);
}

void TfrmMain::PosBarEndTrack() {
    // Jumps to the bar's value once tracking has ended; an empty list is ignored.
    if (ImageManager->Count() > 0) ImageManager->ShowIndex(PosBar->value());
}

void TfrmMain::ShowBarsPopup(QPoint globalPos) {
    // A stack menu run modally by exec. Each bar entry shows its bar and the dock again.
    QMenu popup(this);
    popup.addAction(Acts->actCustomizeToolBar);
    popup.addSeparator();
    const auto showBar = [this](QToolBar* bar) {
        bar->show();
        MenuDock->show();
        FormResize();  // the dock takes the bar's height from the picture's area
    };
    popup.addAction(QStringLiteral("メニューの表示(&E)"), this,
                    [this, showBar] { showBar(MenuBarHost); });
    popup.addAction(QStringLiteral("ツールバーの表示(&T)"), this,
                    [this, showBar] { showBar(ToolBar); });
    UpdateActions();
    popup.exec(globalPos);
}

// ---------------------------------------------------------------- mouse and keys

void TfrmMain::StartDrag() {
    // No drag starts without a scaled picture.
    if (!Scaled.exists) return;
    // The drag starts from what is shown.
    Scroll = view::ClampScrollPos(Scroll, Scaled.size, Rect);
    Dragging = true;
    // Starts from the press position, so the first move counts from where the button went down.
    DragLastPos = MouseDispatch->MouseDownPos();
}

void TfrmMain::FormMouseDown(const input::MousePress& press, QPoint pos) {
    MouseDispatch->MouseDown(press, pos, Scaled.exists);
}

void TfrmMain::FormMouseUp(Qt::MouseButton button, QPoint pos) {
    const bool larger =
        Scaled.exists && view::IsLargerThanView(Rect, Scaled.size.width(), Scaled.size.height());
    MouseDispatch->MouseUp(button, pos, !Source.isNull(), larger);
    if (Dragging && button == Qt::LeftButton) Dragging = false;
}

void TfrmMain::FormMouseMove(QPoint pos, Qt::MouseButtons buttons) {
    // A missed release, seen as the left button no longer held, ends the drag without moving.
    if (Dragging && !(buttons & Qt::LeftButton)) {
        Dragging = false;
        return;
    }
    if (Dragging) {
        const QPoint moved = view::DragStep(Scroll, DragLastPos, pos, Scaled.size, Rect);
        DragLastPos = pos;
        if (moved != Scroll) {
            Scroll = moved;
            ViewWidget->update();
        }
    }
    // Hovering gives the view focus, so keys bound for the view work once the mouse is over it.
    if (!ViewWidget->hasFocus()) ViewWidget->setFocus(Qt::MouseFocusReason);
}

void TfrmMain::FormMouseWheel(QPoint angleDelta) {
    MouseDispatch->Wheel(angleDelta, ViewWidget->hasFocus());
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PosBar) {
        // The bar's end of tracking: the release of the key or button that moved it.
        const bool released = (event->type() == QEvent::KeyRelease &&
                               !static_cast<QKeyEvent*>(event)->isAutoRepeat()) ||
                              event->type() == QEvent::MouseButtonRelease;
        // Deferred by a zero timer so the slider has applied the release before PosBarEndTrack
        // reads its value.
        if (released) QTimer::singleShot(0, this, &TfrmMain::PosBarEndTrack);
    }
    // Without Option, keys pass through untouched.
    if (event->type() == QEvent::KeyPress && Option) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Keys for this window only, never while a menu or a dialog has them.
        if (widget != nullptr && widget->window() == this &&
            QApplication::activePopupWidget() == nullptr &&
            QApplication::activeModalWidget() == nullptr) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const input::TShortCut value =
                input::ShortCutFromKeyEvent(key->key(), key->modifiers());
            // Bindings differ by focus: the view, or no focused widget, counts as View, and any
            // other widget as Control.
            const input::TKeyFocus focus =
                QApplication::focusWidget() == ViewWidget || QApplication::focusWidget() == nullptr
                    ? input::TKeyFocus::View
                    : input::TKeyFocus::Control;
            if (input::ExecuteShortCut(KeyBindings, value, focus,
                                       [this](input::TCommand c) { return RunCommand(c); })) {
                // A matched key is consumed, so the focused widget never sees it.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void ShowSettingsError(QWidget* parent, const settings::SettingsError& error) {
    QMessageBox::critical(parent, QStringLiteral("Quvel Viza"), QString::fromUtf8(error.what()));
}

}  // namespace quvel::app
