/*
 * Chooses the folder for the settings files and builds the file paths inside it. Each path call
 * repeats the whole choice, checking the environment and the presence of Quvel.ini again, and may
 * create the folder along the way.
 */
#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "imaging/ImageUtils.h"

namespace quvel::settings {

QString SettingsFolder(const QString& executableFolder) {
    const QString home = qEnvironmentVariable("QUVEL_HOME");
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        return imaging::WithTrailingDelimiter(QDir(home).absolutePath());
    }
    if (!executableFolder.isEmpty() &&
        QFileInfo::exists(imaging::WithTrailingDelimiter(executableFolder) + u"Quvel.ini"_qs)) {
        return imaging::WithTrailingDelimiter(executableFolder);
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        config = QDir::homePath() + u"/.config"_qs;
    }
    const QString folder = config + u"/quvel"_qs;
    QDir().mkpath(folder);
    return imaging::WithTrailingDelimiter(folder);
}

QString SettingsFilePath(const QString& executableFolder) {
    return SettingsFolder(executableFolder) + u"Quvel.ini"_qs;
}

QString ToolbarLayoutFilePath(const QString& executableFolder) {
    return SettingsFolder(executableFolder) + u"Toolbar.ini"_qs;
}

}  // namespace quvel::settings
