#include "shell/FolderHistory.h"

#include <QFileInfo>

#include "input/TextUtils.h"

namespace quvel::shell {

namespace {

constexpr QChar kSeparator = u';';

bool IsDirectory(const QString& folder) {
    return QFileInfo(folder).isDir();
}

}  // namespace

TFolderHistory::TFolderHistory(settings::TOption& option, TFolderExists folderExists)
    : option_(option),
      folderExists_(folderExists ? std::move(folderExists) : TFolderExists(IsDirectory)) {}

void TFolderHistory::AddHistory(const QString& folder) {
    if (!option_.HistoryEnabled) return;
    if (entries_.contains(folder, Qt::CaseSensitive)) return;
    entries_.prepend(folder);
    // One entry leaves per addition, so a lowered limit takes effect gradually.
    if (entries_.size() > option_.HistoryCount) entries_.removeLast();
}

void TFolderHistory::LoadHistory() {
    if (!option_.HistoryEnabled) return;
    QList<input::TTextPiece> pieces;
    input::SplitText(option_.FolderHistory, pieces, QString(kSeparator));
    for (const input::TTextPiece& piece : pieces) {
        // A piece of blanks only would be an entry without a folder.
        if (!piece.Text.isEmpty()) entries_.append(piece.Text);
    }
}

void TFolderHistory::SaveHistory() const {
    QString stored;
    if (option_.HistoryEnabled) {
        for (const QString& folder : entries_) {
            // A folder whose path holds ";" would come back as two folders that do not exist;
            // it is left out of the stored text instead.
            if (folder.contains(kSeparator)) continue;
            stored += folder + kSeparator;
        }
    }
    option_.FolderHistory = stored;
}

THistoryClick TFolderHistory::HistoryItemClick(qsizetype index) {
    if (index < 0 || index >= entries_.size()) return {};
    entries_.move(index, 0);
    const QString& folder = entries_.front();
    if (folderExists_(folder)) return {THistoryClick::TAction::OpenFolder, folder};
    return {THistoryClick::TAction::AskToRemove, folder};
}

void TFolderHistory::RemoveHistory(const QString& folder) {
    const qsizetype index = entries_.indexOf(folder);
    if (index >= 0) entries_.removeAt(index);
}

}  // namespace quvel::shell
