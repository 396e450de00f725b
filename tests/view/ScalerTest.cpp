/*
 * Checks ScalePart, which scales a picture to a given size but returns only a visible rectangle of
 * the result, either averaging the covered area in Quality mode or picking the nearest pixel in
 * Speed mode. Results are compared with a crop of the whole scaled picture, with
 * ScalePartPortable, and with hand-worked pixel values. Further tests cover reuse of an output
 * buffer, flat and premultiplied input, and requests that give nothing. Pictures come from the
 * image fixture's Noise.
 */
#include <gtest/gtest.h>

#include "../ImageFixture.h"
#include "view/Scaler.h"

namespace quvel::view {
namespace {

using fixtures::Noise;

TEST(Scaler, AVisiblePartEqualsTheSameCropOfTheWholePicture) {
    const QImage source = Noise(97, 61, 1);
    struct Case {
        QSize scaled;
        QRect visible;
    };
    for (StretchMode mode : {StretchMode::Quality, StretchMode::Speed}) {
        // A part must equal the whole crop exactly, so no result may depend on where the part
        // starts.
        for (const Case& c : {Case{{40, 25}, {5, 3, 20, 15}},       // reduction
                              Case{{500, 300}, {123, 77, 64, 40}},  // enlargement
                              Case{{300, 20}, {280, 0, 20, 20}},    // mixed, at the edge
                              Case{{97, 61}, {10, 10, 30, 30}}}) {  // same size
            const QImage whole = ScalePart(source, c.scaled, QRect({0, 0}, c.scaled), mode);
            const QImage part = ScalePart(source, c.scaled, c.visible, mode);
            ASSERT_EQ(part.size(), c.visible.size());
            EXPECT_EQ(part, whole.copy(c.visible)) << c.scaled.width() << "x" << c.scaled.height();
        }
    }
}

TEST(Scaler, VectorAndPortableKernelsAgreeBitForBit) {
    // Odd widths leave a tail the vector loop does not cover; premultiplied pixels exercise the
    // cap of colour at alpha; the partial rectangles start the taps mid-picture.
    const QImage sources[] = {Noise(203, 67, 5), Noise(203, 67, 4, true)};
    struct Case {
        QSize scaled;
        QRect visible;
    };
    for (const QImage& source : sources) {
        for (const Case& c : {Case{{91, 30}, {0, 0, 91, 30}},         // reduction by 2.2
                              Case{{7, 3}, {0, 0, 7, 3}},             // many taps per pixel
                              Case{{2030, 670}, {777, 301, 97, 41}},  // enlargement, partial
                              Case{{150, 300}, {3, 5, 140, 290}},     // mixed
                              Case{{203, 67}, {0, 0, 203, 67}}}) {    // same size
            // The fast result is compared with ScalePartPortable's, in Quality mode only.
            const QImage fast = ScalePart(source, c.scaled, c.visible, StretchMode::Quality);
            const QImage portable =
                ScalePartPortable(source, c.scaled, c.visible, StretchMode::Quality);
            ASSERT_FALSE(fast.isNull());
            EXPECT_EQ(fast, portable) << c.scaled.width() << "x" << c.scaled.height();
        }
    }
}

TEST(Scaler, PremultipliedColourNeverExceedsItsAlpha) {
    const QImage source = Noise(64, 64, 6, true);
    for (const QSize& size : {QSize(13, 9), QSize(640, 640), QSize(30, 200)}) {
        const QImage out = ScalePart(source, size, QRect({0, 0}, size), StretchMode::Quality);
        for (int y = 0; y < out.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const int a = qAlpha(line[x]);
                ASSERT_TRUE(qRed(line[x]) <= a && qGreen(line[x]) <= a && qBlue(line[x]) <= a)
                    << x << "," << y;
            }
        }
    }
}

TEST(Scaler, AReusedBufferGivesTheSameResult) {
    const QImage first = Noise(120, 80, 7);
    const QImage second = Noise(120, 80, 8);
    for (StretchMode mode : {StretchMode::Quality, StretchMode::Speed}) {
        QImage buffer = ScalePart(first, {60, 40}, {0, 0, 60, 40}, mode);
        // Address of the buffer's pixels, to check that the reuse below writes into the same
        // memory.
        const uchar* pixels = buffer.constBits();
        const QImage fresh = ScalePart(second, {60, 40}, {0, 0, 60, 40}, mode);
        // The buffer is moved in, so it has no other owner and is written in place.
        const QImage reused = ScalePart(second, {60, 40}, {0, 0, 60, 40}, mode, std::move(buffer));
        EXPECT_EQ(reused, fresh);
        EXPECT_EQ(reused.constBits(), pixels);
        // A buffer someone else still holds is copied, never written behind their back.
        const QImage held = reused;
        // reused is passed by copy while held shares it, so ScalePart must work on its own copy;
        // again is first scaled, hence it differs from fresh.
        const QImage again = ScalePart(first, {60, 40}, {0, 0, 60, 40}, mode, reused);
        EXPECT_EQ(held, fresh);
        EXPECT_NE(again, fresh);
        // A buffer of another size is not used.
        EXPECT_EQ(ScalePart(second, {30, 20}, {0, 0, 30, 20}, mode, again).size(), QSize(30, 20));
    }
}

TEST(Scaler, SameSizeIsAnExactCopyInBothModes) {
    const QImage source = Noise(33, 17, 2);
    for (StretchMode mode : {StretchMode::Quality, StretchMode::Speed}) {
        EXPECT_EQ(ScalePart(source, source.size(), source.rect(), mode), source);
    }
}

TEST(Scaler, QualityReductionAveragesTheCoveredArea) {
    QImage source(4, 2, QImage::Format_RGB32);
    // Left half 0, right half 200: reducing to 2 x 1 averages each 2 x 2 block, to 1 x 1 all.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            source.setPixel(x, y, x < 2 ? qRgb(0, 0, 0) : qRgb(200, 100, 50));
    }
    source.setPixel(0, 0, qRgb(40, 40, 40));
    // Into 2 x 1 the left block averages (40 + 0 + 0 + 0) / 4 = 10. Into 1 x 1 red is (40 + 4 x
    // 200) / 8 = 105, green (40 + 4 x 100) / 8 = 55, blue (40 + 4 x 50) / 8 = 30.
    const QImage two = ScalePart(source, {2, 1}, {0, 0, 2, 1}, StretchMode::Quality);
    EXPECT_EQ(two.pixel(0, 0), qRgb(10, 10, 10));
    EXPECT_EQ(two.pixel(1, 0), qRgb(200, 100, 50));
    const QImage one = ScalePart(source, {1, 1}, {0, 0, 1, 1}, StretchMode::Quality);
    EXPECT_EQ(one.pixel(0, 0), qRgb(105, 55, 30));
    // Three columns into two: the middle one is split evenly.
    QImage three(3, 1, QImage::Format_RGB32);
    three.setPixel(0, 0, qRgb(0, 0, 0));
    three.setPixel(1, 0, qRgb(90, 90, 90));
    three.setPixel(2, 0, qRgb(180, 180, 180));
    // Each output column covers 1.5 source columns: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 + 180) /
    // 1.5 = 150.
    const QImage split = ScalePart(three, {2, 1}, {0, 0, 2, 1}, StretchMode::Quality);
    EXPECT_EQ(split.pixel(0, 0), qRgb(30, 30, 30));
    EXPECT_EQ(split.pixel(1, 0), qRgb(150, 150, 150));
}

