/*
 * Tests TfrmMain end to end against a temporary home folder for its settings file: settings
 * applied at creation and written at destruction, which actions are enabled, paging with the loop
 * settings, zoom and display modes, start paths, drops, broken files, the loader's prepared
 * display copy, deletion with its question, and the folder history menu. Pictures are small
 * generated files. Loading runs in the background, so tests wait for the picture shown rather than
 * checking at once. Message boxes are answered by a timer that polls the top-level widgets while a
 * command runs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "../ImageFixture.h"
#include "../IniFixture.h"
#include "app/MainActions.h"
#include "app/MainWindow.h"
#include "app/ViewWidget.h"
#include "imaging/ImageManager.h"
#include "settings/IniFile.h"
#include "shell/FolderHistory.h"
#include "view/Scaler.h"

namespace quvel::app {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // QUVEL_HOME sends the window's settings file to the temporary folder; it is unset again so
    // later tests do not inherit it.
    void SetUp() override { qputenv("QUVEL_HOME", home_.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("QUVEL_HOME"); }
    void WriteSettings(const QString& text) {
        fixtures::WriteUtf16Ini(home_.filePath(u"Quvel.ini"_qs), text);
    }
    settings::IniFile ReadSettings() {
        QFile f(home_.filePath(u"Quvel.ini"_qs));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return settings::IniFile::Parse(f.readAll());
    }
    QTemporaryDir home_;
    const QString exe_ = u"/opt/quvel/bin/quvel"_qs;
};

TEST_F(MainWindowTest, CreateAppliesSettingsAndDestroyWritesThem) {
    // State=1 opens the window maximized; StartFolder is left empty on purpose.
    WriteSettings(
        u"[Option]\r\nStartFolder=\r\nLoopList=1\r\n"
        "[Window]\r\nState=1\r\nLeft=10\r\nTop=20\r\nRight=610\r\nBottom=420\r\n"_qs);
    {
        TfrmMain window(exe_, {exe_});
        EXPECT_EQ(window.windowTitle(), u"Quvel Viza"_qs);
        EXPECT_TRUE(window.Settings().LoopList);
        // An empty StartFolder becomes the executable's folder, with its trailing "/".
        EXPECT_EQ(window.Settings().StartFolder, u"/opt/quvel/bin/"_qs);
        EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
        EXPECT_GE(window.minimumWidth(), 440);
    }
    // The window's block has ended, so its destructor has already written the file.
    const settings::IniFile ini = ReadSettings();
    EXPECT_EQ(ini.Value(u"Option"_qs, u"StartFolder"_qs), u"/opt/quvel/bin/"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"State"_qs), u"1"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"Left"_qs), u"10"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"Bottom"_qs), u"420"_qs);
}

TEST_F(MainWindowTest, FirstStartUsesTheDesignedRectangle) {
    { TfrmMain window(exe_, {exe_}); }
    const settings::IniFile ini = ReadSettings();
    EXPECT_EQ(ini.Value(u"Window"_qs, u"State"_qs), u"0"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"Left"_qs), u"199"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"Top"_qs), u"230"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"Right"_qs), u"751"_qs);
    EXPECT_EQ(ini.Value(u"Window"_qs, u"Bottom"_qs), u"677"_qs);
}

// A folder of small generated pictures, named so the list order is a.bmp, b.bmp, c.bmp.
class WindowWithPicturesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (const auto& [name, color] :
             {std::pair{"a.bmp", Qt::red}, std::pair{"b.bmp", Qt::green},
              std::pair{"c.bmp", Qt::blue}}) {
            // The width is 40 to 46 pixels, depending on the folder path's length; all three
            // pictures share it.
            ASSERT_TRUE(fixtures::Solid(40 + folder_.path().size() % 7, 30, color)
                            .save(folder_.filePath(QString::fromLatin1(name))));
        }
    }
    QString Pics() const { return folder_.path() + u'/'; }
    // Waits until the window shows a still picture of the current entry.
    static bool WaitForPicture(TfrmMain& w, const QString& name) {
        return QTest::qWaitFor(
            [&] { return !w.SourceBitmap().isNull() && w.Manager().FileName() == name; }, 5000);
    }
    QTemporaryDir folder_;
};

TEST_F(WindowWithPicturesTest, StartWithAFolderShowsItsFirstPictureWithoutHistory) {
    TfrmMain window(exe_, {exe_, folder_.path()});
    window.resize(600, 400);
    ASSERT_TRUE(WaitForPicture(window, u"a.bmp"_qs));
    // Opening a folder adds nothing to the history, unlike opening a file.
    EXPECT_TRUE(window.History().Entries().isEmpty());
    // The caption expected here is the folder and name, "[index/count]" with a 1-based index, then
    // the zoom percent, with the product name after it.
    EXPECT_EQ(window.windowTitle(), Pics() + u"a.bmp  [1/3] "_qs +
                                        QString::number(window.ZoomPercent()) +
                                        u"% - Quvel Viza"_qs);
}

TEST_F(WindowWithPicturesTest, StartWithAFileAddsItsFolderAndLastFileIsSaved) {
    {
        TfrmMain window(exe_, {exe_, Pics() + u"b.bmp"_qs});
        ASSERT_TRUE(WaitForPicture(window, u"b.bmp"_qs));
        EXPECT_EQ(window.History().Entries(), QStringList{Pics()});
    }
    EXPECT_EQ(ReadSettings().Value(u"Option"_qs, u"LastFile"_qs), Pics() + u"b.bmp"_qs);
    // The history is saved as its entries, each followed by ";".
    EXPECT_EQ(ReadSettings().Value(u"General"_qs, u"FolderHistory"_qs), Pics() + u";"_qs);
}

TEST_F(WindowWithPicturesTest, ActionsFollowTheFolderOpenRule) {
    TfrmMain window(exe_, {exe_});
    TMainActions& a = window.Actions();
    window.UpdateActions();
    // With nothing open, only the five actions listed stay enabled.
    for (QAction* action : a.List) {
        const bool expected =
            QList<QAction*>{a.actExit, a.actOpen, a.actShowAbout, a.actShowTop, a.actClearHistory}
                .contains(action);
        EXPECT_EQ(action->isEnabled(), expected) << action->objectName().toStdString();
    }
    QTemporaryDir empty;
    // WMCopyData opens the empty folder as a handed-off path would, so the folder-open actions
    // apply even with no picture.
    window.WMCopyData(empty.path());
    window.UpdateActions();
    for (QAction* action : a.FolderOpen) {
        EXPECT_EQ(action->isEnabled(), !a.WithoutOperation.contains(action))
            << action->objectName().toStdString();
    }
    EXPECT_FALSE(a.actRefresh->isEnabled());
    // Every action of the window is in List, 28 in all.
    EXPECT_EQ(a.List.size(), 28);
}

TEST_F(WindowWithPicturesTest, NextAndPreviousAtTheEndsFollowTheLoopSettings) {
    struct Case {
        bool loop, nextFolder;
        QString afterNextAtLast;
    };
    // Without loop, Next at the last picture stays there; with loop it wraps to the first; with
    // ShowNextFolder on as well, the last picture also stays.
    for (const Case& c : {Case{false, false, u"c.bmp"_qs}, Case{true, false, u"a.bmp"_qs},
                          Case{true, true, u"c.bmp"_qs}}) {
        TfrmMain window(exe_, {exe_, Pics() + u"c.bmp"_qs});
        window.Settings().LoopList = c.loop;
        window.Settings().ShowNextFolder = c.nextFolder;
        ASSERT_TRUE(WaitForPicture(window, u"c.bmp"_qs));
        // RunCommand reports the command as handled even when the picture does not change.
        EXPECT_TRUE(window.RunCommand(input::TCommand::NextImage));
        EXPECT_TRUE(WaitForPicture(window, c.afterNextAtLast)) << c.loop << c.nextFolder;
    }
    TfrmMain window(exe_, {exe_, Pics() + u"a.bmp"_qs});
    ASSERT_TRUE(WaitForPicture(window, u"a.bmp"_qs));
    // With the default settings, Prev at the first picture keeps it, so the name can be checked at
    // once.
    window.RunCommand(input::TCommand::PrevImage);
    EXPECT_EQ(window.Manager().FileName(), u"a.bmp"_qs);
    window.RunCommand(input::TCommand::NextImage);
    EXPECT_TRUE(WaitForPicture(window, u"b.bmp"_qs));
}

TEST_F(WindowWithPicturesTest, ZoomStepsAndDisplayModes) {
    TfrmMain window(exe_, {exe_, Pics() + u"a.bmp"_qs});
    window.resize(600, 400);
    ASSERT_TRUE(WaitForPicture(window, u"a.bmp"_qs));
    // The picture, 40 to 46 pixels wide, fits the 600 x 400 window, so it is shown at 100% and not
    // enlarged.
    EXPECT_EQ(window.ZoomPercent(), 100);  // smaller than the view, not enlarged
    window.RunCommand(input::TCommand::ZoomIn);
    // One step from 100 gives 110, and the displayed width follows ScaleByPercent of the source
    // width.
    EXPECT_EQ(window.ZoomPercent(), 110);
    EXPECT_TRUE(window.Zoomed());
    EXPECT_EQ(window.ScaledSize().width(),
              view::ScaleByPercent(window.SourceBitmap().width(), 110));
    EXPECT_TRUE(window.windowTitle().contains(u"] 110%"_qs));
    // ShowWinSize ends the zoom and fits again, which for this small picture is back to 100%.
    window.RunCommand(input::TCommand::ShowWinSize);
    EXPECT_FALSE(window.Zoomed());
    EXPECT_EQ(window.ZoomPercent(), 100);
}

TEST_F(WindowWithPicturesTest, StartWithoutAPathOpensTheLastFileOnlyWhenItIsAFile) {
    struct Case {
        const char* openLastFile;
        QString lastFile;
        QString shown;  // empty: nothing is opened
    };
    // Only an existing file named by LastFile is opened, and only with OpenLastFile=1; a folder, a
    // missing file or the option off open nothing.
    for (const Case& c :
         {Case{"1", Pics() + u"b.bmp"_qs, u"b.bmp"_qs}, Case{"1", folder_.path(), QString()},
          Case{"1", Pics() + u"gone.bmp"_qs, QString()},
          Case{"0", Pics() + u"b.bmp"_qs, QString()}}) {
        SCOPED_TRACE(c.lastFile.toStdString() + " " + c.openLastFile);
        WriteSettings(u"[Option]\r\nOpenLastFile="_qs + QLatin1String(c.openLastFile) +
                      u"\r\nLastFile="_qs + c.lastFile + u"\r\n"_qs);
        TfrmMain window(exe_, {exe_});
        if (c.shown.isEmpty()) {
            // Nothing open: no folder and the bare product name as caption.
            EXPECT_TRUE(window.Manager().Folder().isEmpty());
            EXPECT_EQ(window.windowTitle(), u"Quvel Viza"_qs);
        } else {
            EXPECT_TRUE(WaitForPicture(window, c.shown));
        }
    }
}

TEST_F(WindowWithPicturesTest, ADropOpensItsFirstItemAndAFolderAtItsFirstPicture) {
    TfrmMain window(exe_, {exe_});
    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(Pics() + u"c.bmp"_qs), QUrl::fromLocalFile(Pics() + u"a.bmp"_qs)});
    // A drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // A drop counts only after its drag entry was accepted.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // The first dropped item, c.bmp, is opened, though a.bmp comes first in the folder; its folder
    // joins the history.
    EXPECT_TRUE(WaitForPicture(window, u"c.bmp"_qs));
    EXPECT_EQ(window.History().Entries(), QStringList{Pics()});

    QTemporaryDir other;
    const QImage picture = fixtures::Solid(8, 8, Qt::yellow);
    ASSERT_TRUE(picture.save(other.filePath(u"z.bmp"_qs)));
    ASSERT_TRUE(picture.save(other.filePath(u"y.bmp"_qs)));
    // A dropped folder opens at its first picture in name order, y.bmp before z.bmp.
    window.DropPaths({other.path()});
    EXPECT_TRUE(WaitForPicture(window, u"y.bmp"_qs));
    // An empty drop leaves the current picture.
    window.DropPaths({});
    EXPECT_EQ(window.Manager().FileName(), u"y.bmp"_qs);
}

TEST_F(WindowWithPicturesTest, PagingThroughBrokenFilesShowsNothingForThemAndGoesOn) {
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(folder_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The names sort between b.bmp and c.bmp, since "." sorts before "1", so Next from b.bmp
    // visits them in the order written.
    write("b1-empty.png", {});
    // A BMP header promising 65535 x 65535 pixels at 24 bits, and nothing after it.
    write("b2-huge.bmp", QByteArray::fromHex("424d360000000000000036000000280000"
                                             "00ffff0000ffff0000010018000000000000"));
    write("b3-text.ico", "hello");
    write("b4-cut.gif", "GIF89a\x10\x00\x10\x00\x80\x00\x00");
    write("b5-cut.png", "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR");
    TfrmMain window(exe_, {exe_, Pics() + u"b.bmp"_qs});
    // Loop off, so the stepping below runs straight from b.bmp to c.bmp.
    window.Settings().LoopList = false;
    ASSERT_TRUE(WaitForPicture(window, u"b.bmp"_qs));
    for (const char* name :
         {"b1-empty.png", "b2-huge.bmp", "b3-text.ico", "b4-cut.gif", "b5-cut.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(window.RunCommand(input::TCommand::NextImage));
        // The entry changes at once, even though its picture cannot be decoded.
        EXPECT_EQ(window.Manager().FileName(), QString::fromLatin1(name));
        // Each arrives as an empty picture: the title falls back to the program's name.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window.windowTitle() == u"Quvel Viza"_qs; }, 5000));
        EXPECT_TRUE(window.SourceBitmap().isNull());
    }
    window.RunCommand(input::TCommand::NextImage);
    EXPECT_TRUE(WaitForPicture(window, u"c.bmp"_qs));
    window.RunCommand(input::TCommand::PrevImage);
    // Prev from c.bmp goes back to the last broken file, which again gives an empty picture and
    // the bare caption.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle() == u"Quvel Viza"_qs; }, 5000));
}

TEST_F(MainWindowTest, ThePictureShownComesFromTheLoadersCopyOnlyWhenItFits) {
    QTemporaryDir pics;
    const QImage noise = fixtures::Noise(900, 600, 9);
    ASSERT_TRUE(noise.save(pics.filePath(u"n.png"_qs)));
    TfrmMain window(exe_, {exe_});
    window.resize(500, 400);
    window.show();
    // The window is shown and exposed first, so the view's size is known when the picture is
    // opened.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The view is known before the picture is decoded, so the loader fits it ahead.
    window.OpenPath(pics.filePath(u"n.png"_qs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.SourceBitmap().isNull(); }, 5000));
    // Kept to compare with the scaled size after zooming.
    const imaging::TDisplayCopy* copy = window.SourceDisplayCopy();
    ASSERT_NE(copy, nullptr);
    // At the fitted size the window uses the loader's copy, whose size matches.
    EXPECT_EQ(copy->scaledSize, window.ScaledSize());

    // What the view shows equals scaling in the mode in force, copy or not.
    const auto shows = [&](view::StretchMode mode) {
        window.View()->repaint();
        const QImage shot = window.View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QSize size = window.ScaledSize();
        const QImage expected =
            view::ScalePart(window.SourceBitmap(), size, QRect({0, 0}, size), mode);
        const QPoint origin = view::CenterOrigin(window.ViewRect(), size.width(), size.height());
        // Only the part inside the view is compared; the expected picture is cut at the same area
        // moved back to picture coordinates.
        const QRect area = QRect(origin, size) & window.View()->rect();
        return shot.copy(area) == expected.copy(area.translated(-origin));
    };
    EXPECT_TRUE(shows(view::StretchMode::Quality));
    // A copy made in another mode is not used.
    window.Settings().ShrinkMode = 3;
    window.RunCommand(input::TCommand::ShowWinSize);
    EXPECT_TRUE(shows(view::StretchMode::Speed));
    // On noise the two modes differ, so this shows the copy, made in Quality, is not what is
    // displayed.
    EXPECT_FALSE(shows(view::StretchMode::Quality));
    // Zoomed, the picture is scaled by the window.
    window.RunCommand(input::TCommand::ZoomIn);
    // Zoomed, the size differs from the copy's, so the window scales the picture itself.
    EXPECT_NE(window.ScaledSize(), copy->scaledSize);
    EXPECT_TRUE(shows(view::StretchMode::Speed));
}

// Answers the next message box with `button` and returns what it asked, as "caption|text".
QString AnswerNextMessageBox(QMessageBox::StandardButton button, const std::function<void()>& run) {
    QString asked;
    QTimer poll;
    // The command's box runs its own event loop, during which this timer keeps firing and finds
    // the box.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                asked = box->windowTitle() + u'|' + box->text();
                box->button(button)->click();
                poll.stop();
            }
        }
    });
    // If no box appears, asked stays empty; the timer is destroyed when the function returns.
    poll.start(10);
    run();
    return asked;
}

TEST_F(WindowWithPicturesTest, DeleteAsksFirstThenTrashesAndShowsTheNeighbour) {
    QTemporaryDir data;
    // Points the user data folder at a temporary one while the delete runs, so nothing it moves
    // there outside the test remains.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    TfrmMain window(exe_, {exe_, Pics() + u"b.bmp"_qs});
    ASSERT_TRUE(WaitForPicture(window, u"b.bmp"_qs));

    const QString asked =
        AnswerNextMessageBox(QMessageBox::No, [&] { window.RunCommand(input::TCommand::Delete); });
    EXPECT_EQ(asked, u"確認|"_qs + Pics() + u"b.bmp を削除しても良いですか？"_qs);
    // Answering No keeps both the file and the entry shown.
    EXPECT_TRUE(QFile::exists(Pics() + u"b.bmp"_qs));
    EXPECT_EQ(window.Manager().FileName(), u"b.bmp"_qs);

    AnswerNextMessageBox(QMessageBox::Yes, [&] { window.RunCommand(input::TCommand::Delete); });
    // After Yes the file is gone and the next entry, c.bmp, is shown.
    EXPECT_TRUE(WaitForPicture(window, u"c.bmp"_qs));
    EXPECT_FALSE(QFile::exists(Pics() + u"b.bmp"_qs));

    // Without the question: the last entry gives way to the one before it, the only one to
    // an empty view.
    window.Settings().ConfirmDelete = false;
    window.RunCommand(input::TCommand::Delete);
    // Only a.bmp and c.bmp remain, so deleting c.bmp, the last entry, shows a.bmp.
    EXPECT_TRUE(WaitForPicture(window, u"a.bmp"_qs));
    window.RunCommand(input::TCommand::Delete);
    // Deleting the only picture leaves an empty view and no entry name.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.SourceBitmap().isNull(); }, 5000));
    EXPECT_TRUE(window.Manager().FileName().isEmpty());
    EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files).isEmpty());
    // Nothing left: the command does nothing and asks nothing.
    window.Settings().ConfirmDelete = true;
    // With no picture left, no box appears, so the answered text is empty.
    EXPECT_TRUE(AnswerNextMessageBox(QMessageBox::Yes, [&] {
                    window.RunCommand(input::TCommand::Delete);
                }).isEmpty());
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(WindowWithPicturesTest, HistoryItemsOpenTheirFolderOrOfferToForgetAVanishedOne) {
    QTemporaryDir other;
    ASSERT_TRUE(fixtures::Solid(20, 10, Qt::yellow).save(other.filePath(u"x.bmp"_qs)));
    const QString otherPics = other.path() + u'/';
    const QString gone = other.path() + u"/gone/"_qs;
    // The saved history holds the vanished folder, then the other one; opening a.bmp puts this
    // folder on top.
    WriteSettings(u"[General]\r\nFolderHistory="_qs + gone + u';' + otherPics + u";\r\n"_qs);
    TfrmMain window(exe_, {exe_, Pics() + u"a.bmp"_qs});
    ASSERT_TRUE(WaitForPicture(window, u"a.bmp"_qs));
    ASSERT_EQ(window.History().Entries(), (QStringList{Pics(), gone, otherPics}));

    // The entries, then a separator and the clear command at the bottom.
    const auto menuTexts = [&] {
        QStringList texts;
        for (QAction* action : window.HistoryMenu()->actions())
            texts << (action->isSeparator() ? u"-"_qs : action->text());
        return texts;
    };
    EXPECT_EQ(menuTexts(), (QStringList{Pics(), gone, otherPics, u"-"_qs,
                                        window.Actions().actClearHistory->text()}));
    const auto click = [&](const QString& folder) {
        for (QAction* action : window.HistoryMenu()->actions()) {
            // trigger runs the item as a click would.
            if (action->text() == folder) return action->trigger();
        }
        ADD_FAILURE() << "no history item " << folder.toStdString();
    };

    // A vanished folder moves up like any clicked entry; No keeps it, Yes forgets it, and the
    // menu follows.
    EXPECT_EQ(AnswerNextMessageBox(QMessageBox::No, [&] { click(gone); }),
              u"確認|フォルダが存在しません\n\n履歴から削除しますか？"_qs);
    EXPECT_EQ(window.History().Entries(), (QStringList{gone, Pics(), otherPics}));
    // The menu is checked with a wait, not at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuTexts().startsWith(gone); }, 5000));
    AnswerNextMessageBox(QMessageBox::Yes, [&] { click(gone); });
    EXPECT_EQ(window.History().Entries(), (QStringList{Pics(), otherPics}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menuTexts().contains(gone); }, 5000));
    // Forgetting a folder does not change the picture shown.
    EXPECT_EQ(window.Manager().FileName(), u"a.bmp"_qs);

    // A folder that exists opens at its first picture and moves to the top.
    click(otherPics);
    // The existing folder opens at its only picture and replaces this folder at the top of the
    // history.
    EXPECT_TRUE(WaitForPicture(window, u"x.bmp"_qs));
    EXPECT_EQ(window.Manager().Folder(), otherPics);
    EXPECT_EQ(window.History().Entries(), (QStringList{otherPics, Pics()}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuTexts().startsWith(otherPics); }, 5000));
}

}  // namespace
}  // namespace quvel::app
