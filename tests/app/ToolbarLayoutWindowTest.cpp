/*
 * Builds real TfrmMain windows with QUVEL_HOME pointed at a temporary folder, so Toolbar.ini there
 * is read when a window is constructed and written when it is destroyed. Tests write the file
 * first, build the window, and read the file back only after the window's scope has ended. They
 * cover a missing file, a stored layout with unknown and repeated items, bars hidden and shown
 * again through the bars popup, other sections surviving a rewrite, and a folder in the file's
 * place. Further tests check toolbar hints through TTooltipPause, with a 6000 ms duration, and
 * which context request offers the bars popup.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "../IniFixture.h"
#include "../QtPrinters.h"
#include "app/MainActions.h"
#include "app/MainWindow.h"
#include "app/TooltipPause.h"
#include "app/ViewWidget.h"
#include "settings/IniFile.h"
#include "shell/ToolbarLayout.h"

namespace quvel::app {
namespace {

// Spells a bar's actions the way the layout file does: object names in order, with "-" for each
// separator. The result can then be compared directly with DesignedToolBarItems or a stored
// ToolBar.Items list.
QStringList ItemsOf(const QToolBar* bar) {
    QStringList items;
    for (const QAction* action : bar->actions())
        items.append(action->isSeparator() ? u"-"_qs : action->objectName());
    return items;
}

class ToolbarLayoutWindowTest : public ::testing::Test {
protected:
    // QUVEL_HOME must be set before any window is built so that Toolbar.ini and Quvel.ini go to
    // this test's folder. TearDown removes it so that later tests in the same process do not use
    // the folder.
    void SetUp() override { qputenv("QUVEL_HOME", home_.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("QUVEL_HOME"); }

    QString LayoutPath() const { return home_.filePath(u"Toolbar.ini"_qs); }
    // Must run before the TfrmMain is constructed, since the stored layout is read at start.
    void WriteLayout(const QString& text) { fixtures::WriteUtf16Ini(LayoutPath(), text); }
    // Reads one key from the file as it is on disk, giving an empty optional when the section or
    // key is absent. Call it only after the window has been destroyed and has written the file.
    std::optional<QString> Stored(const char* section, const char* key) const {
        return settings::ReadIniFile(LayoutPath())
            .Value(QString::fromLatin1(section), QString::fromLatin1(key));
    }
    // Records a failure naming the bar when no child has that object name.
    static QToolBar* Bar(const TfrmMain& window, const char* name) {
        auto* bar = window.findChild<QToolBar*>(QString::fromLatin1(name));
        EXPECT_NE(bar, nullptr) << name;
        return bar;
    }
    // Chooses an item of the dock's popup by its text, as a user would.
    static void ChooseFromBarsPopup(TfrmMain& window, const QString& text) {
        // The choosing is queued on a zero-delay timer before the popup is shown, so it runs from
        // the event loop once the popup is the active popup widget. It triggers every item whose
        // text matches and then closes the popup.
        QTimer::singleShot(0, &window, [text] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A failed ASSERT inside the lambda ends only the lambda; the test body keeps running.
            ASSERT_NE(popup, nullptr);
            for (QAction* item : popup->actions()) {
                if (item->text() == text) item->trigger();
            }
            popup->close();
        });
        window.ShowBarsPopup(window.mapToGlobal(QPoint(10, 10)));
    }

    // Each test gets a fresh, empty folder, which is removed when the fixture is destroyed.
    QTemporaryDir home_;
    // Used both as the program path and as the whole argument list, so the window gets a command
    // line with nothing after the program.
    const QString exe_ = u"/opt/quvel/bin/quvel"_qs;
};

TEST_F(ToolbarLayoutWindowTest, AMissingFileGivesTheDesignedToolbarsAndClosingWritesThem) {
    {
        // The window lives only in this block; destroying it writes Toolbar.ini, which the checks
        // after the block read.
        TfrmMain window(exe_, {exe_});
        for (const char* name :
             {shell::kMenuBarName, shell::kToolBarName, shell::kPositionBarName}) {
            EXPECT_FALSE(Bar(window, name)->isHidden()) << name;
        }
        EXPECT_EQ(ItemsOf(Bar(window, shell::kToolBarName)), shell::DesignedToolBarItems());
    }
    EXPECT_EQ(Stored("Layout.LastLayout", "ToolBar.Items"),
              shell::DesignedToolBarItems().join(u','));
    EXPECT_EQ(Stored("Layout.LastLayout", "MenuBar.Visible"), u"1"_qs);
    EXPECT_EQ(Stored("Layout.LastLayout", "ToolBar.Visible"), u"1"_qs);
    EXPECT_EQ(Stored("Layout.LastLayout", "PositionBar.Visible"), u"1"_qs);
    // The first write also fills in a theme name of Default and the palette's item list, not only
    // the last layout.
    EXPECT_EQ(Stored("Theme", "Name"), u"Default"_qs);
    EXPECT_EQ(Stored("Items", "Palette"), shell::PaletteItems().join(u','));
}

TEST_F(ToolbarLayoutWindowTest, TheStoredLayoutIsAppliedAtStart) {
    // The stored list holds an unknown name, actBogus, and a second actZoomIn. Both are expected
    // to be dropped while the order and the separator are kept, giving
    // actZoomIn,-,actDelete,actOpen.
    WriteLayout(
        u"[Layout.LastLayout]\r\nMenuBar.Visible=1\r\nToolBar.Visible=0\r\n"
        "ToolBar.Items=actZoomIn,-,actDelete,actBogus,actOpen,actZoomIn\r\n"
        "PositionBar.Visible=0\r\n"_qs);
    TfrmMain window(exe_, {exe_});
    QToolBar* toolBar = Bar(window, shell::kToolBarName);
    EXPECT_FALSE(Bar(window, shell::kMenuBarName)->isHidden());
    EXPECT_TRUE(toolBar->isHidden());
    EXPECT_TRUE(Bar(window, shell::kPositionBarName)->isHidden());
    EXPECT_EQ(ItemsOf(toolBar), (QStringList{"actZoomIn", "-", "actDelete", "actOpen"}));
    // The designed toolbar's separators went with its items.
    int separators = 0;
    // findChildren counts every separator action the bar owns, not only those still added to it. A
    // count of 1 therefore shows that the designed layout's separators were deleted, not merely
    // removed from the bar.
    for (const QAction* child : toolBar->findChildren<QAction*>())
        separators += child->isSeparator();
    EXPECT_EQ(separators, 1);
    // The reordered items keep working: the button runs its action.
    EXPECT_EQ(qobject_cast<QToolButton*>(toolBar->widgetForAction(window.Actions().actZoomIn))
                  ->defaultAction(),
              window.Actions().actZoomIn);
}

TEST_F(ToolbarLayoutWindowTest, HiddenBarsLeaveTheDockAndTheToolbarCanBeShownAgain) {
    // Dock height with the designed bars all shown, measured in a first window and used as the
    // upper bound for the menu-only dock below.
    int designedDock = 0;
    {
        TfrmMain window(exe_, {exe_});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        designedDock = window.Dock()->height();
    }
    // With the dock on screen, and hidden as full screen hides it.
    for (const bool dockHidden : {false, true}) {
        // Each window saves the toolbar it showed again; start from the hidden one.
        WriteLayout(u"[Layout.LastLayout]\r\nToolBar.Visible=0\r\nPositionBar.Visible=0\r\n"_qs);
        TfrmMain window(exe_, {exe_});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // With the toolbar and position bar hidden, the dock must shrink to exactly the menu bar's
        // height.
        const int menuOnly = window.Dock()->height();
        EXPECT_LT(menuOnly, designedDock);
        EXPECT_EQ(menuOnly, Bar(window, shell::kMenuBarName)->height());
        // The second pass hides the dock before the toolbar is shown again, so the dock must grow
        // even while it is hidden.
        if (dockHidden) window.Dock()->hide();

        // Picks the toolbar's show item from the bars popup, as a user would.
        ChooseFromBarsPopup(window, u"ツールバーの表示(&T)"_qs);
        QToolBar* toolBar = Bar(window, shell::kToolBarName);
        EXPECT_TRUE(toolBar->isVisible()) << dockHidden;
        // The dock grew to hold it, so the toolbar is not cut off.
        EXPECT_GE(window.Dock()->height(), toolBar->geometry().bottom() + 1) << dockHidden;
        EXPECT_GT(window.Dock()->height(), menuOnly) << dockHidden;
    }
}

TEST_F(ToolbarLayoutWindowTest, ClosingWritesTheCurrentLayoutAndKeepsTheRestOfTheFile) {
    // The [Mine] section is not one the window uses; the test checks that it survives the rewrite.
    // The stored toolbar holds only actOpen.
    WriteLayout(u"[Mine]\r\nNote=kept\r\n[Layout.LastLayout]\r\nToolBar.Items=actOpen\r\n"_qs);
    {
        TfrmMain window(exe_, {exe_});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // What the customizer will do: other items, a bar hidden.
        window.Actions().FillToolBar(Bar(window, shell::kToolBarName),
                                     {"actShowTop", "-", "actNextImage", "actOpen"});
        Bar(window, shell::kMenuBarName)->hide();
        // Full screen hides the whole dock; the bars keep their own state.
        window.Dock()->hide();
    }
    EXPECT_EQ(Stored("Layout.LastLayout", "ToolBar.Items"),
              u"actShowTop,-,actNextImage,actOpen"_qs);
    // MenuBar.Visible follows the hidden menu bar. ToolBar and PositionBar still read 1 although
    // the whole dock was hidden, so visibility is saved per bar and not taken from the dock.
    EXPECT_EQ(Stored("Layout.LastLayout", "MenuBar.Visible"), u"0"_qs);
    EXPECT_EQ(Stored("Layout.LastLayout", "ToolBar.Visible"), u"1"_qs);
    EXPECT_EQ(Stored("Layout.LastLayout", "PositionBar.Visible"), u"1"_qs);
    EXPECT_EQ(Stored("Mine", "Note"), u"kept"_qs);

    // The next start shows what was saved.
    TfrmMain again(exe_, {exe_});
    // A second window reading the same file starts with the menu bar hidden and the saved toolbar
    // items.
    EXPECT_TRUE(Bar(again, shell::kMenuBarName)->isHidden());
    EXPECT_EQ(ItemsOf(Bar(again, shell::kToolBarName)),
              (QStringList{"actShowTop", "-", "actNextImage", "actOpen"}));
}

TEST_F(ToolbarLayoutWindowTest, AnUnusableFileNeitherStopsTheWindowNorIsOverwritten) {
    // A folder in the file's place can be neither read nor replaced.
    ASSERT_TRUE(QDir(home_.path()).mkdir(u"Toolbar.ini"_qs));
    {
        // The window still comes up with the designed toolbar, and no modal dialog is left open to
        // report the failure.
        TfrmMain window(exe_, {exe_});
        EXPECT_EQ(ItemsOf(Bar(window, shell::kToolBarName)), shell::DesignedToolBarItems());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Still a folder after the window has closed, so the failed write left it as it was.
    EXPECT_TRUE(QFileInfo(LayoutPath()).isDir());
    // The steps after it still ran.
    EXPECT_TRUE(QFileInfo::exists(home_.filePath(u"Quvel.ini"_qs)));
}

// One call captured from TTooltipPause's show function: the text, the widget it was shown for, and
// the duration in milliseconds.
struct ShownTip {
    QString text;
    QWidget* widget = nullptr;
    int ms = 0;
};

// Sends the event Qt sends when the mouse rests over the widget.
void HoverFor(QWidget* widget) {
    // A QEvent::ToolTip help event at (2, 2) in widget coordinates, with the matching global
    // point. sendEvent delivers it synchronously, so the checks can run right after.
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
}

TEST_F(ToolbarLayoutWindowTest, ToolbarButtonsShowTheHintsForSixSeconds) {
    TfrmMain window(exe_, {exe_});
    // The window owns a TTooltipPause. SetShowText routes each show through the lambda, which
    // records the call.
    auto* pause = window.findChild<TTooltipPause*>();
    ASSERT_NE(pause, nullptr);
    std::vector<ShownTip> shown;
    pause->SetShowText([&](const QPoint&, const QString& text, QWidget* widget, int ms) {
        shown.push_back({text, widget, ms});
    });
    TMainActions& a = window.Actions();
    QToolBar* toolBar = Bar(window, shell::kToolBarName);
    // Buttons without a hint show no tooltip, not their caption with its shortcut.
    window.Actions().FillToolBar(toolBar, {"actOpen", "actPrevImage", "actNextImage", "actZoomOut",
                                           "actZoomIn", "actFullScreen", "actDelete"});
    // actFullScreen and actDelete have no hint. Hovering them still makes exactly one call, with
    // empty text, rather than showing the caption and shortcut.
    const std::pair<QAction*, QString> cases[] = {
        {a.actOpen, u"開く"_qs},          {a.actPrevImage, u"前の画像"_qs},
        {a.actNextImage, u"次の画像"_qs}, {a.actZoomOut, u"縮小"_qs},
        {a.actZoomIn, u"拡大"_qs},        {a.actFullScreen, QString()},
        {a.actDelete, QString()},
    };
    for (const auto& [action, hint] : cases) {
        QWidget* button = toolBar->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        shown.clear();
        HoverFor(button);
        ASSERT_EQ(shown.size(), 1u) << action->objectName().toStdString();
        EXPECT_EQ(shown[0].text, hint) << action->objectName().toStdString();
        EXPECT_EQ(shown[0].widget, button);
        // Toolbar buttons get 6000 ms. Other widgets get kHidePauseMs, as the next suite checks.
        EXPECT_EQ(shown[0].ms, 6000);
    }
}

TEST_F(ToolbarLayoutWindowTest, TheViewsMenuKeyOffersTheBarsButTheRightButtonDoesNot) {
    TfrmMain window(exe_, {exe_});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // What the view's context request pops up, closed again at once.
    const auto popupFor = [&](QContextMenuEvent::Reason reason) {
        QStringList offered;
        // The same zero-timer pattern as the bars popup. If no popup is active, nothing is
        // recorded and the list stays empty, which is what the mouse case expects.
        QTimer::singleShot(0, &window, [&offered] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* item : popup->actions())
                    offered << item->text();
                popup->close();
            }
        });
        QContextMenuEvent request(reason, QPoint(5, 5), window.View()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(window.View(), &request);
        // Runs the queued timer even when the request opened no popup, so the lambda has run
        // before the list is returned.
        QCoreApplication::processEvents();
        return offered;
    };
    const QStringList byKey = popupFor(QContextMenuEvent::Keyboard);
    EXPECT_TRUE(byKey.contains(u"メニューの表示(&E)"_qs)) << byKey.join(u'|').toStdString();
    EXPECT_TRUE(byKey.contains(u"ツールバーの表示(&T)"_qs)) << byKey.join(u'|').toStdString();
    // The right button runs its own bindings instead.
    EXPECT_TRUE(popupFor(QContextMenuEvent::Mouse).isEmpty());
}

// A label with its own tip shows that tip for itself. A label without one shows the parent's tip
// with the parent as the widget. Both use kHidePauseMs.
TEST(TooltipPause, OtherWidgetsKeepTheirTextsAndTheSamePause) {
    QWidget parent;
    parent.setToolTip(u"parent's tip"_qs);
    auto* labelled = new QLabel(u"x"_qs, &parent);
    labelled->setToolTip(u"own tip"_qs);
    auto* plain = new QLabel(u"y"_qs, &parent);
    std::vector<ShownTip> shown;
    // Built with a null first argument and a show function that records each call.
    TTooltipPause pause(nullptr, [&](const QPoint&, const QString& text, QWidget* widget, int ms) {
        shown.push_back({text, widget, ms});
    });
    struct Case {
        QWidget* hovered;
        QString text;
        QWidget* shownFor;
    };
    // A widget without a tip of its own leaves the event to its parent, as Qt does.
    for (const Case& c :
         {Case{labelled, u"own tip"_qs, labelled}, Case{plain, u"parent's tip"_qs, &parent}}) {
        shown.clear();
        HoverFor(c.hovered);
        ASSERT_EQ(shown.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(shown[0].text, c.text);
        EXPECT_EQ(shown[0].widget, c.shownFor);
        EXPECT_EQ(shown[0].ms, TTooltipPause::kHidePauseMs);
    }
}

// With no show function given, the tip goes through QToolTip. The label must be exposed for a real
// tooltip to appear, and the tip is hidden again at the end so it does not carry into later tests.
TEST(TooltipPause, ShowsWithQtByDefault) {
    QLabel label(u"x"_qs);
    label.setToolTip(u"tip"_qs);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    TTooltipPause pause;
    HoverFor(&label);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), u"tip"_qs);
    QToolTip::hideText();
}

}  // namespace
}  // namespace quvel::app
