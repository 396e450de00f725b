#pragma once

#include <QImage>
#include <memory>
#include <mutex>

#include "imaging/BufImage.h"
#include "view/Scaler.h"
#include "view/ViewGeometry.h"

namespace quvel::app {

// The view the loader thread scales new pictures for, so that a page turn finds the fitted
// picture ready. The window sets it; the loader thread reads it through Prepare.
class TDisplayTarget {
public:
    struct TView {
        view::TViewRect rect;
        bool enlargePicture = false;
        view::StretchMode mode = view::StretchMode::Quality;
    };

    void Set(const TView& view);
    // Nothing is prepared until Set is called again.
    void Clear();

    // The picture fitted to the view; null when there is no view or the picture shows at its
    // own size. Any thread.
    std::shared_ptr<const imaging::TDisplayCopy> Prepare(const QImage& picture) const;
    // The copy's mode tag for a scaling mode.
    static int ModeTag(view::StretchMode mode) { return static_cast<int>(mode); }

    // A prepare function for the loader that keeps this target alive.
    static imaging::TPrepareDisplay PrepareFunction(std::shared_ptr<const TDisplayTarget> target);

private:
    mutable std::mutex mutex_;
    TView view_;
    bool set_ = false;
};

}  // namespace quvel::app
