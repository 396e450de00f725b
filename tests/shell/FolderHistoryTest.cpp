/*
 * Tests TFolderHistory, a list of recently opened folders with the newest on top, which reads the
 * fixture's TOption at each call. Changes to option after the history is built take effect on the
 * next call, and SaveHistory writes option.FolderHistory. A callback built from the existing set
 * decides whether a folder exists, so clicks can be checked without real folders; one test uses
 * the default file-system check instead. LoadHistory fills the list from stored text, AddHistory
 * and HistoryItemClick reorder it, and SaveHistory writes it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <set>

#include "../QtPrinters.h"
#include "shell/FolderHistory.h"

namespace quvel::shell {
namespace {

using TAction = THistoryClick::TAction;

class FolderHistoryTest : public testing::Test {
protected:
    // Every test starts with history on and a limit of six. Tests needing other values change
    // option before or after MakeHistory.
    FolderHistoryTest() {
        option.HistoryEnabled = true;
        option.HistoryCount = 6;
    }

    // A history whose folders exist exactly when they are in existing.
    TFolderHistory MakeHistory() {
        // The lambda reads the fixture's set through this, so changes to existing after
        // MakeHistory still count.
        return TFolderHistory(option,
                              [this](const QString& folder) { return existing.contains(folder); });
    }

    // Both ends are included: Folders(1, 3) gives /f1/, /f2/ and /f3/.
    static QStringList Folders(int from, int to) {
        QStringList result;
        for (int i = from; i <= to; ++i)
            result.append(QStringLiteral("/f%1/").arg(i));
        return result;
    }

    void AddAll(TFolderHistory& history, const QStringList& folders) {
        for (const QString& folder : folders)
            history.AddHistory(folder);
    }

    settings::TOption option{QStringLiteral("unused.ini")};
    std::set<QString> existing;
};

TEST_F(FolderHistoryTest, AddingAnExistingFolderChangesNothing) {
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/pics/", "/pics/"});
    EXPECT_EQ(history.Entries(), QStringList{"/pics/"});
    AddAll(history, {"/a/", "/b/", "/a/"});
    // /a/ was already listed, so it stays below /b/ instead of moving to the top.
    EXPECT_EQ(history.Entries(), (QStringList{"/b/", "/a/", "/pics/"}));
}

TEST_F(FolderHistoryTest, FoldersDifferingInCaseAreTwoEntries) {
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/pics/", "/Pics/"});
    // Folder names are compared with case, so the two spellings give two entries.
    EXPECT_EQ(history.Entries(), (QStringList{"/Pics/", "/pics/"}));
}

TEST_F(FolderHistoryTest, ANewFolderOverTheLimitPushesOutTheBottomEntry) {
    TFolderHistory history = MakeHistory();
    AddAll(history, Folders(1, 6));
    EXPECT_EQ(history.Entries().size(), 6);
    history.AddHistory(QStringLiteral("/f7/"));
    // With six entries, /f7/ goes on top and /f1/ at the bottom is dropped.
    EXPECT_EQ(history.Entries(), (QStringList{"/f7/", "/f6/", "/f5/", "/f4/", "/f3/", "/f2/"}));
}

TEST_F(FolderHistoryTest, ALoweredLimitRemovesOneEntryPerAddition) {
    option.HistoryCount = 10;
    TFolderHistory history = MakeHistory();
    AddAll(history, Folders(1, 10));
    // The limit drops to 3 after ten entries. Each addition removes only one bottom entry, so the
    // size stays at 10 while /f1/ and then /f2/ leave.
    option.HistoryCount = 3;
    EXPECT_EQ(history.Entries().size(), 10);
    history.AddHistory(QStringLiteral("/f11/"));
    EXPECT_EQ(history.Entries().size(), 10);
    EXPECT_EQ(history.Entries().front(), QStringLiteral("/f11/"));
    EXPECT_EQ(history.Entries().back(), QStringLiteral("/f2/"));
    history.AddHistory(QStringLiteral("/f12/"));
    EXPECT_EQ(history.Entries().back(), QStringLiteral("/f3/"));
}

TEST_F(FolderHistoryTest, LoadSplitsAtSemicolonsTrimsAndSkipsEmptyPieces) {
    const std::pair<const char*, QStringList> cases[] = {
        {"/a/;/b/;", {"/a/", "/b/"}},
        {" /a/ ;;/b/", {"/a/", "/b/"}},
        {"/a/; ;/b/;", {"/a/", "/b/"}},
        {"", {}},
        {" ; ;", {}},
        // A ";" inside a stored path cuts it in two.
        {"/x;y/;", {"/x", "y/"}},
        // A cut tail is an entry with a partial path.
        {"/a/;/b/;/pic", {"/a/", "/b/", "/pic"}},
        // Neither the limit nor duplicates are checked.
        {"/1/;/2/;/3/;/4/;/5/;/6/;/7/;/1/;",
         {"/1/", "/2/", "/3/", "/4/", "/5/", "/6/", "/7/", "/1/"}},
    };
    for (const auto& [stored, expected] : cases) {
        option.FolderHistory = QString::fromUtf8(stored);
        TFolderHistory history = MakeHistory();
        history.LoadHistory();
        EXPECT_EQ(history.Entries(), expected) << stored;
    }
}

TEST_F(FolderHistoryTest, SaveJoinsEntriesEachFollowedBySemicolonAndLoadsBack) {
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/b/", "/a/", "/写真/"});
    history.SaveHistory();
    // The newest entry is written first, each entry followed by ';'. An empty history gives an
    // empty text, not a lone ';'.
    EXPECT_EQ(option.FolderHistory, QStringLiteral("/写真/;/a/;/b/;"));

    TFolderHistory loaded = MakeHistory();
    loaded.LoadHistory();
    EXPECT_EQ(loaded.Entries(), history.Entries());

    history.ClearHistory();
    history.SaveHistory();
    EXPECT_EQ(option.FolderHistory, QString());
}

// Stored as is, such a folder would come back as two folders that do not exist.
TEST_F(FolderHistoryTest, AFolderWithASemicolonIsKeptForTheSessionButNotStored) {
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/a/", "/x;y/", "/b/"});
    EXPECT_EQ(history.Entries(), (QStringList{"/b/", "/x;y/", "/a/"}));
    history.SaveHistory();
    // /x;y/ is left out of the stored text but stays in the list.
    EXPECT_EQ(option.FolderHistory, QStringLiteral("/b/;/a/;"));
}

TEST_F(FolderHistoryTest, SwitchedOffAtStartNothingLoadsAndAnEmptyHistoryIsStored) {
    option.HistoryEnabled = false;
    option.FolderHistory = QStringLiteral("/a/;/b/;");
    TFolderHistory history = MakeHistory();
    // Switched off before loading, the stored text is not read and additions are ignored. The menu
    // is hidden, clearing is disabled, and saving stores an empty text.
    history.LoadHistory();
    EXPECT_TRUE(history.Entries().isEmpty());
    history.AddHistory(QStringLiteral("/c/"));
    EXPECT_TRUE(history.Entries().isEmpty());
    EXPECT_FALSE(history.MenuVisible());
    EXPECT_FALSE(history.ClearHistoryEnabled());
    history.SaveHistory();
    EXPECT_EQ(option.FolderHistory, QString());
}

TEST_F(FolderHistoryTest, SwitchedOffWhileRunningKeepsTheEntriesHidden) {
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/a/", "/b/"});
    option.HistoryEnabled = false;
    // While off, the new folder is not added, but the old entries stay and saving stores nothing.
    // Turning history back on shows and stores them again without reloading.
    history.AddHistory(QStringLiteral("/c/"));
    EXPECT_EQ(history.Entries(), (QStringList{"/b/", "/a/"}));
    EXPECT_FALSE(history.MenuVisible());
    history.SaveHistory();
    EXPECT_EQ(option.FolderHistory, QString());

    option.HistoryEnabled = true;
    EXPECT_TRUE(history.MenuVisible());
    EXPECT_TRUE(history.ClearHistoryEnabled());
    history.SaveHistory();
    EXPECT_EQ(option.FolderHistory, QStringLiteral("/b/;/a/;"));
}

TEST_F(FolderHistoryTest, ClickingAnExistingFolderMovesItUpAndOpensIt) {
    existing = {"/b/"};
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/a/", "/b/", "/c/"});  // /c/ /b/ /a/
    // Index 1 is /b/, second from the top. It exists, so the click opens it and moves it to the
    // top.
    const THistoryClick click = history.HistoryItemClick(1);
    EXPECT_EQ(click.Action, TAction::OpenFolder);
    EXPECT_EQ(click.Folder, QStringLiteral("/b/"));
    EXPECT_EQ(history.Entries(), (QStringList{"/b/", "/c/", "/a/"}));
}

TEST_F(FolderHistoryTest, ClickingAMissingFolderAsksAndYesRemovesIt) {
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/a/", "/b/", "/c/"});
    // /a/ at index 2 does not exist, so the click asks whether to remove it. The entry moves to
    // the top whatever the answer.
    const THistoryClick click = history.HistoryItemClick(2);
    EXPECT_EQ(click.Action, TAction::AskToRemove);
    EXPECT_EQ(click.Folder, QStringLiteral("/a/"));
    // Answered No: it stays, now at the top.
    EXPECT_EQ(history.Entries(), (QStringList{"/a/", "/c/", "/b/"}));
    // Answered Yes.
    history.RemoveHistory(click.Folder);
    EXPECT_EQ(history.Entries(), (QStringList{"/c/", "/b/"}));
}

TEST_F(FolderHistoryTest, RemovingADuplicateTakesOnlyTheClickedOne) {
    option.FolderHistory = QStringLiteral("/a/;/b/;/a/;");
    TFolderHistory history = MakeHistory();
    history.LoadHistory();
    // Trace: the list is /a/, /b/, /a/, and clicking index 2 moves that /a/ up, giving /a/, /a/,
    // /b/. RemoveHistory then takes one /a/, leaving /a/, /b/.
    const THistoryClick click = history.HistoryItemClick(2);
    ASSERT_EQ(click.Action, TAction::AskToRemove);
    history.RemoveHistory(click.Folder);
    EXPECT_EQ(history.Entries(), (QStringList{"/a/", "/b/"}));
}

TEST_F(FolderHistoryTest, ClickOnAnEntryThatIsGoneDoesNothing) {
    TFolderHistory history = MakeHistory();
    AddAll(history, {"/a/"});
    // -1 and 1 both lie outside a one-entry list, so each click gives None and changes nothing.
    for (qsizetype index : {qsizetype{-1}, qsizetype{1}}) {
        EXPECT_EQ(history.HistoryItemClick(index).Action, TAction::None);
    }
    history.RemoveHistory(QStringLiteral("/zzz/"));
    EXPECT_EQ(history.Entries(), QStringList{"/a/"});
}

TEST_F(FolderHistoryTest, ClearRemovesEveryEntry) {
    TFolderHistory history = MakeHistory();
    AddAll(history, Folders(1, 4));
    history.ClearHistory();
    EXPECT_TRUE(history.Entries().isEmpty());
}

TEST_F(FolderHistoryTest, WithoutAnInjectedTestTheFileSystemDecides) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // Without a callback, the real folder decides. After the folder is removed, the same entry
    // asks to be removed.
    TFolderHistory history(option);
    history.AddHistory(folder);
    EXPECT_EQ(history.HistoryItemClick(0).Action, TAction::OpenFolder);
    ASSERT_TRUE(dir.remove());
    EXPECT_EQ(history.HistoryItemClick(0).Action, TAction::AskToRemove);
}

}  // namespace
}  // namespace quvel::shell
