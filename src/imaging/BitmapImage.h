#pragma once

#include <QImage>

#include "codecs/Bitmap.h"

namespace quvel::imaging {

class TPixelPool;

// Turns a reader's bitmap into a QImage that QPainter draws directly:
//   Bpp1  -> Format_Mono       (shares the bitmap's pixels)
//   Bpp4  -> Format_Indexed8   (expanded into pool memory)
//   Bpp8  -> Format_Indexed8   (shares the bitmap's pixels)
//   Bpp15 -> Format_RGB32      (expanded into pool memory)
//   Bpp24 -> Format_RGB32      (expanded into pool memory)
//   Bpp32 -> Format_ARGB32     (shares the bitmap's pixels; the fourth byte is the alpha as read)
// Palette formats get a colour table padded with black to the full index range, so an index
// past the palette shows black. Shared pixels stay alive as long as the image (or a copy).
// An empty or Custom bitmap gives a null image. Throws std::bad_alloc or CodecError (1 GiB cap).
QImage BitmapToImage(codecs::TBitmap&& bitmap, TPixelPool* pool);

// The picture in the form the display scaler reads: Format_RGB32, or for pictures with alpha
// Format_ARGB32_Premultiplied (averaging straight alpha would bleed hidden colours). Returns the
// image itself when it already is; the loader thread calls this so the window never converts.
QImage ForDisplay(QImage image);

}  // namespace quvel::imaging
