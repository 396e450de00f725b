/*
 * Works out the geometry of the picture view from plain values: the area pictures go in, where a
 * picture is centred, its fitted or zoomed display size, zoom steps, and how a drag moves and
 * clamps the scroll offset. None of the functions keeps state; callers hold the ZoomState and
 * scroll position and pass them back in each time.
 */
#include "view/ViewGeometry.h"

#include <algorithm>
#include <cmath>

namespace quvel::view {

TViewRect ComputeViewRect(QSize client, int dockHeight, bool fullScreen) {
    TViewRect r;
    r.Top = fullScreen ? 0 : dockHeight;
    r.Left = 0;
    r.Right = client.width();
    r.Bottom = client.height();
    // With a 400 x 300 client and a dock of 20, Top is 20 and Bottom 300, so Height is 281 and
    // Width 401.
    r.Height = r.Bottom - r.Top + 1;
    r.Width = r.Right - r.Left + 1;
    return r;
}

QPoint CenterOrigin(const TViewRect& view, int w, int h) {
    // A picture wider than the view starts at its left edge rather than at a negative offset; for
    // a width of 300 in a view 401 wide, x is 50.
    const int x = view.Width < w ? view.Left : (view.Width - w) / 2 + view.Left;
    const int y = view.Height < h ? view.Top : (view.Height - h) / 2 + view.Top;
    return {x, y};
}

bool IsLargerThanView(const TViewRect& view, int w, int h) {
    return w > view.Width || h > view.Height;
}

QSize FitSize(int w, int h, int maxW, int maxH) {
    if (w <= 0 || h <= 0) return {0, 0};
    // Products stay in 64 bits here: a huge picture must not wrap into a negative size.
    const auto mulDiv = [](int a, int b, int c) {
        return static_cast<int>(std::int64_t{a} * b / c);
    };
    int fw, fh;
    // Landscape pictures are fitted to the width first, others to the height, and the other side
    // is checked after. For 900 x 600 in 400 x 300: fh = 600 * 400 / 900 = 266, which fits, so the
    // result is 400 x 266.
    if (h < w) {
        fh = mulDiv(h, maxW, w);
        fw = maxW;
        if (fh > maxH) {
            fh = maxH;
            fw = mulDiv(w, maxH, h);
        }
    } else {
        fw = mulDiv(w, maxH, h);
        fh = maxH;
        if (fw > maxW) {
            fw = maxW;
            fh = mulDiv(h, maxW, w);
        }
    }
    return {fw, fh};
}

int ScaleByPercent(int value, int percent) {
    const std::int64_t product = std::int64_t{value} * percent;
    std::int64_t quotient = product / 100;
    const std::int64_t remainder = product % 100;
    // For 25 at 50%, 1250 gives quotient 12, remainder 50, and 12 is even, so 12; for 27 at 50%,
    // 1350 gives 13, which is odd, so 14.
    if (remainder > 50 || (remainder == 50 && quotient % 2 != 0)) ++quotient;
    return static_cast<int>(quotient);
}

RescaleResult ComputeDisplaySize(int w, int h, const TViewRect& view, DisplayMode mode,
                                 const ZoomState& zoom, bool enlargePicture) {
    const auto scaled = [&](int z) {
        return RescaleResult{{ScaleByPercent(w, z), ScaleByPercent(h, z)}, z};
    };
    // A zoom in force wins over the display mode.
    if (zoom.Zoomed) return scaled(zoom.ZoomPercent);
    if (mode == DisplayMode::ActualSize) return {{w, h}, 100};
    // For a 900 x 600 picture in a 401 x 281 view: 44.56 rounds to 45 and 46.83 to 47, so z is 45.
    const long double fitW = static_cast<long double>(view.Width) / w * 100;
    const long double fitH = static_cast<long double>(view.Height) / h * 100;
    // nearbyint rounds an exact half to even in the default rounding mode.
    const int z = static_cast<int>(std::min(std::nearbyint(fitW), std::nearbyint(fitH)));
    // A fit above 100% is used only when enlarging is on; otherwise the picture keeps its own
    // size.
    if (z <= 100 || enlargePicture) return scaled(z);
    return {{w, h}, 100};
}

ZoomState ZoomIn(ZoomState zoom) {
    // At 1600 or at 1595 the step is refused, since the sum would pass the limit.
    if (zoom.ZoomPercent + kZoomStep <= kMaxZoomPercent) zoom.ZoomPercent += kZoomStep;
    zoom.Zoomed = true;
    return zoom;
}

ZoomState ZoomOut(ZoomState zoom) {
    // At 10 or below the step is refused, so the zoom never reaches 0.
    if (zoom.ZoomPercent - kZoomStep > 0) zoom.ZoomPercent -= kZoomStep;
    zoom.Zoomed = true;
    return zoom;
}

QPoint DragStep(QPoint scrollPos, QPoint last, QPoint now, QSize scaled, const TViewRect& view) {
    // An axis where the picture is smaller than the view never moves; the offset moves against the
    // pointer, so dragging right lowers x.
    const int dx = scaled.width() < view.Width ? 0 : last.x() - now.x();
    const int dy = scaled.height() < view.Height ? 0 : last.y() - now.y();
    // With a scaled width of 1000 and a view width of 401, x + dx must stay within 0 to 599, the
    // same range ClampScrollPos allows.
    if (scrollPos.x() + dx >= 0 && scrollPos.x() + dx + view.Width - 1 < scaled.width()) {
        scrollPos.rx() += dx;
    }
    if (scrollPos.y() + dy >= 0 && scrollPos.y() + dy + view.Height - 1 < scaled.height()) {
        scrollPos.ry() += dy;
    }
    return scrollPos;
}

QPoint ClampScrollPos(QPoint scrollPos, QSize scaled, const TViewRect& view) {
    // A picture smaller than the view gives a maximum of 0, so its offset is pulled back to 0.
    const int maxX = std::max(0, scaled.width() - view.Width);
    const int maxY = std::max(0, scaled.height() - view.Height);
    return {std::clamp(scrollPos.x(), 0, maxX), std::clamp(scrollPos.y(), 0, maxY)};
}

}  // namespace quvel::view
