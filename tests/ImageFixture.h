#pragma once

// Generated pictures for tests. Noise: scaled, it shows any difference between two ways of
// scaling. Solid: a plain picture to save into a test folder.
#include <QColor>
#include <QImage>
#include <random>

namespace quvel::fixtures {

inline QImage Solid(int w, int h, const QColor& color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Opaque RGB32 noise, or with translucent on premultiplied ARGB32 noise of random alpha.
inline QImage Noise(int w, int h, unsigned seed, bool translucent = false) {
    QImage image(w, h, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = translucent ? static_cast<QRgb>(random()) : (random() | 0xFF000000u);
    }
    if (translucent) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace quvel::fixtures
