#pragma once

#include <QPoint>
#include <QSize>
#include <cstdint>

namespace quvel::view {

// The area pictures are placed in. Width and Height are one more than the pixel columns and
// rows they span; every rule of the view uses them that way.
struct TViewRect {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    friend bool operator==(const TViewRect&, const TViewRect&) = default;
};

// dockHeight is ignored in full screen, where the view starts at the top.
TViewRect ComputeViewRect(QSize client, int dockHeight, bool fullScreen);

QPoint CenterOrigin(const TViewRect& view, int w, int h);
bool IsLargerThanView(const TViewRect& view, int w, int h);

// Largest size of the picture's shape inside the box, integer arithmetic; the result touches
// the box on at least one side.
QSize FitSize(int w, int h, int maxW, int maxH);

// round(value * percent / 100), an exact half going to the even neighbour.
int ScaleByPercent(int value, int percent);

enum class DisplayMode { FitToWindow, ActualSize };

struct ZoomState {
    int ZoomPercent = 0;
    bool Zoomed = false;
};

// The display size of a w x h picture and the new ZoomPercent.
struct RescaleResult {
    QSize size;
    int ZoomPercent = 0;
};
RescaleResult ComputeDisplaySize(int w, int h, const TViewRect& view, DisplayMode mode,
                                 const ZoomState& zoom, bool enlargePicture);

inline constexpr int kMaxZoomPercent = 1600;
inline constexpr int kZoomStep = 10;
// A zoom step; the result always has Zoomed set, also when the limit refused the step.
ZoomState ZoomIn(ZoomState zoom);
ZoomState ZoomOut(ZoomState zoom);

// One drag step from last to now: each axis moves only when the whole step keeps the view
// inside the scaled picture.
QPoint DragStep(QPoint scrollPos, QPoint last, QPoint now, QSize scaled, const TViewRect& view);

// Pulls an offset back into the range the drag accepts (0 to scaled - view on each axis), so
// a picture that shrank never shows space the drag could not reach.
QPoint ClampScrollPos(QPoint scrollPos, QSize scaled, const TViewRect& view);

}  // namespace quvel::view
