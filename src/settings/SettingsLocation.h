#pragma once

#include <QString>

namespace quvel::settings {

// The folder that holds "Quvel.ini", "Toolbar.ini" and "wallpaper.bmp", ending with "/":
// $QUVEL_HOME when set; else the executable's folder when it already holds "Quvel.ini"
// (portable use); else $XDG_CONFIG_HOME/quvel (default ~/.config/quvel), created when needed.
QString SettingsFolder(const QString& executableFolder);

// Full path of the settings file inside SettingsFolder().
QString SettingsFilePath(const QString& executableFolder);

// Full path of the toolbar layout file "Toolbar.ini" inside SettingsFolder().
QString ToolbarLayoutFilePath(const QString& executableFolder);

}  // namespace quvel::settings
