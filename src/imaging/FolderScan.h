#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

namespace quvel::imaging {

// Calls visit with every name of the folder that the list may hold: not hidden (a leading
// "."), not a folder (a link counts as what it points to), and passing IsSupportedImage.
// Returns false when the folder cannot be read. Directory order.
bool ForEachImageName(const QString& folder, const std::function<void(QString&&)>& visit);

// The image names of the folder, unsorted (directory order); empty when it cannot be read.
QStringList ScanFolder(const QString& folder);

// Sorts names for display: the locale's collation ignoring case, digits compared one by one
// (img10 before img9), through collation keys. Names that collate equal keep a fixed order
// by their code units, so a.jpg and A.jpg always come out the same way.
void SortImageNames(QStringList& names, const QLocale& locale = QLocale());

// Watches a folder for name changes (created, deleted, moved in or out); never blocks.
class TFolderWatch {
public:
    explicit TFolderWatch(const QString& folder);
    ~TFolderWatch();
    TFolderWatch(const TFolderWatch&) = delete;
    TFolderWatch& operator=(const TFolderWatch&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // True when names changed since the last call (or since the watch was opened). Drains the
    // pending notifications, which re-arms the watch.
    bool Poll();

private:
    int fd_ = -1;
};

// Platform services the list needs.
// Moves the file to the desktop trash (restorable); false when that failed.
bool TrashFile(const QString& path);
// True when the path names an existing file that is not a folder.
bool IsExistingFile(const QString& path);
// True when the path names an existing folder.
bool IsExistingFolder(const QString& path);

}  // namespace quvel::imaging
