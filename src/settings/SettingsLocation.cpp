#include "settings/SettingsLocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quvel::settings {

QString WithTrailingSlash(const QString& folder) {
    if (folder.isEmpty()) return folder;
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString SettingsFolder(const QString& executableFolder) {
    const QString home = qEnvironmentVariable("QUVEL_HOME");
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        return WithTrailingSlash(QDir(home).absolutePath());
    }
    if (!executableFolder.isEmpty() &&
        QFileInfo::exists(WithTrailingSlash(executableFolder) + u"Quvel.ini"_qs)) {
        return WithTrailingSlash(executableFolder);
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        config = QDir::homePath() + u"/.config"_qs;
    }
    const QString folder = config + u"/quvel"_qs;
    QDir().mkpath(folder);
    return WithTrailingSlash(folder);
}

QString SettingsFilePath(const QString& executableFolder) {
    return SettingsFolder(executableFolder) + u"Quvel.ini"_qs;
}

}  // namespace quvel::settings
