#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>

#include "settings/Option.h"

namespace quvel::app {

// The viewer's one main window.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate: settings, placement, start-up state.
    TfrmMain(QString executablePath, QStringList arguments, QWidget* parent = nullptr);
    // Runs FormDestroy: the settings and the placement are written.
    ~TfrmMain() override;

    settings::TOption& Settings() { return *Option; }
    // A path handed over by a second start; opened by the window.
    void WMCopyData(const QString& path);
    const QString& HandedOffPath() const { return HandedOffPath_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    settings::WindowPlacement CurrentPlacement() const;
    void ApplyPlacement(const settings::WindowPlacement& placement);

    QString ExecutablePath_;
    QStringList Arguments_;
    std::unique_ptr<settings::TOption> Option;
    QString HandedOffPath_;
    bool Shown_ = false;
};

// Shows a settings failure in the platform's error box.
void ShowSettingsError(QWidget* parent, const settings::SettingsError& error);

}  // namespace quvel::app
