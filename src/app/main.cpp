#include <QApplication>

#include "app/CommandLine.h"
#include "app/HandOff.h"
#include "app/MainWindow.h"
#include "app/TerminationSignals.h"
#include "app/Translations.h"
#include "imaging/ImageUtils.h"
#include "settings/Option.h"
#include "settings/SettingsLocation.h"

using namespace quvel;

int main(int argc, char** argv) {
    const QString executablePath = app::ExecutablePath(argv[0]);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // Decided before any window exists: hand the argument to a running viewer and end, or
    // become a viewer.
    const QString socketFolder = app::InstanceSocketFolder();
    const QString iniPath = settings::SettingsFilePath(imaging::SplitPath(executablePath).folder);
    if (!settings::ReadMultiProcess(iniPath) && app::AnyViewerRunning(socketFolder)) {
        app::SendHandOff(socketFolder, app::CommandLineArg(arguments, executablePath, 1), 5000);
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quvel Viza"));
    app::InstallJapaneseTranslations(application);

    // Caught before the socket tells others a viewer runs: a signal that arrives while the
    // window is being made is handled once the event loop starts, and closes it normally.
    app::TerminationSignals termination;
    app::TInstanceServer server;
    server.Listen(socketFolder);
    app::TfrmMain window(executablePath, arguments);
    QObject::connect(&server, &app::TInstanceServer::received, &window, &app::TfrmMain::WMCopyData);
    QObject::connect(&termination, &app::TerminationSignals::terminationRequested, &window,
                     &QWidget::close);
    window.show();
    return application.exec();
}