TEST(Scaler, FlatAreasStayFlatAtAnyScale) {
    QImage source(37, 23, QImage::Format_ARGB32_Premultiplied);
    // Half-transparent and premultiplied, so a weighting or rounding slip would show as a changed
    // value.
    source.fill(qPremultiply(qRgba(200, 120, 40, 128)));
    for (const QSize& size : {QSize(5, 3), QSize(370, 230), QSize(36, 100), QSize(1, 1)}) {
        const QImage out = ScalePart(source, size, QRect({0, 0}, size), StretchMode::Quality);
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                ASSERT_EQ(out.pixel(x, y), source.pixel(0, 0)) << x << "," << y;
            }
        }
    }
}

TEST(Scaler, NearestPicksTheSourcePixelUnderEachCentre) {
    QImage source(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        source.setPixel(x, 0, qRgb(x * 10, 0, 0));
    // Doubling maps output x to source x / 2.
    const QImage up = ScalePart(source, {8, 1}, {0, 0, 8, 1}, StretchMode::Speed);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(qRed(up.pixel(x, 0)), (x / 2) * 10);
    // Halving takes the source pixel under each output centre, 1 and 3, giving 10 and 30.
    const QImage down = ScalePart(source, {2, 1}, {0, 0, 2, 1}, StretchMode::Speed);
    EXPECT_EQ(qRed(down.pixel(0, 0)), 10);
    EXPECT_EQ(qRed(down.pixel(1, 0)), 30);
}

TEST(Scaler, OutOfRangeAndEmptyRequestsGiveNothing) {
    const QImage source = Noise(10, 10, 3);
    EXPECT_TRUE(ScalePart(source, {0, 0}, {0, 0, 10, 10}, StretchMode::Quality).isNull());
    // The visible rectangle lies wholly outside the 20 x 20 scaled picture.
    EXPECT_TRUE(ScalePart(source, {20, 20}, {30, 30, 5, 5}, StretchMode::Quality).isNull());
    // A rectangle only partly outside is cut to the 5 x 5 that lies inside.
    EXPECT_EQ(ScalePart(source, {20, 20}, {15, 15, 10, 10}, StretchMode::Speed).size(),
              QSize(5, 5));
    // Indexed pictures are refused.
    EXPECT_TRUE(
        ScalePart(QImage(4, 4, QImage::Format_Indexed8), {2, 2}, {0, 0, 2, 2}, StretchMode::Speed)
            .isNull());
    // A picture 200000 times reduced still gives one averaged pixel without overflow.
    QImage tall(1, 200000, QImage::Format_RGB32);
    tall.fill(qRgb(255, 255, 255));
    EXPECT_EQ(ScalePart(tall, {1, 1}, {0, 0, 1, 1}, StretchMode::Quality).pixel(0, 0),
              qRgb(255, 255, 255));
}

}  // namespace
}  // namespace quvel::view
