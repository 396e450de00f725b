#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/BufImage.h"
#include "imaging/Decode.h"

class QObject;
class QEvent;

namespace quvel::imaging {

class TFolderWatch;
class TPixelPool;

struct TLoaderOptions {
    // Screen size and display depth for the decoders (pool and cancel are the loader's own).
    TDecodeOptions decode;
    // Locale of the list's sort order.
    QLocale locale;
    // False: no thread runs; the owner calls RunPass itself (tests).
    bool startThread = true;
    // How often at most the folder watch is polled, and the sleep of an idle pass.
    std::chrono::milliseconds watchInterval{5000};
    std::chrono::milliseconds idleSleep{200};
    // After a page turn to a picture already decoded, the loader's thread waits this long
    // before prefetching, so the window paints the new picture without a decoder beside it.
    std::chrono::milliseconds settleDelay{40};
    // Makes each decoded picture's display copy on the loader thread (see TBufImage).
    TPrepareDisplay prepareDisplay;
};

// Observation points for tests. Both are called on the thread that runs the pass; evicted is
// called with the loader's lock held and must not call back into the loader.
struct TLoaderHooks {
    // Replaces LoadImage; must set the buffer's Loaded (and may block to simulate slow work).
    std::function<void(TBufImage& buffer, const QString& path, int index)> decode;
    // A buffer was freed because the prefetch window moved away from its entry.
    std::function<void(int index)> evicted;
};

// The folder's image list and the prefetch thread that keeps the current entry and its
// neighbours decoded.
//
// Synchronisation: one mutex guards the list, its slots, the folder, the watch and the
// position of the last processed entry; it is never held while decoding, scanning a folder or
// sorting. Index, Reload and the buffer flags are atomics. Slots hold shared_ptr<TBufImage>,
// and so do the posted events. A buffer decoded for the current entry enters its slot only if
// that slot still belongs to the same entry (entries carry ids unique for the process).
//
// Operations marked UI run on the user-interface thread; RefreshList runs on the loader
// thread; the read-only queries are safe from any thread.
class TImageLoader {
public:
    // Events are posted to notifyTarget (kImageLoadedEvent, kGifLoadedEvent); null drops them.
    explicit TImageLoader(QObject* notifyTarget, TLoaderOptions options = {},
                          TLoaderHooks hooks = {});
    // Ends the thread (the pass in progress finishes; a JPEG decode stops early), closes the
    // watch and frees every buffer.
    ~TImageLoader();
    TImageLoader(const TImageLoader&) = delete;
    TImageLoader& operator=(const TImageLoader&) = delete;

    // 1 to 20 are kept (true); anything else gives 2 (false).
    bool SetBufferCount(int n);
    int BufferCount() const { return bufferCount_.load(); }

    // --- list queries (any thread) ---
    int Count() const;
    // Exact match first, else the first entry equal ignoring case; -1 when none.
    int IndexOf(const QString& name) const;
    QString NameAt(int i) const;
    QString CurrentName() const;
    std::shared_ptr<TBufImage> BufferAt(int i) const;
    std::shared_ptr<TBufImage> BufferOf(const QString& name) const;
    std::shared_ptr<TBufImage> NextBuffer() const;
    std::shared_ptr<TBufImage> PrevBuffer() const;
    QString Folder() const;
    int Index() const { return index_.load(); }
    bool Reload() const { return reload_.load(); }

    // One entry seen consistently: position, name, buffer and identity. index is -1 when the
    // position is out of range.
    struct TEntry {
        int index = -1;
        QString name;
        std::shared_ptr<TBufImage> buffer;
        std::uint64_t id = 0;
    };
    TEntry EntryAt(int i) const;
    TEntry EntryOf(const QString& name) const;
    TEntry CurrentEntry() const { return EntryAt(Index()); }

