/*
 * Tests the toolbar layout: the designed default, how CleanToolBarItems filters an item list, and
 * how ReadToolbarLayout and WriteToolbarLayout map a layout to a [Layout.<name>] section of an
 * IniFile. It also covers how LoadToolbarLayout and SaveToolbarLayout behave on a real file. In
 * every unusable case shown, reading falls back to TToolbarLayout(), the designed layout, while
 * writing keeps the sections and keys it does not own. Expected layouts are built with Layout and
 * compared whole, and PrintTo makes failures readable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "../IniFixture.h"
#include "../QtPrinters.h"
#include "settings/IniFile.h"
#include "settings/Option.h"
#include "shell/ToolbarLayout.h"

namespace quvel::shell {

// Readable failure messages; static so that it needs no declaration of its own.
static void PrintTo(const TToolbarLayout& layout, std::ostream* os) {
    *os << "menu " << layout.MenuBarVisible << ", toolbar " << layout.ToolBarVisible
        << ", position " << layout.PositionBarVisible << ", items ";
    ::PrintTo(layout.ToolBarItems, os);
}

namespace {

// UTF-16LE text behind the FF FE mark, the form these tests feed to IniFile::Parse.
QByteArray Utf16Le(const QString& text) {
    return QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text);
}

// Fills the layout in the order menu bar, toolbar, position bar, then items.
TToolbarLayout Layout(bool menu, bool tool, bool position, QStringList items) {
    TToolbarLayout layout;
    layout.MenuBarVisible = menu;
    layout.ToolBarVisible = tool;
    layout.PositionBarVisible = position;
    layout.ToolBarItems = std::move(items);
    return layout;
}

TEST(ToolbarLayout, TheDesignedLayoutShowsEveryBarWithTheDesignedItems) {
    const TToolbarLayout designed;
    EXPECT_TRUE(designed.MenuBarVisible && designed.ToolBarVisible && designed.PositionBarVisible);
    EXPECT_EQ(designed.ToolBarItems,
              (QStringList{"actOpen", "-", "actPrevImage", "actNextImage", "-", "actFullScreen",
                           "-", "actZoomOut", "actZoomIn"}));
    // The palette lists the actions that may be placed on the toolbar besides the designed ones.
    EXPECT_EQ(PaletteItems(),
              (QStringList{"actDelete", "actSetWallPaper", "actShowWindowSize", "actShowActualSize",
                           "actRefresh", "actShowOption", "actExecute", "actToggleThumb",
                           "actToggleTree", "actShowTop"}));
    // The designed items are already clean.
    EXPECT_EQ(CleanToolBarItems(designed.ToolBarItems), designed.ToolBarItems);
}

TEST(ToolbarLayout, CleaningItems) {
    struct Case {
        const char* what;
        QStringList items;
        QStringList clean;
    };
    // Cleaning keeps known toolbar and palette names in their given order, trimmed and respelled
    // in their own case. It drops unknown or empty names, actions no toolbar offers and repeats
    // after the first. It leaves no separator at the start, at the end or twice in a row, even
    // where a dropped name sat between two.
    const Case cases[] = {
        {"palette items join the designed ones in any order",
         {"actDelete", "actZoomIn", "-", "actShowTop", "actOpen"},
         {"actDelete", "actZoomIn", "-", "actShowTop", "actOpen"}},
        {"names match without case and take their own spelling",
         {"ACTOPEN", "-", "actzoomin"},
         {"actOpen", "-", "actZoomIn"}},
        {"blanks around names are ignored", {" actOpen ", "\tactDelete"}, {"actOpen", "actDelete"}},
        {"unknown names are dropped",
         {"actBogus", "actOpen", "", "actZoomIn"},
         {"actOpen", "actZoomIn"}},
        {"actions that no toolbar offers are dropped",
         {"actExit", "actOpen", "actShowAbout", "actClearHistory", "actMoveTo1"},
         {"actOpen"}},
        {"a name comes once, at its first place",
         {"actZoomIn", "actOpen", "-", "actZoomIn", "actOpen"},
         {"actZoomIn", "actOpen"}},
        {"separators never lead, trail or double",
         {"-", "-", "actOpen", "-", "-", "actZoomIn", "-"},
         {"actOpen", "-", "actZoomIn"}},
        {"a separator beside a dropped name stays single",
         {"actOpen", "-", "actBogus", "-", "actZoomIn"},
         {"actOpen", "-", "actZoomIn"}},
        {"nothing known gives nothing", {"-", "actExit", "actBogus", "-"}, {}},
        {"an empty list stays empty", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CleanToolBarItems(c.items), c.clean) << c.what;
    }
}

TEST(ToolbarLayout, ReadingTheLastLayout) {
    const QStringList designed = DesignedToolBarItems();
    struct Case {
        const char* what;
        QString text;
        TToolbarLayout expected;
    };
    // Only the section Layout.<name> counts, matched without case. The visibility values yes,
    // empty and 2 all leave the bar shown. An items list that is empty or names no known action
    // gives the designed items, while other keys in that section still apply.
    const Case cases[] = {
        {"an empty file is the designed layout", u""_qs, {}},
        {"another layout's section is not read",
         u"[Layout.Other]\r\nToolBar.Visible=0\r\nToolBar.Items=actDelete\r\n"_qs,
         {}},
        {"hidden bars and reordered items",
         u"[Layout.LastLayout]\r\nMenuBar.Visible=0\r\nToolBar.Visible=1\r\n"
         "ToolBar.Items=actZoomIn,-,actDelete,actOpen\r\nPositionBar.Visible=0\r\n"_qs,
         Layout(false, true, false, {"actZoomIn", "-", "actDelete", "actOpen"})},
        {"sections and keys match without case",
         u"[layout.lastlayout]\r\ntoolbar.visible=0\r\nTOOLBAR.ITEMS=actShowTop\r\n"_qs,
         Layout(true, false, true, {"actShowTop"})},
        {"unusable visibility values keep the bars shown",
         u"[Layout.LastLayout]\r\nMenuBar.Visible=yes\r\nToolBar.Visible=\r\n"
         "PositionBar.Visible=2\r\n"_qs,
         {}},
        {"items naming no known action give the designed toolbar",
         u"[Layout.LastLayout]\r\nToolBar.Visible=0\r\nToolBar.Items=actExit,-,nonsense\r\n"_qs,
         Layout(true, false, true, designed)},
        {"an empty items list gives the designed toolbar",
         u"[Layout.LastLayout]\r\nToolBar.Items=\r\n"_qs,
         {}},
        {"unknown and repeated names are skipped",
         u"[Layout.LastLayout]\r\nToolBar.Items=actOpen,actFoo,actOpen,-,actRefresh\r\n"_qs,
         Layout(true, true, true, {"actOpen", "-", "actRefresh"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadToolbarLayout(settings::IniFile::Parse(Utf16Le(c.text)), u"LastLayout"_qs),
                  c.expected)
            << c.what;
    }
}

TEST(ToolbarLayout, GarbageGivesTheDesignedLayout) {
    QByteArray garbage;
    // The 4096 bytes come from a fixed formula, so the input is the same on every run.
    for (int i = 0; i < 4096; ++i)
        garbage.append(static_cast<char>((i * 7919 + 13) % 256));
    const QByteArray halfAFile =
        Utf16Le(u"[Layout.LastLayout]\r\nToolBar.Visible=0\r\n"_qs).left(9);
    // Noise, a cut file, a bare mark and no bytes at all must each read as the designed layout.
    for (const QByteArray& bytes : {garbage, halfAFile, QByteArray("\xFF\xFE"), QByteArray()}) {
        EXPECT_EQ(ReadToolbarLayout(settings::IniFile::Parse(bytes), u"LastLayout"_qs),
                  TToolbarLayout())
            << bytes.left(16).toHex().toStdString();
    }
}

TEST(ToolbarLayout, WritingRoundTripsAndKeepsWhatElseTheFileHolds) {
    settings::IniFile ini = settings::IniFile::Parse(
        Utf16Le(u"[Custom]\r\nKey=kept\r\n"
                "[Layout.Other]\r\nToolBar.Items=actDelete\r\n"
                "[Layout.LastLayout]\r\nToolBar.Visible=1\r\nFuture=kept too\r\n"
                "[Theme]\r\nName=Old\r\n"_qs));
    const TToolbarLayout layout =
        Layout(false, false, true, {"actShowTop", "-", "actOpen", "actDelete"});
    // The four layout keys are written, Theme/Name is set to the given name over the old value,
    // and Items/Palette gets the palette joined by commas.
    WriteToolbarLayout(ini, u"LastLayout"_qs, layout, u"Default"_qs);

    // Serializing and parsing again checks what a later run would read, not only the state in
    // memory.
    const settings::IniFile reread = settings::IniFile::Parse(ini.Serialize());
    EXPECT_EQ(ReadToolbarLayout(reread, u"LastLayout"_qs), layout);
    const auto value = [&](const char* section, const char* key) {
        return reread.Value(QString::fromLatin1(section), QString::fromLatin1(key));
    };
    EXPECT_EQ(value("Layout.LastLayout", "MenuBar.Visible"), u"0"_qs);
    EXPECT_EQ(value("Layout.LastLayout", "ToolBar.Visible"), u"0"_qs);
    EXPECT_EQ(value("Layout.LastLayout", "PositionBar.Visible"), u"1"_qs);
    EXPECT_EQ(value("Layout.LastLayout", "ToolBar.Items"), u"actShowTop,-,actOpen,actDelete"_qs);
    EXPECT_EQ(value("Theme", "Name"), u"Default"_qs);
    EXPECT_EQ(value("Items", "Palette"), PaletteItems().join(u','));
    // Sections and keys the writer does not own survive, including an unknown key inside the
    // layout's own section.
    EXPECT_EQ(value("Custom", "Key"), u"kept"_qs);
    EXPECT_EQ(value("Layout.LastLayout", "Future"), u"kept too"_qs);
    EXPECT_EQ(value("Layout.Other", "ToolBar.Items"), u"actDelete"_qs);
}

class ToolbarLayoutFileTest : public testing::Test {
protected:
    QString Path() const { return dir_.filePath(u"Toolbar.ini"_qs); }
    QTemporaryDir dir_;
};

TEST_F(ToolbarLayoutFileTest, AMissingFileIsTheDesignedLayoutAndIsNotCreatedByReading) {
    // Reading a missing file gives the designed layout and must not create the file.
    EXPECT_EQ(LoadToolbarLayout(Path()), TToolbarLayout());
    EXPECT_FALSE(QFileInfo::exists(Path()));
}

TEST_F(ToolbarLayoutFileTest, SaveThenLoadKeepsTheLayoutAndTheUsersOtherKeys) {
    fixtures::WriteUtf16Ini(Path(), u"[Mine]\r\nNote=do not lose me\r\n"_qs);
    const TToolbarLayout layout = Layout(true, false, false, {"actNextImage", "actPrevImage"});
    // Saving merges into the existing file, so the user's own section stays.
    SaveToolbarLayout(Path(), layout);
    EXPECT_EQ(LoadToolbarLayout(Path()), layout);
    EXPECT_EQ(settings::ReadIniFile(Path()).Value(u"Mine"_qs, u"Note"_qs), u"do not lose me"_qs);
}

TEST_F(ToolbarLayoutFileTest, AFileThatCannotBeReadIsNeitherUsedNorReplaced) {
    // A folder where the file should be: it exists but cannot be opened as a file.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(u"Toolbar.ini"_qs));
    ASSERT_TRUE(QDir(Path()).mkdir(u"inside"_qs));
    // A folder at the file's path reads as the designed layout. Saving throws rather than
    // replacing it, and the folder's content stays.
    EXPECT_EQ(LoadToolbarLayout(Path()), TToolbarLayout());
    EXPECT_THROW(SaveToolbarLayout(Path(), Layout(false, false, false, {"actOpen"})),
                 settings::SettingsError);
    EXPECT_TRUE(QFileInfo(Path() + u"/inside"_qs).isDir());
}

TEST_F(ToolbarLayoutFileTest, AWriteFailureIsReported) {
    const QString nowhere = dir_.filePath(u"missing/folder/Toolbar.ini"_qs);
    // Missing parent folders are not created: saving throws and leaves no file behind.
    EXPECT_THROW(SaveToolbarLayout(nowhere, TToolbarLayout()), settings::SettingsError);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

}  // namespace
}  // namespace quvel::shell
