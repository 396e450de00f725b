#include "imaging/ImageManager.h"

#include <QObject>

#include "imaging/Decode.h"
#include "imaging/Handoff.h"
#include "imaging/ImageUtils.h"
#include "imaging/LoaderEvents.h"

namespace quvel::imaging {

// Lives on the user-interface thread and turns the loader's posted events into the manager's
// events there.
class TImageManager::TReceiver : public QObject {
public:
    explicit TReceiver(TImageManager& owner) : owner_(owner) {}

    bool event(QEvent* e) override {
        TakeOver(e);
        if (e->type() == kImageLoadedEvent) {
            owner_.HandleImageLoaded(*static_cast<TImageLoadedEvent*>(e));
            return true;
        }
        if (e->type() == kGifLoadedEvent) {
            owner_.HandleGifLoaded(*static_cast<TGifLoadedEvent*>(e));
            return true;
        }
        return QObject::event(e);
    }

private:
    TImageManager& owner_;
};

TImageManager::TImageManager(TLoaderOptions options, TLoaderHooks hooks)
    : receiver_(std::make_unique<TReceiver>(*this)),
      loader_(
          std::make_unique<TImageLoader>(receiver_.get(), std::move(options), std::move(hooks))) {
    loader_->SetBufferCount(bufferCount_);
}

TImageManager::~TImageManager() {
    loader_.reset();    // no more posts after this
    receiver_.reset();  // drops queued events (their GIFs are freed with them)
}

void TImageManager::SetBufferCount(int n) {
    bufferCount_ = n <= 0 ? 2 : n;
    loader_->SetBufferCount(bufferCount_);
}

int TImageManager::Count() const {
    return loader_->Count();
}

bool TImageManager::IsLast() const {
    const int count = loader_->Count();
    return count == 0 || loader_->Index() == count - 1;
}

void TImageManager::RaiseImageLoaded(std::shared_ptr<TBufImage> image) {
    if (OnImageLoaded) OnImageLoaded(*this, std::move(image));
}

void TImageManager::RaiseGifLoaded(TGifPtr gif) {
    if (OnGifLoaded) OnGifLoaded(*this, std::move(gif));
}

void TImageManager::ShowBuffer(const std::shared_ptr<TBufImage>& buffer) {
    if (!buffer) return;
    if (buffer->Loaded.load()) {
        buffer->NotifyPending.store(false);
        if (buffer->Animated.load()) {
            RaiseGifLoaded(LoadGif(folder_ + fileName_));
        } else {
            RaiseImageLoaded(buffer);
        }
    } else {
        // The loader reports it once it has reached this entry.
        buffer->NotifyPending.store(true);
    }
}

// The picture first, then the loader learns the position, so the window has the new picture
// before prefetching around it starts.
void TImageManager::Show(const TImageLoader::TEntry& entry) {
    if (entry.index < 0) return;
    fileName_ = entry.name;
    index_ = entry.index;
    ShowBuffer(entry.buffer);
    loader_->SelectEntry(entry);
}

void TImageManager::ShowNext() {
    if (IsLast()) return;
    Show(loader_->EntryAt(loader_->Index() + 1));
}

void TImageManager::ShowPrev() {
    const int i = loader_->Index();
    if (i <= 0) return;
    Show(loader_->EntryAt(i - 1));
}

void TImageManager::ShowFirst() {
    const TImageLoader::TEntry first = loader_->EntryAt(0);
    if (first.index >= 0) OpenFile(first.name);
}

void TImageManager::ShowLast() {
    const TImageLoader::TEntry last = loader_->EntryAt(loader_->Count() - 1);
    if (last.index >= 0) OpenFile(last.name);
}

void TImageManager::ShowIndex(int i) {
    Show(loader_->EntryAt(i));
}

void TImageManager::OpenFile(const QString& path) {
    opened_ = true;
    TPathParts parts = SplitPath(path);
    if (parts.folder.isEmpty()) parts.folder = folder_;
    loader_->OpenFolder(parts.folder, false);
    folder_ = loader_->Folder();
    fileName_ = parts.name;
    const TImageLoader::TEntry entry = loader_->EntryOf(parts.name);
    if (entry.index >= 0) fileName_ = entry.name;  // the listed spelling names the real file
    if (entry.buffer) {
        index_ = entry.index;
        ShowBuffer(entry.buffer);
        loader_->SelectEntry(entry);
    } else {
        loader_->SelectFile(parts.folder + parts.name);
        index_ = loader_->Index();
    }
}

void TImageManager::OpenFolder(const QString& path, bool selectFirst) {
    loader_->OpenFolder(path, selectFirst);
    folder_ = loader_->Folder();
    if (selectFirst) {
        const TImageLoader::TEntry current = loader_->CurrentEntry();
        fileName_ = current.name;
        index_ = current.index;
    }
}

bool TImageManager::DropCurrent(bool trash) {
    const int a = loader_->IndexOf(fileName_);
    if (a < 0) return false;  // nothing current: no file is touched
    // A file that could not be moved to the trash stays listed and shown: dropping its entry
    // would hide a file that still exists, as if it had been deleted.
    if (trash && !loader_->TrashEntry(a)) return false;
    const int count = loader_->Count();
    std::shared_ptr<TBufImage> buffer;
    if (count < 2) {
        fileName_.clear();
        index_ = -1;
    } else if (a == count - 1) {
        const TImageLoader::TEntry prev = loader_->EntryAt(a - 1);
        buffer = prev.buffer;
        fileName_ = prev.name;
        index_ = a - 1;
    } else {
        const TImageLoader::TEntry next = loader_->EntryAt(a + 1);
        buffer = next.buffer;
        fileName_ = next.name;
        index_ = a;  // the following entry moves into position a
    }
    if (buffer) {
        ShowBuffer(buffer);
    } else if (fileName_.isEmpty()) {
        RaiseImageLoaded(nullptr);
    }
    loader_->RemoveAt(a);
    return true;
}

bool TImageManager::DeleteCurrent() {
    return DropCurrent(true);
}

bool TImageManager::RemoveCurrent() {
    return DropCurrent(false);
}

void TImageManager::HandleImageLoaded(TImageLoadedEvent& event) {
    if (event.Image) {
        // A report the user has moved past (the loader decoded an entry that is no longer
        // current) would put the wrong picture on screen, possibly for good: drop it.
        const TImageLoader::TEntry current = loader_->CurrentEntry();
        if (current.buffer != event.Image) return;
        if (event.TakePosition) {
            index_ = current.index;
            fileName_ = current.name;
        }
    } else if (event.TakePosition) {
        const TImageLoader::TEntry current = loader_->CurrentEntry();
        index_ = current.index;
        fileName_ = current.name;
    }
    RaiseImageLoaded(std::move(event.Image));
}

void TImageManager::HandleGifLoaded(TGifLoadedEvent& event) {
    const TImageLoader::TEntry current = loader_->CurrentEntry();
    if (event.Buffer && current.buffer != event.Buffer) return;  // out of date: the GIF is freed
    if (event.Buffer) {
        index_ = current.index;
        fileName_ = current.name;
    }
    RaiseGifLoaded(std::move(event.Gif));
}

}  // namespace quvel::imaging
