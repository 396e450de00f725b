/*
 * Checks the two rules behind the full-screen menu dock: a hidden dock shows when the pointer is
 * in the top rows and within the screen's width, and a visible dock hides once the pointer goes
 * below its height.
 */
#include <gtest/gtest.h>

#include "view/FullScreenRules.h"

namespace quvel::view {
namespace {

TEST(FullScreenRules, DockFollowsThePointerAtTheTopEdge) {
    struct Case {
        bool visible;
        QPoint pointer;
        bool show, hide;
    };
    const int width = 1920, dock = 56;
    // Rows 0 to 3 and columns 0 to 1919 show a hidden dock; a 56-row dock stays at y 56 and hides
    // at 57.
    for (const Case& c : {Case{false, {100, 0}, true, false}, Case{false, {100, 3}, true, false},
                          Case{false, {100, 4}, false, false}, Case{false, {-1, 0}, false, false},
                          Case{false, {1920, 0}, false, false}, Case{false, {1919, 0}, true, false},
                          Case{true, {100, 56}, false, false}, Case{true, {100, 57}, false, true},
                          Case{true, {100, 0}, false, false}}) {
        EXPECT_EQ(ShouldShowMenuDock(c.visible, c.pointer, width), c.show)
            << c.pointer.x() << "," << c.pointer.y();
        EXPECT_EQ(ShouldHideMenuDock(c.visible, c.pointer, dock), c.hide)
            << c.pointer.x() << "," << c.pointer.y();
    }
}

}  // namespace
}  // namespace quvel::view
