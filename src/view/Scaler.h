#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace quvel::view {

// The two ways a picture is scaled for display, numbered as the settings store them.
enum class StretchMode {
    Speed = 3,    // nearest neighbour
    Quality = 4,  // area average when reducing, linear interpolation when enlarging
};

// The part `visible` (in the coordinates of the picture scaled to `scaledSize`) of the source
// scaled to that size. Only the visible pixels are computed and stored, so memory does not grow
// with the zoom level. The source must be a 32-bit format (RGB32, ARGB32 or, for pictures with
// alpha, ARGB32_Premultiplied, which keeps averaging correct); the result has the same format.
// `visible` is clipped to the scaled picture; an empty result means nothing to show.
// The result is written into `reuse` when that has its size and format (a previous result the
// caller no longer needs), so paging through same-sized photos allocates nothing.
QImage ScalePart(const QImage& source, QSize scaledSize, QRect visible, StretchMode mode,
                 QImage reuse = QImage());

// The same result, bit for bit, without the processor's vector instructions (what other
// processors run; tests compare the two).
QImage ScalePartPortable(const QImage& source, QSize scaledSize, QRect visible, StretchMode mode);

}  // namespace quvel::view
