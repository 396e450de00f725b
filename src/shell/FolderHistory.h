#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "settings/Option.h"

namespace quvel::shell {

// What the window does after a history entry was clicked.
struct THistoryClick {
    enum class TAction {
        None,         // the entry does not exist (any more)
        OpenFolder,   // ImageManager.OpenFolder(Folder, select first)
        AskToRemove,  // ask kMissingFolderText; on Yes call RemoveHistory(Folder)
    };
    TAction Action = TAction::None;
    QString Folder;
};

// The question asked when a clicked folder no longer exists, and its title.
inline constexpr char kMissingFolderText[] = "フォルダが存在しません\n\n履歴から削除しますか？";
inline constexpr char kMissingFolderTitle[] = "確認";

// The recently viewed folders that the submenu "履歴" shows, top (most recent) first. Each entry
// is a folder path ending in "/". The window draws Entries() into its menu and calls these
// operations; the settings object is borrowed and must outlive the history.
class TFolderHistory {
public:
    using TFolderExists = std::function<bool(const QString& folder)>;

    // folderExists defaults to asking the file system whether the folder is a directory.
    explicit TFolderHistory(settings::TOption& option, TFolderExists folderExists = {});

    const QStringList& Entries() const { return entries_; }

    // A file of folder was opened. Nothing happens with the history switched off or when an
    // entry equals folder exactly (case included; it does not move up). Otherwise folder enters
    // at the top, and when the list now exceeds HistoryCount, one entry leaves at the bottom.
    void AddHistory(const QString& folder);

    // Appends the stored history (FolderHistory, ";"-separated) unless the history is off.
    // Neither the limit nor duplicates are checked.
    void LoadHistory();

    // Stores the entries into FolderHistory, each followed by ";"; an empty text when the
    // history is off.
    void SaveHistory() const;

    // The entry at index was clicked: it moves to the top; then the folder is opened when it
    // exists, else the window asks whether to remove it.
    THistoryClick HistoryItemClick(qsizetype index);

    // Removes the topmost entry equal to folder, if any (the answer Yes to the question).
    void RemoveHistory(const QString& folder);

    // actClearHistoryExecute: every entry goes.
    void ClearHistory() { entries_.clear(); }

    // actClearHistoryUpdate: the command is enabled exactly while the history is on.
    bool ClearHistoryEnabled() const { return option_.HistoryEnabled; }

    // Whether the submenu is shown; the entries are kept while it is hidden.
    bool MenuVisible() const { return option_.HistoryEnabled; }

private:
    settings::TOption& option_;
    TFolderExists folderExists_;
    QStringList entries_;
};

}  // namespace quvel::shell
