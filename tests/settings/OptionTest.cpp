/*
 * Exercises TOption against a real file: loading, the save sequence run at exit, window placement,
 * the error texts on failure and the early MultiProcess read. Tests write UTF-16 text through the
 * shared fixture, run RoundTrip (Load, Save, then SaveWindowPlacement) and compare the decoded
 * file text. Each test gets its own QTemporaryDir, so files never carry over between tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "../IniFixture.h"
#include "settings/IniFile.h"
#include "settings/Option.h"

namespace quvel::settings {
namespace {

class OptionTest : public ::testing::Test {
protected:
    QString Path() const { return dir_.filePath(u"Quvel.ini"_qs); }
    void WriteText(const QString& text) const { fixtures::WriteUtf16Ini(Path(), text); }
    QByteArray Bytes() const {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Decoding with IniFile::DecodeText lets assertions compare text whatever encoding the file is
    // in.
    QString Text() const { return IniFile::DecodeText(Bytes()); }
    // Load, then the exit sequence of the main window.
    TOption RoundTrip(const WindowPlacement& placement = {QRect(199, 230, 552, 447), false}) const {
        // The default placement is written as Left=199, Top=230, Right=199+552=751 and
        // Bottom=230+447=677.
        TOption o(Path());
        o.Load();
        o.Save();
        o.SaveWindowPlacement(placement);
        return o;
    }

    QTemporaryDir dir_;
};

TEST_F(OptionTest, FirstExitWritesEveryKeyInOrder) {
    RoundTrip();
    // With no file, every key of every section is written with its default. Sections come in a
    // fixed order, each followed by a blank line, and the Window values come from RoundTrip's
    // default placement.
    const QString expected =
        u"[MouseSettings]\r\nNextImage=ホイール↓\r\nPrevImage=ホイール↑\r\n"
        "Delete=右ダブルクリック\r\nClose=\r\nFullScreen=ホイールクリック\r\nExecute=\r\n"
        "ZoomIn=\r\nZoomOut=\r\nToggleThumb=\r\nToggleTree=\r\nMoveDir1=\r\nMoveDir2=\r\n"
        "MoveDir3=\r\n\r\n"
        "[KeySettings]\r\nNextImage=Down\r\nPrevImage=Up\r\nDelete=Del\r\nClose=\r\n"
        "FullScreen=F\r\nExecute=\r\nSetWallPaper=\r\nShowActSize=\r\nShowWinSize=\r\n"
        "Refresh=F5\r\nZoomIn=\r\nZoomOut=\r\nMoveDir1=\r\nMoveDir2=\r\nMoveDir3=\r\n\r\n"
        "[Option]\r\nLoopList=0\r\nShowNextFolder=0\r\nConfirmDelete=1\r\nConfirmMove=1\r\n"
        "EnlargePicture=0\r\nResetZoom=0\r\nBuffer=2\r\nBackColor=0\r\nExeFile=\r\n"
        "ExitAfterExecute=0\r\nOpenLastFile=0\r\nOpenLastFolder=0\r\nStartFolder=\r\n"
        "LastFile=\r\nHistoryEnabled=1\r\nHistoryCount=6\r\nMultiProcess=1\r\n"
        "CaptionFormat=<path><name>  [<idx>/<count>] <zoom>%\r\nNoCursorInFullScreen=0\r\n"
        "ShrinkMode=4\r\n\r\n"
        "[MoveDir]\r\nDir1=\r\nDir2=\r\nDir3=\r\nMoveMethod=0\r\n\r\n"
        "[OldAssociation]\r\nJpeg=\r\nPng=\r\nGif=\r\nBmp=\r\nIco=\r\nPsd=\r\nTiff=\r\n\r\n"
        "[General]\r\nFolderHistory=\r\n\r\n"
        "[Window]\r\nState=0\r\nLeft=199\r\nTop=230\r\nRight=751\r\nBottom=677\r\n\r\n"_qs;
    EXPECT_TRUE(Bytes().startsWith("\xFF\xFE"));
    EXPECT_EQ(Text(), expected);
}

TEST_F(OptionTest, ValuesAreReadAndWrittenBackInTheirForms) {
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* stored;
        const char16_t* rewritten;
    };
    // Each stored value goes into a fresh file and through RoundTrip, and the rewritten line is
    // searched for. Buffer below 1 becomes 1, and hex is written back in decimal. A bool that is
    // no number takes its default, and 2 becomes 1. An empty ConfirmDelete takes its default, but
    // an empty key setting stays empty. Any spelling of an association key is rewritten as Psd,
    // and ShrinkMode 99 is kept.
    const Case cases[] = {
        {u"Option", u"Buffer", u"0", u"Buffer=1"},
        {u"Option", u"Buffer", u"-3", u"Buffer=1"},
        {u"Option", u"Buffer", u"15", u"Buffer=15"},
        {u"Option", u"BackColor", u"0xFFFFFF", u"BackColor=16777215"},
        {u"Option", u"LoopList", u"yes", u"LoopList=0"},
        {u"Option", u"LoopList", u"2", u"LoopList=1"},
        {u"Option", u"ConfirmDelete", u"", u"ConfirmDelete=1"},
        {u"KeySettings", u"FullScreen", u"", u"FullScreen=\r\n"},
        {u"OldAssociation", u"psd", u"Old.Handler", u"Psd=Old.Handler"},
        {u"OldAssociation", u"PSD", u"Other", u"Psd=Other"},
        {u"Option", u"ShrinkMode", u"99", u"ShrinkMode=99"},
    };
    for (const Case& c : cases) {
        WriteText(u"[%1]\r\n%2=%3\r\n"_qs.arg(QString::fromUtf16(c.section),
                                              QString::fromUtf16(c.key),
                                              QString::fromUtf16(c.stored)));
        RoundTrip();
        const QString text = Text();
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.rewritten)))
            << QString::fromUtf16(c.key).toStdString() << "="
            << QString::fromUtf16(c.stored).toStdString();
        // The section the test wrote and the one TOption writes must merge into a single section.
        EXPECT_EQ(text.count(u"[%1]"_qs.arg(QString::fromUtf16(c.section))), 1);
    }
}

TEST_F(OptionTest, LoadedFieldsFollowTheReadingRules) {
    WriteText(
        u"[KeySettings]\r\nFullScreen=\r\n[Option]\r\nBackColor=0xFFFFFF\r\nLoopList=2\r\n"
        "Buffer=-3\r\n[General]\r\nFolderHistory="_qs +
        QString(3000, u'a') + u"\r\n"_qs);
    // An empty key setting stays empty, while a missing one gets its default. 0xFFFFFF reads as
    // 16777215, LoopList=2 is true, Buffer=-3 becomes 1, and the 3000-character history is cut to
    // 2047. MultiProcess and HistoryCount are missing, so they take their defaults.
    TOption o(Path());
    o.Load();
    EXPECT_EQ(o.KeySettings.FullScreen, QString());
    EXPECT_EQ(o.KeySettings.NextImage, u"Down"_qs);
    EXPECT_EQ(o.BackColor, 16777215u);
    EXPECT_TRUE(o.LoopList);
    EXPECT_EQ(o.Buffer, 1);
    EXPECT_EQ(o.FolderHistory.size(), 2047);
    EXPECT_TRUE(o.MultiProcess);
    EXPECT_EQ(o.HistoryCount, 6);
}

TEST_F(OptionTest, UnknownSectionSurvivesAndCommentsGo) {
    WriteText(
        u"above=gone\r\n[Mine]\r\n; comment\r\nKeep=this\r\nbare line\r\n[Option]\r\n"
        "Extra=stays\r\nLoopList=1\r\n"_qs);
    RoundTrip();
    const QString text = Text();
    // The unknown section keeps its lines. Inside [Option] the file's own lines come first and the
    // missing keys follow them. The comment and the key above the first section are gone.
    EXPECT_TRUE(
        text.startsWith(u"[Mine]\r\nKeep=this\r\nbare line\r\n\r\n[Option]\r\nExtra=stays\r\n"
                        "LoopList=1\r\nShowNextFolder=0\r\n"_qs))
        << text.left(200).toStdString();
    EXPECT_FALSE(text.contains(u"comment"_qs));
    EXPECT_FALSE(text.contains(u"above"_qs));
}

TEST_F(OptionTest, PlacementRoundTripsWithMaximizedState) {
    TOption o(Path());
    const WindowPlacement saved{QRect(10, 20, 300, 200), true};
    // Right and Bottom are stored as Left+width and Top+height: 10+300=310 and 20+200=220.
    o.SaveWindowPlacement(saved);
    EXPECT_TRUE(Text().contains(
        u"[Window]\r\nState=1\r\nLeft=10\r\nTop=20\r\nRight=310\r\nBottom=220\r\n"_qs));
    EXPECT_EQ(o.LoadWindowPlacement({QRect(1, 2, 3, 4), false}), saved);

    // Missing keys come from the window's current placement.
    WriteText(u"[Window]\r\nLeft=50\r\nState=2\r\n"_qs);
    // Trace: Left=50 comes from the file. Top 230 and the right edge 199+552=751 come from the
    // given placement, so the width is 751-50=701. State=2 reads as not maximized.
    EXPECT_EQ(o.LoadWindowPlacement({QRect(199, 230, 552, 447), false}),
              (WindowPlacement{QRect(50, 230, 701, 447), false}));
}

TEST_F(OptionTest, FailuresRaiseTheBoxTexts) {
    struct Case {
        QString path;
        const char16_t* ending;
    };
    // A file where the folder should be cannot be created; a folder where the file should be
    // cannot be opened. Both hold even for a user that ignores permissions.
    QFile(dir_.filePath(u"plainfile"_qs)).open(QIODevice::WriteOnly);
    QDir(dir_.path()).mkdir(u"folder.ini"_qs);
    for (const Case& c : {Case{dir_.filePath(u"plainfile/Quvel.ini"_qs), u" を作成できません"},
                          Case{dir_.filePath(u"folder.ini"_qs), u" は開けません"}}) {
        TOption o(c.path);
        try {
            o.Save();
            ADD_FAILURE() << "Save succeeded for " << c.path.toStdString();
        } catch (const SettingsError& e) {
            // The message must start with the word and the quoted path and end with the case's own
            // ending. It must also be over 20 characters longer than the path, leaving room for a
            // system description.
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(u"ファイル \""_qs + c.path + u"\". "_qs)) << e.what();
            EXPECT_TRUE(text.endsWith(QString::fromUtf16(c.ending))) << e.what();
            EXPECT_GT(text.size(), c.path.size() + 20) << "no system description: " << e.what();
        }
        // SaveWindowPlacement fails on the same path with the same exception type.
        EXPECT_THROW(o.SaveWindowPlacement({}), SettingsError);
    }
}

TEST_F(OptionTest, MultiProcessPreRead) {
    // No file gives true. Section and key match without case, and a value that is no number keeps
    // the default true.
    EXPECT_TRUE(ReadMultiProcess(Path()));
    WriteText(u"[option]\r\nmultiprocess=0\r\n"_qs);
    EXPECT_FALSE(ReadMultiProcess(Path()));
    WriteText(u"[Option]\r\nMultiProcess=maybe\r\n"_qs);
    EXPECT_TRUE(ReadMultiProcess(Path()));
}

}  // namespace
}  // namespace quvel::settings
