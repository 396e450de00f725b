#include "app/DisplayTarget.h"

namespace quvel::app {

void TDisplayTarget::Set(const TView& view) {
    std::lock_guard lock(mutex_);
    view_ = view;
    set_ = true;
}

void TDisplayTarget::Clear() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

std::shared_ptr<const imaging::TDisplayCopy> TDisplayTarget::Prepare(const QImage& picture) const {
    TView view;
    {
        std::lock_guard lock(mutex_);
        if (!set_) return nullptr;
        view = view_;
    }
    if (picture.isNull()) return nullptr;
    const view::RescaleResult fit =
        view::ComputeDisplaySize(picture.width(), picture.height(), view.rect,
                                 view::DisplayMode::FitToWindow, {}, view.enlargePicture);
    // A fitted picture is about one view in size (its whole percentage may overshoot the view
    // by a few pixels). At its own size it needs no copy.
    if (fit.size.isEmpty() || fit.size == picture.size()) return nullptr;
    auto copy = std::make_shared<imaging::TDisplayCopy>();
    copy->image = view::ScalePart(picture, fit.size, QRect(QPoint(0, 0), fit.size), view.mode);
    if (copy->image.isNull()) return nullptr;
    copy->scaledSize = fit.size;
    copy->mode = ModeTag(view.mode);
    return copy;
}

imaging::TPrepareDisplay TDisplayTarget::PrepareFunction(
    std::shared_ptr<const TDisplayTarget> target) {
    return [target = std::move(target)](const QImage& picture) { return target->Prepare(picture); };
}

}  // namespace quvel::app
