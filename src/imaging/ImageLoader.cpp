#include "imaging/ImageLoader.h"

#include <QCoreApplication>
#include <algorithm>

#include "imaging/FolderScan.h"
#include "imaging/Handoff.h"
#include "imaging/ImageUtils.h"
#include "imaging/LoaderEvents.h"
#include "imaging/PixelPool.h"

namespace quvel::imaging {

namespace {

using TFreed = std::vector<std::shared_ptr<TBufImage>>;
using Clock = std::chrono::steady_clock;

// Kept memory goes back to the system after this long without work.
constexpr auto kTrimAfterIdle = std::chrono::seconds(10);

}  // namespace

TImageLoader::TImageLoader(QObject* notifyTarget, TLoaderOptions options, TLoaderHooks hooks)
    : notifyTarget_(notifyTarget),
      options_(std::move(options)),
      hooks_(std::move(hooks)),
      pool_(TPixelPool::Create()) {
    options_.decode.pool = pool_.get();
    options_.decode.cancel = &stop_;
    if (options_.startThread) thread_ = std::thread([this] { Run(); });
}

TImageLoader::~TImageLoader() {
    Terminate();
    if (thread_.joinable()) thread_.join();
    TFreed freed;
    std::lock_guard lock(mutex_);
    watch_.reset();
    for (TSlot& slot : slots_)
        freed.push_back(std::move(slot.buffer));
    slots_.clear();
}

bool TImageLoader::SetBufferCount(int n) {
    const bool kept = n >= 1 && n <= 20;
    bufferCount_.store(kept ? n : 2);
    return kept;
}

// ---------------------------------------------------------------------------------------------
// Queries

int TImageLoader::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(slots_.size());
}

int TImageLoader::PositionOfLocked(std::uint64_t id) const {
    const auto it =
        std::lower_bound(slots_.begin(), slots_.end(), id,
                         [](const TSlot& slot, std::uint64_t v) { return slot.id < v; });
    if (it == slots_.end() || it->id != id) return -1;
    return static_cast<int>(it - slots_.begin());
}

int TImageLoader::IndexOfLocked(const QString& name) const {
    const auto exact = ids_.constFind(name);
    if (exact != ids_.constEnd()) return PositionOfLocked(exact.value());
    // Names on Linux are case-sensitive: only without an exact match does case not matter.
    if (!foldedValid_) {
        folded_.clear();
        folded_.reserve(static_cast<qsizetype>(slots_.size()));
        for (const TSlot& slot : slots_) {
            const QString key = slot.name.toCaseFolded();
            if (!folded_.contains(key)) folded_.insert(key, slot.id);
        }
        foldedValid_ = true;
    }
    const auto folded = folded_.constFind(name.toCaseFolded());
    return folded == folded_.constEnd() ? -1 : PositionOfLocked(folded.value());
}

int TImageLoader::IndexOf(const QString& name) const {
    std::lock_guard lock(mutex_);
    return IndexOfLocked(name);
}

TImageLoader::TEntry TImageLoader::EntryAtLocked(int i) const {
    if (i < 0 || i >= static_cast<int>(slots_.size())) return {};
    const TSlot& slot = slots_[static_cast<std::size_t>(i)];
    return {i, slot.name, slot.buffer, slot.id};
}

TImageLoader::TEntry TImageLoader::EntryAt(int i) const {
    std::lock_guard lock(mutex_);
    return EntryAtLocked(i);
}

TImageLoader::TEntry TImageLoader::EntryOf(const QString& name) const {
    std::lock_guard lock(mutex_);
    return EntryAtLocked(IndexOfLocked(name));
}

QString TImageLoader::NameAt(int i) const {
    return EntryAt(i).name;
}
QString TImageLoader::CurrentName() const {
    return EntryAt(Index()).name;
}
std::shared_ptr<TBufImage> TImageLoader::BufferAt(int i) const {
    return EntryAt(i).buffer;
}
std::shared_ptr<TBufImage> TImageLoader::BufferOf(const QString& name) const {
    return EntryOf(name).buffer;
}
std::shared_ptr<TBufImage> TImageLoader::NextBuffer() const {
    return BufferAt(Index() + 1);
}
std::shared_ptr<TBufImage> TImageLoader::PrevBuffer() const {
    return BufferAt(Index() - 1);
}

