#pragma once

#include <QEvent>
#include <memory>

#include "imaging/BufImage.h"
#include "imaging/GifHook.h"
#include "imaging/Handoff.h"

namespace quvel::imaging {

// Posted by the loader to the manager's receiver on the user-interface thread.
inline constexpr QEvent::Type kImageLoadedEvent = static_cast<QEvent::Type>(QEvent::User + 100);
inline constexpr QEvent::Type kGifLoadedEvent = static_cast<QEvent::Type>(QEvent::User + 105);

// A still picture is ready (Image), or there is no picture (Image null). TakePosition: the
// receiver first takes the loader's current index and name as its own.
class TImageLoadedEvent : public QEvent {
public:
    TImageLoadedEvent(std::shared_ptr<TBufImage> image, bool takePosition)
        : QEvent(kImageLoadedEvent), Image(std::move(image)), TakePosition(takePosition) {}
    // Undelivered events die on the receiver's thread.
    ~TImageLoadedEvent() override { TakeOver(this); }

    std::shared_ptr<TBufImage> Image;
    bool TakePosition;
};

// A freshly read animated GIF for the current entry (Gif null when it could not be read);
// Buffer is the entry's buffer, so a receiver can tell a report that is out of date. The GIF
// belongs to whoever holds the event; an event that is never delivered frees it.
class TGifLoadedEvent : public QEvent {
public:
    TGifLoadedEvent(TGifPtr gif, std::shared_ptr<TBufImage> buffer)
        : QEvent(kGifLoadedEvent), Gif(std::move(gif)), Buffer(std::move(buffer)) {}
    ~TGifLoadedEvent() override { TakeOver(this); }

    TGifPtr Gif;
    std::shared_ptr<TBufImage> Buffer;
};

}  // namespace quvel::imaging
