/*
 * Lists, sorts and watches a folder's picture names through POSIX directory and inotify calls and
 * Qt collation. ForEachImageName feeds ScanFolder, and SortImageNames orders the result for
 * display. TFolderWatch reports only that some name changed, never which one, so the caller must
 * enumerate the folder again. The last three functions are thin wrappers over QFile and QFileInfo.
 */
#include "imaging/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "imaging/ImageUtils.h"

namespace quvel::imaging {

bool ForEachImageName(const QString& folder, const std::function<void(QString&&)>& visit) {
    // An empty folder path means the working directory.
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) return false;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;  // hidden, and "." and ".."
        QString name = QFile::decodeName(entry->d_name);
        if (!IsSupportedImage(name)) continue;
        bool isFile = entry->d_type == DT_REG;
        // Some filesystems leave d_type unknown; fstatat with flag 0 follows links, so a link to a
        // folder is skipped and a dangling link, whose stat fails, is dropped.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            isFile = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && !S_ISDIR(st.st_mode);
        } else if (entry->d_type != DT_DIR) {
            // FIFOs, sockets and devices named like pictures are listed like any file; the
            // decoder refuses them without blocking.
            isFile = true;
        }
        if (isFile) visit(std::move(name));
    }
    ::closedir(dir);
    return true;
}

QStringList ScanFolder(const QString& folder) {
    QStringList names;
    ForEachImageName(folder, [&](QString&& name) { names.push_back(std::move(name)); });
    return names;
}

void SortImageNames(QStringList& names, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names)
        keys.push_back(collator.sortKey(name));
    // Sort positions, not keys: a key is a heap object that is costly to move around.
    std::vector<std::uint32_t> order(keys.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Ties are broken by QString's operator<, which compares UTF-16 code units, so equal keys
    // still get a total order and the result does not depend on how std::sort arranges them.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = keys[a].compare(keys[b]);
        if (c != 0) return c < 0;
        return names[a] < names[b];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

TFolderWatch::TFolderWatch(const QString& folder) {
    // Non-blocking, so Poll's read fails with EAGAIN once the queue is empty instead of waiting.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    const QByteArray native = QFile::encodeName(folder);
    // On failure the descriptor is closed and fd_ reset to -1, so IsOpen reports false and Poll
    // always returns false.
    if (::inotify_add_watch(fd_, native.constData(),
                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TFolderWatch::~TFolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool TFolderWatch::Poll() {
    if (fd_ < 0) return false;
    bool changed = false;
    // The events are never parsed: any bytes read count as a change, and reading until the queue
    // is empty drains it.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            changed = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Also ends on a zero-byte read or any error other than EINTR.
        break;  // EAGAIN: drained
    }
    return changed;
}

bool TrashFile(const QString& path) {
    return QFile::moveToTrash(path);
}

bool IsExistingFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool IsExistingFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

}  // namespace quvel::imaging