QString TImageLoader::Folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
}

int TImageLoader::HeldBuffers() const {
    std::lock_guard lock(mutex_);
    return held_;
}

// ---------------------------------------------------------------------------------------------
// Changes from the user-interface thread

void TImageLoader::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void TImageLoader::SetIndex(int i) {
    {
        std::lock_guard lock(mutex_);
        index_.store(i);
    }
    Wake();
}

void TImageLoader::SelectEntry(const TEntry& entry) {
    {
        std::lock_guard lock(mutex_);
        int i = entry.index;
        if (i < 0 || i >= static_cast<int>(slots_.size()) ||
            slots_[static_cast<std::size_t>(i)].id != entry.id) {
            // The list changed since the entry was looked at: follow the entry.
            i = PositionOfLocked(entry.id);
            if (i < 0) return;
        }
        index_.store(i);
    }
    Wake();
}

void TImageLoader::SetReload() {
    reload_.store(true);
    Wake();
}

TImageLoader::TScan TImageLoader::ScanSorted(const QString& folder) const {
    TScan scan;
    scan.folder = folder;
    if (folder.isEmpty()) return scan;
    QStringList names = ScanFolder(folder);
    SortImageNames(names, options_.locale);
    scan.entries.reserve(static_cast<std::size_t>(names.size()));
    for (QString& name : names)
        scan.entries.push_back({std::move(name), nullptr, 0});
    return scan;
}

void TImageLoader::InstallLocked(TScan&& scan, TFreed& freed) {
    watch_.reset();
    for (TSlot& slot : slots_) {
        if (slot.buffer) freed.push_back(std::move(slot.buffer));
    }
    slots_ = std::move(scan.entries);
    folder_ = std::move(scan.folder);
    held_ = 0;
    ids_.clear();
    ids_.reserve(static_cast<qsizetype>(slots_.size()));
    for (TSlot& slot : slots_) {
        slot.id = nextId_++;
        ids_.insert(slot.name, slot.id);
    }
    folded_.clear();
    foldedValid_ = false;
    ++listVersion_;
    // A new list: whatever position comes next is new to the run loop.
    processed_ = -1;
    if (!folder_.isEmpty()) watch_ = std::make_unique<TFolderWatch>(folder_);
}

void TImageLoader::ReadFolder() {
    TScan scan = ScanSorted(Folder());
    TFreed freed;
    std::lock_guard lock(mutex_);
    InstallLocked(std::move(scan), freed);
}

void TImageLoader::ClearList() {
    TFreed freed;
    std::lock_guard lock(mutex_);
    for (TSlot& slot : slots_) {
        if (slot.buffer) freed.push_back(std::move(slot.buffer));
    }
    slots_.clear();
    held_ = 0;
    ids_.clear();
    folded_.clear();
    foldedValid_ = false;
    ++listVersion_;
}

void TImageLoader::OpenFolder(const QString& path, bool selectFirst) {
    const QString folder = WithTrailingDelimiter(path);
    if (folder.isEmpty() || folder == Folder()) return;
    TScan scan = ScanSorted(folder);
    TFreed freed;
    {
        std::lock_guard lock(mutex_);
        InstallLocked(std::move(scan), freed);
        if (slots_.empty()) {
            PostNoPicture(false);
            index_.store(-1);
        } else if (selectFirst) {
            if (index_.load() != 0) {
                index_.store(0);
            } else {
                reload_.store(true);
            }
        } else {
            // The caller selects a file next; until then nothing of the new list is current.
            index_.store(-1);
        }
    }
    Wake();
}

void TImageLoader::SelectFile(const QString& path) {
    const TPathParts parts = SplitPath(path);
    if (!parts.folder.isEmpty() && parts.folder != Folder()) {
        TScan scan = ScanSorted(parts.folder);
        TFreed freed;
        {
            std::lock_guard lock(mutex_);
            InstallLocked(std::move(scan), freed);
            index_.store(IndexOfLocked(parts.name));
            reload_.store(true);
        }
    } else {
        std::lock_guard lock(mutex_);
        const int old = index_.load();
        index_.store(IndexOfLocked(parts.name));
        if (index_.load() == old) reload_.store(true);
    }
    Wake();
}