    // --- changes (UI) ---
    // Sets Index (the manager moves the position this way).
    void SetIndex(int i);
    // Makes the entry current wherever it is now; nothing when it has left the list.
    void SelectEntry(const TEntry& entry);
    void SetReload();
    // Rebuilds the list for the current folder. Does not touch Index or Reload.
    void ReadFolder();
    // Frees every buffer and empties the list.
    void ClearList();
    // Switches to the folder (a trailing delimiter is added). The same folder (exact
    // comparison) changes nothing. An empty folder posts "no picture" and sets Index -1;
    // selectFirst makes entry 0 current (Reload when it already was).
    void OpenFolder(const QString& path, bool selectFirst);
    // Makes the file current, switching folder first when its folder differs. An unlisted
    // name gives Index -1. Reload is set when the position number did not change.
    void SelectFile(const QString& path);
    // Moves the file of entry i to the trash with the watch closed (RemoveAt reopens it; a
    // failed move reopens it at once). False when the move failed or i is not listed.
    bool TrashEntry(int i);
    // Drops entry i (normally the current one) after its file was deleted or moved away.
    void RemoveAt(int i);
    // The current file to the trash, then its entry dropped; nothing when no entry is current.
    // False when nothing was deleted (the entry then stays).
    bool DeleteCurrent();
    // The current entry dropped (the caller moves the file afterwards).
    void RemoveCurrent();

    // --- loader thread ---
    // Follows changes on disk: drops entries whose file is gone and appends new names.
    void RefreshList();
    // One pass of the run loop; false when it found nothing to do.
    bool RunPass();
    // Asks the thread to end; it does so within one pass.
    void Terminate();

    // Buffers currently held by slots (for tests and the eviction check).
    int HeldBuffers() const;

private:
    struct TSlot {
        QString name;
        std::shared_ptr<TBufImage> buffer;
        std::uint64_t id = 0;
    };
    struct TScan {
        QString folder;
        std::vector<TSlot> entries;
    };

    void Run();
    void Wake();
    void Post(QEvent* event);
    void PostNoPicture(bool takePosition);
    void Decode(TBufImage& buffer, const QString& path, int index);
    TScan ScanSorted(const QString& folder) const;
    // The following need mutex_ held.
    void InstallLocked(TScan&& scan, std::vector<std::shared_ptr<TBufImage>>& freed);
    int IndexOfLocked(const QString& name) const;
    int PositionOfLocked(std::uint64_t id) const;
    TEntry EntryAtLocked(int i) const;
    void EraseLocked(int i, std::vector<std::shared_ptr<TBufImage>>& freed);
    void ReopenWatchLocked();
    void FreeSlotLocked(int j, std::vector<std::shared_ptr<TBufImage>>& freed, bool report);
    void CheckWatch();
    void Evict(int p0, std::vector<std::shared_ptr<TBufImage>>& freed);

    QObject* const notifyTarget_;  // outlives the loader (its owner ends the loader first)
    TLoaderOptions options_;
    TLoaderHooks hooks_;
    std::shared_ptr<TPixelPool> pool_;

    std::atomic<int> index_{-1};
    std::atomic<bool> reload_{false};
    std::atomic<int> bufferCount_{2};
    std::atomic<bool> stop_{false};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    std::vector<TSlot> slots_;
    QString folder_;
    std::unique_ptr<TFolderWatch> watch_;
    int processed_ = -1;  // p: the entry processed by the previous pass
    int held_ = 0;        // slots holding a buffer
    std::uint64_t nextId_ = 1;
    std::uint64_t listVersion_ = 0;  // changes whenever entries are added or removed
    // Name lookups by entry id. Ids grow with the position (a new list numbers its entries in
    // order, appended entries get new ids, removals keep the order), so an id finds its
    // position by binary search and no index goes stale when entries are removed.
    // folded_ (case-folded name -> smallest id) is built on demand.
    QHash<QString, std::uint64_t> ids_;
    mutable QHash<QString, std::uint64_t> folded_;
    mutable bool foldedValid_ = false;

    std::chrono::steady_clock::time_point lastCheck_{};
    std::chrono::steady_clock::time_point idleSince_{};
    bool trimmed_ = true;
    std::thread thread_;
};

}  // namespace quvel::imaging
