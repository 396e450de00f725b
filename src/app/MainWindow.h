#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "imaging/BufImage.h"
#include "imaging/GifHook.h"
#include "input/KeyBindings.h"
#include "input/MouseDispatch.h"
#include "settings/Option.h"
#include "view/GifPlayer.h"
#include "view/Scaler.h"
#include "view/ViewGeometry.h"

class QMenu;
class QMenuBar;
class QSlider;
class QToolBar;
class QWidgetAction;

namespace quvel::imaging {
class TBufImage;
class TImageManager;
}  // namespace quvel::imaging
namespace quvel::shell {
class TFolderHistory;
}

namespace quvel::app {

struct TMainActions;
struct TDockBars;
class TDisplayTarget;
class TViewWidget;

// The viewer's one main window.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate: settings, placement, manager, history, start-up path, key bindings.
    TfrmMain(QString executablePath, QStringList arguments, QWidget* parent = nullptr);
    // Runs FormDestroy: last file, manager freed, history stored, settings written.
    ~TfrmMain() override;

    settings::TOption& Settings() { return *Option; }
    imaging::TImageManager& Manager() { return *ImageManager; }
    TMainActions& Actions() { return *Acts; }
    TViewWidget* View() const { return ViewWidget; }
    shell::TFolderHistory& History() { return *FolderHistory; }
    QMenu* HistoryMenu() const { return TBMenuFav; }
    QSlider* PositionBar() const { return PosBar; }
    QWidget* Dock() const { return MenuDock; }

    // A path handed over by a second start: a folder opens at its first picture.
    void WMCopyData(const QString& path);
    // Files dropped on the window: the first one counts.
    void DropPaths(const QStringList& paths);
    void OpenPath(const QString& path);

    // What the view shows; for tests and the paint pass.
    const QImage& SourceBitmap() const { return Source; }
    // The loader's fitted copy of the picture shown, if it made one.
    const imaging::TDisplayCopy* SourceDisplayCopy() const { return SourceCopy.get(); }
    bool HasAnimation() const { return Animation != nullptr; }
    const view::TGifPlayer& Player() const { return GifPlayer; }
    QSize ScaledSize() const { return Scaled.exists ? Scaled.size : QSize(); }
    const view::TViewRect& ViewRect() const { return Rect; }
    int ZoomPercent() const { return Zoom.ZoomPercent; }
    bool Zoomed() const { return Zoom.Zoomed; }
    QPoint ScrollPos() const { return Scroll; }
    bool IsFullScreen() const { return FullScreenOn; }

    // Runs a command as a key, a mouse binding or a menu does; false when it was disabled.
    bool RunCommand(input::TCommand command);
    bool RunAction(QAction* action);
    // Brings every action's enabled state up to date.
    void UpdateActions();

    // Called by the view widget.
    void FormPaint(QPainter& painter);
    void FormResize();
    void FormMouseDown(const input::MousePress& press, QPoint pos);
    void FormMouseUp(Qt::MouseButton button, QPoint pos);
    void FormMouseMove(QPoint pos, Qt::MouseButtons buttons);
    void FormMouseWheel(QPoint angleDelta);
    void ShowBarsPopup(QPoint globalPos);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void CreateDock();
    TDockBars DockBars() const;
    void ConnectActions();
    settings::WindowPlacement CurrentPlacement() const;
    void ApplyPlacement(const settings::WindowPlacement& placement);

    void HandleImageLoaded(std::shared_ptr<imaging::TBufImage> image);
    void HandleGifLoaded(imaging::TGifPtr gif);
    void ComputeViewRect();
    // Tells the loader thread the view that new pictures will be fitted to, if they will be.
    void PublishDisplayTarget();
    void RescaleImage();
    void RefreshView();
    void UpdateTitle();
    QString FormatTitle() const;
    QRect VisiblePart() const;
    void EnsureScaledPart();
    // Draws the visible part of the scaled picture at the view's CenterOrigin.
    void DrawImage(QPainter& painter, QPoint origin, const QRect& visible);
    void DrawLoadingText(QPainter& painter, const QString& path) const;
    void DrawStatusNotice(QPainter& painter, const QString& text) const;
    void UpdatePositionBar();
    void RebuildHistoryMenu();
    void ApplyKeyBindings();
    void ApplyBackColor();
    void ShowLoadingIfNothingArrived(const QString& path);
    void PlayAnimation();
    void StopAnimation();

    void actOpenExecute();
    void actNextImageExecute();
    void actPrevImageExecute();
    void actDeleteExecute();
    void actZoomInExecute();
    void actZoomOutExecute();
    void actShowResizedExecute();
    void actFullScreenExecute();
    void actShowAboutExecute();
    void actShowTopExecute();
    void actClearHistoryExecute();
    void PosBarEndTrack();
    void StartDrag();
    void MouseCheckerTimer();

    QString ExecutablePath_;
    QStringList Arguments_;
    QString ToolbarLayoutPath_;
    std::unique_ptr<settings::TOption> Option;
    // Shared with the loader thread, which fits new pictures to it ahead of time.
    std::shared_ptr<TDisplayTarget> DisplayTarget;
    std::unique_ptr<imaging::TImageManager> ImageManager;
    std::unique_ptr<shell::TFolderHistory> FolderHistory;
    std::unique_ptr<TMainActions> Acts;
    input::TKeyBindings KeyBindings;
    std::unique_ptr<input::TMouseDispatch> MouseDispatch;
    QTimer DoubleClickWait;
    QTimer MouseChecker;

    TViewWidget* ViewWidget = nullptr;
    QWidget* MenuDock = nullptr;
    QToolBar* MenuBarHost = nullptr;
    QMenuBar* MainMenu = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolBar* PositionBarHost = nullptr;
    QSlider* PosBar = nullptr;
    QMenu* TBMenuFav = nullptr;
    QAction* TBMenuFavAction = nullptr;

    // The still picture shown now, in a 32-bit format the scaler takes; null when none.
    QImage Source;
    // The loader's copy of Source fitted to the view; null when it made none.
    std::shared_ptr<const imaging::TDisplayCopy> SourceCopy;
    // The current picture scaled for display: its full size, and only the part being shown.
    struct TScaled {
        bool exists = false;
        QImage source;  // kept so a notice can still show the old picture while loading
        QSize size;
        view::StretchMode mode = view::StretchMode::Quality;
        std::shared_ptr<const imaging::TDisplayCopy> copy;  // the loader's fitted copy of source
        QImage part;
        QRect partRect;  // where `part` lies in the scaled picture; empty when it is stale
    } Scaled;
    imaging::TGifPtr Animation;
    // Declared after Animation so it stops before the GIF it plays is freed.
    view::TGifPlayer GifPlayer;
    view::TViewRect Rect;
    view::ZoomState Zoom;
    QPoint Scroll;
    bool Dragging = false;
    QPoint DragLastPos;
    QString LoadingName;   // the notice while a picture is on its way
    QString StatusNotice;  // "deleting" and similar, until the next paint of a picture
    bool FullScreenOn = false;
    bool Shown_ = false;
};

// Shows a settings failure in the platform's error box.
void ShowSettingsError(QWidget* parent, const settings::SettingsError& error);

}  // namespace quvel::app
