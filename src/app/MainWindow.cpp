#include "app/MainWindow.h"

#include <QMessageBox>
#include <QShowEvent>

#include "app/CommandLine.h"
#include "settings/SettingsLocation.h"

namespace quvel::app {

namespace {
// The window as designed; a first start without settings shows it here.
constexpr QRect kDesignedRect(199, 230, 552, 447);
constexpr QSize kMinimumSize(440, 130);
}  // namespace

TfrmMain::TfrmMain(QString executablePath, QStringList arguments, QWidget* parent)
    : QMainWindow(parent),
      ExecutablePath_(std::move(executablePath)),
      Arguments_(std::move(arguments)) {
    setWindowTitle(QStringLiteral("Quvel Viza"));
    setObjectName(QStringLiteral("frmMain"));
    setGeometry(kDesignedRect);
    setMinimumSize(kMinimumSize);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    FormCreate();
}

TfrmMain::~TfrmMain() {
    FormDestroy();
}

void TfrmMain::FormCreate() {
    const QString executableFolder = FolderOf(ExecutablePath_);
    Option = std::make_unique<settings::TOption>(settings::SettingsFilePath(executableFolder));
    ApplyPlacement(Option->LoadWindowPlacement(CurrentPlacement()));
    Option->Load();
    if (Option->StartFolder.isEmpty()) Option->StartFolder = executableFolder;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!Shown_) {
        Shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {}

void TfrmMain::FormDestroy() {
    if (!Option) return;
    try {
        Option->Save();
        Option->SaveWindowPlacement(CurrentPlacement());
    } catch (const settings::SettingsError& error) {
        // The settings of this run are lost; the program still ends normally.
        ShowSettingsError(this, error);
    }
    Option.reset();
}

void TfrmMain::WMCopyData(const QString& path) {
    // The running viewer comes to the front whether or not a path came with the request.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (!path.isEmpty()) HandedOffPath_ = path;
}

settings::WindowPlacement TfrmMain::CurrentPlacement() const {
    return {normalGeometry().isValid() ? normalGeometry() : geometry(), isMaximized()};
}

void TfrmMain::ApplyPlacement(const settings::WindowPlacement& placement) {
    setGeometry(placement.normal);
    setWindowState(placement.maximized ? (windowState() | Qt::WindowMaximized)
                                       : (windowState() & ~Qt::WindowMaximized));
}

void ShowSettingsError(QWidget* parent, const settings::SettingsError& error) {
    QMessageBox::critical(parent, QStringLiteral("Quvel Viza"), QString::fromUtf8(error.what()));
}

}  // namespace quvel::app