void TImageLoader::EraseLocked(int i, TFreed& freed) {
    TSlot& slot = slots_[static_cast<std::size_t>(i)];
    if (slot.buffer) {
        freed.push_back(std::move(slot.buffer));
        --held_;
    }
    ids_.remove(slot.name);
    slots_.erase(slots_.begin() + i);
    foldedValid_ = false;
    ++listVersion_;
    // The previous pass's entry keeps its identity when entries before it go.
    if (processed_ > i) --processed_;
}

void TImageLoader::ReopenWatchLocked() {
    watch_.reset();
    if (!folder_.isEmpty()) watch_ = std::make_unique<TFolderWatch>(folder_);
}

bool TImageLoader::TrashEntry(int i) {
    QString path;
    {
        std::lock_guard lock(mutex_);
        if (i < 0 || i >= static_cast<int>(slots_.size())) return false;
        path = folder_ + slots_[static_cast<std::size_t>(i)].name;
        // Our own delete must not look like a change from outside.
        watch_.reset();
    }
    if (TrashFile(path)) return true;
    std::lock_guard lock(mutex_);
    ReopenWatchLocked();
    return false;
}

void TImageLoader::RemoveAt(int i) {
    TFreed freed;
    {
        std::lock_guard lock(mutex_);
        if (i < 0 || i >= static_cast<int>(slots_.size())) return;
        const int current = index_.load();
        EraseLocked(i, freed);
        const int count = static_cast<int>(slots_.size());
        int a = current;
        if (i != current) {
            // Not the current entry (the list changed under the caller): keep the current
            // file current.
            if (current > i) a = current - 1;
        } else if (count == 0) {
            a = -1;
        } else {
            if (a < count) {
                reload_.store(true);  // the following entry moved into position a
            } else {
                a = count - 1;
            }
            const auto& buffer = slots_[static_cast<std::size_t>(a)].buffer;
            // The manager has shown this neighbour already.
            if (buffer && buffer->Loaded.load()) buffer->NotifyPending.store(false);
        }
        index_.store(a);
        ReopenWatchLocked();
    }
    Wake();
}

bool TImageLoader::DeleteCurrent() {
    const int a = Index();
    if (a < 0 || !TrashEntry(a)) return false;
    RemoveAt(a);
    return true;
}

void TImageLoader::RemoveCurrent() {
    const int a = Index();
    if (a < 0) return;
    RemoveAt(a);
}

// ---------------------------------------------------------------------------------------------
// Loader thread

void TImageLoader::Post(QEvent* event) {
    if (notifyTarget_) {
        HandOver(event);
        QCoreApplication::postEvent(notifyTarget_, event);
    } else {
        delete event;
    }
}

void TImageLoader::PostNoPicture(bool takePosition) {
    Post(new TImageLoadedEvent(nullptr, takePosition));
}

