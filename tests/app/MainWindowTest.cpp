#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "app/MainWindow.h"
#include "settings/IniFile.h"

namespace quvel::app {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUVEL_HOME", home_.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("QUVEL_HOME"); }
    void WriteSettings(const QString& text) {
        QFile f(home_.filePath(u"Quvel.ini"_qs));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text));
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
        window.WMCopyData(u"/pics/a.jpg"_qs);
        EXPECT_EQ(window.HandedOffPath(), u"/pics/a.jpg"_qs);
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

}  // namespace
}  // namespace quvel::app
