#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "imaging/BufImage.h"
#include "imaging/GifHook.h"
#include "imaging/ImageLoader.h"

class QObject;

namespace quvel::imaging {

class TImageLoadedEvent;
class TGifLoadedEvent;

// The user-interface thread's entry point to the image list and the loader. Create and use it
// on the user-interface thread, after the QCoreApplication exists.
//
// Events are std::function members, assigned by the owner and raised only when assigned, on
// the user-interface thread: either inside an operation (the buffer was already decoded) or
// later from the loader's posted event. Handlers must expect both.
class TImageManager {
public:
    explicit TImageManager(TLoaderOptions options = {}, TLoaderHooks hooks = {});
    // Ends the loader (waits for the pass in progress) and frees every buffer; events still
    // queued are dropped, their GIFs freed.
    ~TImageManager();
    TImageManager(const TImageManager&) = delete;
    TImageManager& operator=(const TImageManager&) = delete;

    // A still picture (a loaded buffer; its Bitmap may be null after a failed decode), or
    // nothing: the view shows no picture.
    std::function<void(TImageManager& sender, std::shared_ptr<TBufImage> image)> OnImageLoaded;
    // An animated GIF read afresh for the current entry, or null when it could not be read.
    // The handler owns it; an unassigned handler frees it.
    std::function<void(TImageManager& sender, TGifPtr gif)> OnGifLoaded;

    // n <= 0 asks for 2; the loader keeps 1 to 20 and turns anything else into 2.
    void SetBufferCount(int n);
    int BufferCount() const { return bufferCount_; }

    int Count() const;
    bool IsLast() const;
    void ShowNext();
    void ShowPrev();
    void ShowFirst();
    void ShowLast();
    // 0 <= i < Count(); showing the current position again reports its buffer again.
    void ShowIndex(int i);
    void OpenFile(const QString& path);
    void OpenFolder(const QString& path, bool selectFirst);
    // The current file to the trash and the neighbour shown. False when nothing is current or
    // the file could not be moved to the trash (then nothing changes).
    bool DeleteCurrent();
    // As DeleteCurrent, the file staying where it is (the caller moves it afterwards).
    bool RemoveCurrent();

    const QString& Folder() const { return folder_; }
    const QString& FileName() const { return fileName_; }
    int Index() const { return index_; }
    bool Opened() const { return opened_; }

    TImageLoader& Loader() { return *loader_; }

private:
    class TReceiver;
    void Show(const TImageLoader::TEntry& entry);
    void ShowBuffer(const std::shared_ptr<TBufImage>& buffer);
    bool DropCurrent(bool trash);
    void RaiseImageLoaded(std::shared_ptr<TBufImage> image);
    void RaiseGifLoaded(TGifPtr gif);
    void HandleImageLoaded(TImageLoadedEvent& event);
    void HandleGifLoaded(TGifLoadedEvent& event);

    // Declared before the loader so that it is destroyed after it: the loader posts to it.
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<TImageLoader> loader_;
    int bufferCount_ = 0;
    QString folder_;
    QString fileName_;
    int index_ = -1;
    bool opened_ = false;
};

}  // namespace quvel::imaging
