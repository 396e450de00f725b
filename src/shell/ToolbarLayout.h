#pragma once

// The toolbar layout and its file "Toolbar.ini" in the settings folder. The file is an INI file
// of our own store (UTF-16LE, replaced atomically), so sections and keys that other versions
// wrote survive a save:
//
//   [Items]
//   Palette=actDelete,actSetWallPaper,...   the customizer's extra items, in palette order
//   [Theme]
//   Name=Default
//   [Layout.LastLayout]                     one section per named layout
//   MenuBar.Visible=1
//   ToolBar.Visible=1
//   ToolBar.Items=actOpen,-,actPrevImage,actNextImage,-,actFullScreen,-,actZoomOut,actZoomIn
//   PositionBar.Visible=1
//
// Toolbars are keyed by their object names; items are action object names and "-" for a
// separator. The menu bar and the position bar have fixed contents: only their visibility is
// stored. Nothing here touches widgets.

#include <QString>
#include <QStringList>

namespace quvel::settings {
class IniFile;
}

namespace quvel::shell {

// Object names of the three toolbars of the dock.
inline constexpr char kMenuBarName[] = "MenuBar";
inline constexpr char kToolBarName[] = "ToolBar";
inline constexpr char kPositionBarName[] = "PositionBar";

// The layout read at start and written at exit.
inline constexpr char kLastLayoutName[] = "LastLayout";
// Our one theme.
inline constexpr char kDefaultThemeName[] = "Default";
// A separator among the picture toolbar's items.
inline constexpr char kSeparatorItem[] = "-";

// The picture toolbar as designed: open | previous, next | full screen | zoom out, zoom in.
const QStringList& DesignedToolBarItems();
// The extra items the customizer offers, in its palette order.
const QStringList& PaletteItems();

struct TToolbarLayout {
    bool MenuBarVisible = true;
    bool ToolBarVisible = true;
    bool PositionBarVisible = true;
    // The picture toolbar's items: action object names and kSeparatorItem.
    QStringList ToolBarItems = DesignedToolBarItems();

    bool operator==(const TToolbarLayout&) const = default;
};

// Items as a toolbar may show them: names of the designed toolbar or the palette in their own
// spelling (matched without case), each once, unknown names dropped; a separator only between
// two actions. Empty when no known action is named.
QStringList CleanToolBarItems(const QStringList& items);

// The named layout of the file; whatever is missing or unusable keeps its designed value, and an
// items list without a known action gives the designed picture toolbar.
TToolbarLayout ReadToolbarLayout(const settings::IniFile& ini, const QString& layoutName);
// Stores the items palette, the theme name and the named layout, leaving every other section
// and key as it is.
void WriteToolbarLayout(settings::IniFile& ini, const QString& layoutName,
                        const TToolbarLayout& layout, const QString& themeName);

// The last layout of the file at path; a missing, unreadable or garbled file gives the designed
// layout (an unreadable one is logged).
TToolbarLayout LoadToolbarLayout(const QString& path);
// Writes the last layout and the default theme into the file at path, keeping what else it
// holds. A file that exists but cannot be read is not replaced, so nothing of it is lost.
// Throws settings::SettingsError when the file cannot be read or written.
void SaveToolbarLayout(const QString& path, const TToolbarLayout& layout);

}  // namespace quvel::shell