void TImageLoader::RefreshList() {
    // One enumeration of the folder, matched against a snapshot of the list taken under the
    // lock (copying the name index is O(1): the hash is shared until either side changes it).
    // The matching runs without the lock; the result is applied only if the list has not
    // changed meanwhile (else the work is redone), so a name the user just deleted is never
    // taken for a new file.
    QString folder;
    std::vector<bool> seen;  // by entry id - firstId
    std::uint64_t firstId = 0;
    std::vector<QString> added;
    for (int attempt = 0;; ++attempt) {
        std::uint64_t version = 0;
        QHash<QString, std::uint64_t> listed;
        {
            std::lock_guard lock(mutex_);
            folder = folder_;
            version = listVersion_;
            listed = ids_;
            firstId = slots_.empty() ? nextId_ : slots_.front().id;
            seen.assign(nextId_ - firstId, false);
        }
        if (folder.isEmpty()) return;
        added.clear();
        const bool readable = ForEachImageName(folder, [&](QString&& name) {
            const auto it = listed.constFind(name);
            if (it != listed.constEnd()) {
                seen[it.value() - firstId] = true;
            } else {
                added.push_back(std::move(name));
            }
        });
        // A folder that exists but cannot be read right now says nothing about its files.
        if (!readable && IsExistingFolder(folder)) return;
        std::lock_guard lock(mutex_);
        if (folder_ != folder) return;  // another folder is shown now
        if (listVersion_ == version) break;
        if (attempt >= 3) return;  // the list keeps changing; the watch fires again anyway
    }

    TFreed freed;
    std::lock_guard lock(mutex_);
    // The list is exactly as when it was matched (same version).
    const int c = index_.load();
    const int p = processed_;
    bool currentRemoved = false;
    int removedBeforeC = 0;
    int removedBeforeP = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        TSlot& slot = slots_[i];
        if (seen[slot.id - firstId]) {
            if (kept != i) slots_[kept] = std::move(slot);
            ++kept;
            continue;
        }
        const int position = static_cast<int>(i);
        if (position == c) currentRemoved = true;
        if (position < c) ++removedBeforeC;
        if (position < p) ++removedBeforeP;
        if (slot.buffer) {
            freed.push_back(std::move(slot.buffer));
            --held_;
        }
        ids_.remove(slot.name);
    }
    if (kept != slots_.size()) {
        slots_.resize(kept);
        foldedValid_ = false;
        ++listVersion_;
    }
    const int count = static_cast<int>(slots_.size());
    if (currentRemoved && count > 0) reload_.store(true);
    int index = c;
    if (c >= 0) {
        // Removals before the current entry keep the same file current (the position moves
        // down with it), and the view is told its new position through a reload.
        index = c - removedBeforeC;
        if (index != c && !currentRemoved) reload_.store(true);
        if (count <= index) {
            index = count - 1;
            if (index == -1) PostNoPicture(true);
        }
    }
    index_.store(index);
    if (p >= 0) processed_ = p - removedBeforeP;
    if (index != -1) {
        const auto& buffer = slots_[static_cast<std::size_t>(index)].buffer;
        if (buffer) buffer->NotifyPending.store(true);
    }

    // AddNewFiles: names not listed yet go to the end, in directory order, not sorted.
    if (!added.empty()) {
        slots_.reserve(slots_.size() + added.size());
        for (QString& name : added) {
            const std::uint64_t id = nextId_++;
            if (foldedValid_) {
                const QString key = name.toCaseFolded();
                if (!folded_.contains(key)) folded_.insert(key, id);
            }
            ids_.insert(name, id);
            slots_.push_back({std::move(name), nullptr, id});
        }
        ++listVersion_;
    }
}

void TImageLoader::CheckWatch() {
    const auto now = Clock::now();
    std::unique_lock lock(mutex_);
    if (!watch_ || now - lastCheck_ <= options_.watchInterval) return;
    lastCheck_ = now;
    const bool changed = watch_->Poll();  // re-arms the watch
    lock.unlock();
    if (changed) RefreshList();
}

void TImageLoader::Decode(TBufImage& buffer, const QString& path, int index) {
    if (hooks_.decode) {
        hooks_.decode(buffer, path, index);
    } else {
        LoadImage(buffer, path, options_.decode, options_.prepareDisplay);
    }
}

void TImageLoader::FreeSlotLocked(int j, TFreed& freed, bool report) {
    if (j < 0 || j >= static_cast<int>(slots_.size())) return;
    TSlot& slot = slots_[static_cast<std::size_t>(j)];
    if (!slot.buffer) return;
    freed.push_back(std::move(slot.buffer));
    --held_;
    if (report && hooks_.evicted) hooks_.evicted(j);
}

void TImageLoader::Evict(int p0, TFreed& freed) {
    const int i = index_.load();
    const int n = bufferCount_.load();
    std::lock_guard lock(mutex_);
    const int count = static_cast<int>(slots_.size());
    // The part of the previous window [p0 - n, p0 + n] outside the new one [i - n, i + n].
    if (p0 < i) {
        for (int j = p0 - n; j <= p0 + n; ++j) {
            if (j < 0) continue;
            if (j >= i - n) break;
            FreeSlotLocked(j, freed, true);
        }
    } else if (p0 > i) {
        for (int j = p0 + n; j >= p0 - n; --j) {
            if (j >= count) continue;
            if (j <= i + n) break;
            FreeSlotLocked(j, freed, true);
        }
    }
    // Buffers can be stranded outside the window (a smaller BufferCount, a list that changed
    // under the previous window); more than a full window means some are: sweep them.
    if (i >= 0 && held_ > 2 * n + 1) {
        for (int j = 0; j < count && held_ > 0; ++j) {
            if (j < i - n || j > i + n) FreeSlotLocked(j, freed, true);
        }
    }
}

