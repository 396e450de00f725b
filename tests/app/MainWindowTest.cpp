#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "../IniFixture.h"
#include "app/MainActions.h"
#include "app/MainWindow.h"
#include "imaging/ImageManager.h"
#include "settings/IniFile.h"
#include "shell/FolderHistory.h"

namespace quvel::app {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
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
    WriteSettings(
        u"[Option]\r\nStartFolder=\r\nLoopList=1\r\n"
        "[Window]\r\nState=1\r\nLeft=10\r\nTop=20\r\nRight=610\r\nBottom=420\r\n"_qs);
    {
        TfrmMain window(exe_, {exe_});
        EXPECT_EQ(window.windowTitle(), u"Quvel Viza"_qs);
        EXPECT_TRUE(window.Settings().LoopList);
        EXPECT_EQ(window.Settings().StartFolder, u"/opt/quvel/bin/"_qs);
        EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
        EXPECT_GE(window.minimumWidth(), 440);
    }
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
            QImage image(40 + folder_.path().size() % 7, 30, QImage::Format_RGB32);
            image.fill(color);
            ASSERT_TRUE(image.save(folder_.filePath(QString::fromLatin1(name))));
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
    EXPECT_TRUE(window.History().Entries().isEmpty());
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
    EXPECT_EQ(ReadSettings().Value(u"General"_qs, u"FolderHistory"_qs), Pics() + u";"_qs);
}

TEST_F(WindowWithPicturesTest, ActionsFollowTheFolderOpenRule) {
    TfrmMain window(exe_, {exe_});
    TMainActions& a = window.Actions();
    window.UpdateActions();
    for (QAction* action : a.List) {
        const bool expected =
            QList<QAction*>{a.actExit, a.actOpen, a.actShowAbout, a.actShowTop, a.actClearHistory}
                .contains(action);
        EXPECT_EQ(action->isEnabled(), expected) << action->objectName().toStdString();
    }
    QTemporaryDir empty;
    window.WMCopyData(empty.path());
    window.UpdateActions();
    for (QAction* action : a.FolderOpen) {
        EXPECT_EQ(action->isEnabled(), !a.WithoutOperation.contains(action))
            << action->objectName().toStdString();
    }
    EXPECT_FALSE(a.actRefresh->isEnabled());
    EXPECT_EQ(a.List.size(), 28);
}

TEST_F(WindowWithPicturesTest, NextAndPreviousAtTheEndsFollowTheLoopSettings) {
    struct Case {
        bool loop, nextFolder;
        QString afterNextAtLast;
    };
    for (const Case& c : {Case{false, false, u"c.bmp"_qs}, Case{true, false, u"a.bmp"_qs},
                          Case{true, true, u"c.bmp"_qs}}) {
        TfrmMain window(exe_, {exe_, Pics() + u"c.bmp"_qs});
        window.Settings().LoopList = c.loop;
        window.Settings().ShowNextFolder = c.nextFolder;
        ASSERT_TRUE(WaitForPicture(window, u"c.bmp"_qs));
        EXPECT_TRUE(window.RunCommand(input::TCommand::NextImage));
        EXPECT_TRUE(WaitForPicture(window, c.afterNextAtLast)) << c.loop << c.nextFolder;
    }
    TfrmMain window(exe_, {exe_, Pics() + u"a.bmp"_qs});
    ASSERT_TRUE(WaitForPicture(window, u"a.bmp"_qs));
    window.RunCommand(input::TCommand::PrevImage);
    EXPECT_EQ(window.Manager().FileName(), u"a.bmp"_qs);
    window.RunCommand(input::TCommand::NextImage);
    EXPECT_TRUE(WaitForPicture(window, u"b.bmp"_qs));
}

TEST_F(WindowWithPicturesTest, ZoomStepsAndDisplayModes) {
    TfrmMain window(exe_, {exe_, Pics() + u"a.bmp"_qs});
    window.resize(600, 400);
    ASSERT_TRUE(WaitForPicture(window, u"a.bmp"_qs));
    EXPECT_EQ(window.ZoomPercent(), 100);  // smaller than the view, not enlarged
    window.RunCommand(input::TCommand::ZoomIn);
    EXPECT_EQ(window.ZoomPercent(), 110);
    EXPECT_TRUE(window.Zoomed());
    EXPECT_EQ(window.ScaledSize().width(),
              view::ScaleByPercent(window.SourceBitmap().width(), 110));
    EXPECT_TRUE(window.windowTitle().contains(u"] 110%"_qs));
    window.RunCommand(input::TCommand::ShowWinSize);
    EXPECT_FALSE(window.Zoomed());
    EXPECT_EQ(window.ZoomPercent(), 100);
}

}  // namespace
}  // namespace quvel::app
