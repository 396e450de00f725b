/*
 * Converts the toolbar layout between its INI form and TToolbarLayout, and loads and saves it at a
 * path. Reading passes the item names through CleanToolBarItems, which checks each name against
 * the designed toolbar and the palette. Writing adds the palette and theme keys beside the named
 * layout section. Loading swallows read errors and returns the designed layout; saving lets them
 * escape, so a file it cannot read is left as it is.
 */
#include "shell/ToolbarLayout.h"

#include <QtGlobal>

#include "settings/IniFile.h"
#include "settings/Option.h"

namespace quvel::shell {

namespace {

const QString kItemsSection = u"Items"_qs;
const QString kPaletteKey = u"Palette"_qs;
const QString kThemeSection = u"Theme"_qs;
const QString kThemeKey = u"Name"_qs;
const QChar kItemDelimiter = u',';

// Example: the name LastLayout gives the section Layout.LastLayout.
QString LayoutSection(const QString& layoutName) {
    return u"Layout."_qs + layoutName;
}

// Example: ToolBar and Visible give the key ToolBar.Visible.
QString BarKey(const char* bar, const char* what) {
    return QString::fromLatin1(bar) + u'.' + QString::fromLatin1(what);
}

// The canonical spelling of a name the picture toolbar may hold, or an empty string.
QString KnownItem(const QString& name) {
    // Searches the designed toolbar first and then the palette, and returns the first match that
    // ignores case. The separator is skipped, so "-" is never returned as an action. Example:
    // actzoomin gives actZoomIn, and an unknown name gives an empty string.
    for (const QStringList* list : {&DesignedToolBarItems(), &PaletteItems()}) {
        for (const QString& known : *list) {
            if (known != QLatin1String(kSeparatorItem) &&
                known.compare(name, Qt::CaseInsensitive) == 0) {
                return known;
            }
        }
    }
    return {};
}

}  // namespace

const QStringList& DesignedToolBarItems() {
    // Built once on first call and shared. It is also the default of TToolbarLayout::ToolBarItems.
    static const QStringList items{
        u"actOpen"_qs,       u"-"_qs, u"actPrevImage"_qs, u"actNextImage"_qs, u"-"_qs,
        u"actFullScreen"_qs, u"-"_qs, u"actZoomOut"_qs,   u"actZoomIn"_qs};
    return items;
}

const QStringList& PaletteItems() {
    static const QStringList items{u"actDelete"_qs,         u"actSetWallPaper"_qs,
                                   u"actShowWindowSize"_qs, u"actShowActualSize"_qs,
                                   u"actRefresh"_qs,        u"actShowOption"_qs,
                                   u"actExecute"_qs,        u"actToggleThumb"_qs,
                                   u"actToggleTree"_qs,     u"actShowTop"_qs};
    return items;
}

// Example: "-", " actOpen ", "-", "-", "ACTOPEN", "bogus", "actZoomIn", "-" gives actOpen, -,
// actZoomIn. The leading separator is dropped because clean is empty, the doubled separators set
// one pending flag, the repeat and the unknown name are skipped, and the trailing separator is
// never followed by an action.
QStringList CleanToolBarItems(const QStringList& items) {
    QStringList clean;
    bool separatorPending = false;
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        if (item == QLatin1String(kSeparatorItem)) {
            // Kept only once an action follows, and never first or doubled.
            separatorPending = !clean.isEmpty();
            continue;
        }
        const QString known = KnownItem(item);
        // A skipped name does not clear a pending separator, so the separator carries over to the
        // next kept action.
        if (known.isEmpty() || clean.contains(known)) continue;
        if (separatorPending) clean.append(QString::fromLatin1(kSeparatorItem));
        separatorPending = false;
        clean.append(known);
    }
    return clean;
}

TToolbarLayout ReadToolbarLayout(const settings::IniFile& ini, const QString& layoutName) {
    TToolbarLayout layout;
    const QString section = LayoutSection(layoutName);
    // Each visibility defaults to the designed value already held in layout, so a missing key
    // leaves it true.
    const auto visible = [&](const char* bar, bool designed) {
        return settings::ParseIniBool(ini.Value(section, BarKey(bar, "Visible")), designed);
    };
    layout.MenuBarVisible = visible(kMenuBarName, layout.MenuBarVisible);
    layout.ToolBarVisible = visible(kToolBarName, layout.ToolBarVisible);
    layout.PositionBarVisible = visible(kPositionBarName, layout.PositionBarVisible);
    if (const auto items = ini.Value(section, BarKey(kToolBarName, "Items"))) {
        QStringList clean = CleanToolBarItems(items->split(kItemDelimiter));
        // An items key that names no known action keeps the designed items instead of leaving the
        // toolbar empty.
        if (!clean.isEmpty()) layout.ToolBarItems = std::move(clean);
    }
    return layout;
}

void WriteToolbarLayout(settings::IniFile& ini, const QString& layoutName,
                        const TToolbarLayout& layout, const QString& themeName) {
    // The palette and theme are rewritten on every call, whatever layout name is given.
    ini.SetValue(kItemsSection, kPaletteKey, PaletteItems().join(kItemDelimiter));
    ini.SetValue(kThemeSection, kThemeKey, themeName);
    const QString section = LayoutSection(layoutName);
    const auto flag = [](bool on) { return on ? u"1"_qs : u"0"_qs; };
    ini.SetValue(section, BarKey(kMenuBarName, "Visible"), flag(layout.MenuBarVisible));
    ini.SetValue(section, BarKey(kToolBarName, "Visible"), flag(layout.ToolBarVisible));
    ini.SetValue(section, BarKey(kToolBarName, "Items"), layout.ToolBarItems.join(kItemDelimiter));
    ini.SetValue(section, BarKey(kPositionBarName, "Visible"), flag(layout.PositionBarVisible));
}

TToolbarLayout LoadToolbarLayout(const QString& path) {
    try {
        return ReadToolbarLayout(settings::ReadIniFile(path), QString::fromLatin1(kLastLayoutName));
    } catch (const settings::SettingsError& error) {
        // The designed toolbars are a complete layout; the user is not asked about it.
        qWarning("Toolbar layout not read: %s", error.what());
        // A default-built layout: all three bars visible, with the designed items.
        return {};
    }
}

void SaveToolbarLayout(const QString& path, const TToolbarLayout& layout) {
    // Reading first keeps what else the file holds; when that fails we must not overwrite it.
    settings::IniFile ini = settings::ReadIniFile(path);
    WriteToolbarLayout(ini, QString::fromLatin1(kLastLayoutName), layout,
                       QString::fromLatin1(kDefaultThemeName));
    settings::WriteIniFile(path, ini);
}

}  // namespace quvel::shell