bool TImageLoader::RunPass() {
    // 1. Change check, at most every watchInterval.
    CheckWatch();

    // 2. Idle test and 3. the previous position.
    int c = -1;
    int p0 = -1;
    TEntry entry;
    QString folder;
    {
        std::lock_guard lock(mutex_);
        c = index_.load();
        if (c == processed_ || c == -1) {
            if (!reload_.exchange(false) || c == -1) return false;
        }
        if (c >= static_cast<int>(slots_.size())) return false;
        p0 = processed_;
        processed_ = c;
        entry = EntryAtLocked(c);
        folder = folder_;
    }

    // 4. The current entry first; its buffer enters the slot only after decoding, and only if
    // the slot still holds the same entry.
    std::shared_ptr<TBufImage> current = entry.buffer;
    if (!current) {
        auto decoded = std::make_shared<TBufImage>();
        Decode(*decoded, folder + entry.name, c);
        std::lock_guard lock(mutex_);
        if (c >= static_cast<int>(slots_.size()) ||
            slots_[static_cast<std::size_t>(c)].id != entry.id) {
            return true;  // the list changed meanwhile; the next pass sees the new state
        }
        TSlot& slot = slots_[static_cast<std::size_t>(c)];
        if (!slot.buffer) {
            decoded->NotifyPending.store(true);
            slot.buffer = decoded;
            ++held_;
        }
        current = slot.buffer;
    }

    // 5. Report.
    if (current->NotifyPending.exchange(false)) {
        if (current->Animated.load()) {
            Post(new TGifLoadedEvent(LoadGif(folder + entry.name), current));
        } else {
            Post(new TImageLoadedEvent(current, true));
        }
    }
    if (stop_.load()) return true;
    if (entry.buffer && options_.startThread && options_.settleDelay.count() > 0) {
        // The window is painting the picture now. Another page turn ends the wait and starts
        // the next pass, which skips prefetching for a position already left.
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, options_.settleDelay,
                           [&] { return stop_.load() || index_.load() != c; })) {
            return true;
        }
    }

    TFreed freed;
    try {
        // 6. Evict what left the window.
        Evict(p0, freed);
        freed.clear();

        // 7. Prefetch forward, then 8. backward while the user stays.
        const int n = bufferCount_.load();
        const auto prefetch = [&](int j) {
            std::shared_ptr<TBufImage> buffer;
            QString path;
            {
                std::lock_guard lock(mutex_);
                if (j < 0 || j >= static_cast<int>(slots_.size())) return false;
                TSlot& slot = slots_[static_cast<std::size_t>(j)];
                if (slot.buffer) return true;
                buffer = std::make_shared<TBufImage>();
                slot.buffer = buffer;
                ++held_;
                path = folder_ + slot.name;
            }
            Decode(*buffer, path, j);
            return true;
        };
        int i = index_.load();
        if (i >= 0) {
            for (int j = i + 1; j <= i + n && !stop_.load(); ++j) {
                if (!prefetch(j)) break;
            }
        }
        i = index_.load();
        if (i >= 0) {
            for (int j = i - 1; j >= i - n && j >= 0 && !stop_.load(); --j) {
                if (index_.load() != c) break;
                if (!prefetch(j)) break;
            }
        }
    } catch (const std::exception&) {
        // Out of memory while evicting or prefetching ends this pass only.
    }
    return true;
}

void TImageLoader::Terminate() {
    stop_.store(true);
    Wake();
}

void TImageLoader::Run() {
    while (!stop_.load()) {
        bool worked = false;
        try {
            worked = RunPass();
        } catch (const std::exception&) {
            worked = false;  // a failed pass only: the next one starts normally
        }
        if (worked) {
            trimmed_ = false;
            idleSince_ = Clock::now();
            continue;
        }
        if (!trimmed_ && Clock::now() - idleSince_ > kTrimAfterIdle) {
            pool_->Trim();
            trimmed_ = true;
        }
        std::unique_lock lock(mutex_);
        // Idle: sleep, but wake at once when the position changes or the loader must end.
        wake_.wait_for(lock, options_.idleSleep, [this] { return woken_ || stop_.load(); });
        woken_ = false;
    }
}

}  // namespace quvel::imaging
