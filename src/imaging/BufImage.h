#pragma once

#include <QImage>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>

#include "codecs/Bitmap.h"

namespace quvel::imaging {

// The whole picture scaled for display on the loader thread, so that a page turn only has to
// draw it. What `mode` means is the window's business.
struct TDisplayCopy {
    QImage image;  // the picture at scaledSize
    QSize scaledSize;
    int mode = 0;
};

// Makes the display copy of a decoded picture on the loader thread; null when the window has
// no use for one (no view yet, new pictures not fitted, a picture shown at its own size).
using TPrepareDisplay = std::function<std::shared_ptr<const TDisplayCopy>(const QImage& picture)>;

// One decoded list entry. The loader thread fills Bitmap, DisplayCopy and SourceFormat and then
// sets Loaded; any thread that has seen Loaded set may read them (and only read them). Slots of
// the list and the loaded event hold it through std::shared_ptr, so a report about a buffer that
// the loader has freed meanwhile still finds a live object.
class TBufImage {
public:
    // The picture ready to scale and paint (RGB32, or ARGB32_Premultiplied with alpha; see
    // ForDisplay); null when the decode failed, for an animated GIF, and until Loaded.
    QImage Bitmap;
    // Made from Bitmap before Loaded is set, under the same rule; null when none was made.
    std::shared_ptr<const TDisplayCopy> DisplayCopy;
    // The decoded bitmap's pixel format before the conversion for display.
    codecs::PixelFormat SourceFormat = codecs::PixelFormat::None;

    // The decoder has finished with this buffer, successfully or not.
    std::atomic<bool> Loaded{false};
    // The manager waits for this buffer: whoever sees it loaded next reports it.
    std::atomic<bool> NotifyPending{false};
    // A GIF whose frame count is not 1; the picture is read again with LoadGif when shown.
    std::atomic<bool> Animated{false};

    bool IsEmpty() const { return Bitmap.isNull() || Bitmap.width() == 0; }
};

}  // namespace quvel::imaging
