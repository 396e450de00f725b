/*
 * Renders every toolbar picture at 16x16, both the themed ToolbarIcon and the DrawnToolbarIcon
 * fallback. Each must have more than 10 pixels with alpha above 128, and no two drawn pictures may
 * be equal. An index equal to kToolbarIconCount must give a null icon.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "app/ToolbarIcons.h"

namespace quvel::app {
namespace {

// Every picture has ink at toolbar size, themed or drawn, and the pictures differ.
TEST(ToolbarIcons, NoPictureIsBlankAndNoTwoAreAlike) {
    std::vector<QImage> drawn;
    for (int i = 0; i < kToolbarIconCount; ++i) {
        for (const QIcon& icon : {ToolbarIcon(i), DrawnToolbarIcon(i)}) {
            // Converting to ARGB32 gives qAlpha a real alpha channel, whatever format the pixmap
            // came in.
            const QImage image =
                icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    inked += qAlpha(image.pixel(x, y)) > 128;
            }
            EXPECT_GT(inked, 10) << "picture " << i;
        }
        drawn.push_back(DrawnToolbarIcon(i).pixmap(16, 16).toImage());
        // Each new drawn image is compared with every earlier one, so n pictures make n(n-1)/2
        // comparisons.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(drawn[j], drawn[i]) << j << " and " << i;
    }
    EXPECT_TRUE(ToolbarIcon(kToolbarIconCount).isNull());
}

}  // namespace
}  // namespace quvel::app
