// The real window driven with synthetic mouse, wheel and key input.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QSlider>
#include <QStringEncoder>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <set>

#include "../ImageFixture.h"
#include "../IniFixture.h"
#include "app/MainWindow.h"
#include "app/ViewWidget.h"
#include "imaging/ImageManager.h"
#include "settings/IniFile.h"

namespace quvel::app {
namespace {

// Each test gets its own home and its own picture folder holding three identical 300x200 dark cyan
// BMPs. Because the pictures are identical, moving between them shows only in the manager's file
// name.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUVEL_HOME", home_.path().toLocal8Bit());
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) {
            ASSERT_TRUE(fixtures::Solid(300, 200, Qt::darkCyan)
                            .save(pics_.filePath(QString::fromLatin1(name))));
        }
    }
    void TearDown() override { qunsetenv("QUVEL_HOME"); }
    // Writes Quvel.ini into the home; it must come before the window is constructed.
    void WriteSettings(const QString& text) {
        fixtures::WriteUtf16Ini(home_.filePath(u"Quvel.ini"_qs), text);
    }
    // A shown window on the first picture; mouse bindings as given, everything else empty.
    std::unique_ptr<TfrmMain> Open(const QString& mouseBindings, const QString& extra = {}) {
        // The first of duplicate keys counts: the test's bindings come before the clearing.
        WriteSettings(u"[MouseSettings]\r\n"_qs + mouseBindings +
                      u"NextImage=\r\nPrevImage=\r\nDelete=\r\nFullScreen=\r\n"
                      "[Option]\r\nConfirmDelete=0\r\n"_qs +
                      extra);
        // The folder is given as the argument, and the tests expect the first picture shown to be
        // a.bmp.
        auto w = std::make_unique<TfrmMain>(exe_, QStringList{exe_, pics_.path()});
        // A fixed 700x500 size gives every test the same view geometry.
        w->resize(700, 500);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The picture may not be ready when show returns. This waits up to 5 s for either a still
        // bitmap or a running animation.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !w->SourceBitmap().isNull() || w->HasAnimation(); }, 5000));
        // The view needs the focus, since the wheel test shows that input bindings are ignored
        // while another widget has it.
        w->View()->setFocus();
        return w;
    }
    static QPoint Centre(const TfrmMain& w) { return w.View()->rect().center(); }
    // What the system sends for a double click: press, release, double-click press, release.
    static void DoubleClick(QWidget* w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint p) {
        QTest::mousePress(w, b, m, p);
        QTest::mouseRelease(w, b, m, p);
        QTest::mouseDClick(w, b, m, p);
        QTest::mouseRelease(w, b, m, p);
    }
    // Lets the double-click wait of a single press run out.
    static void PassTheWait() {
        // Waiting the platform's double-click interval lets a pending single press resolve, either
        // as a click or as the start of a drag.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }

    QTemporaryDir home_;
    QTemporaryDir pics_;
    const QString exe_ = u"/opt/quvel/bin/quvel"_qs;
};

TEST_F(WindowInputTest, RightDoubleClickRunsItsOwnBindingNotTheClick) {
    // ZoomIn is bound to a right double click and ZoomOut to a right click. A double click must
    // give +10 once; it must not also run the single-click binding.
    auto w = Open(u"ZoomIn=右ダブルクリック\r\nZoomOut=右クリック\r\n"_qs);
    const int before = w->ZoomPercent();
    DoubleClick(w->View(), Qt::RightButton, Qt::NoModifier, Centre(*w));
    PassTheWait();
    EXPECT_EQ(w->ZoomPercent(), before + 10);

    DoubleClick(w->View(), Qt::RightButton, Qt::ControlModifier, Centre(*w));
    PassTheWait();
    EXPECT_EQ(w->ZoomPercent(), before + 10) << "Ctrl held: the set is not exactly right + double";

    // A plain right click runs ZoomOut: before + 10 - 10 = before, so each step is 10 percent.
    QTest::mouseClick(w->View(), Qt::RightButton, Qt::NoModifier, Centre(*w));
    PassTheWait();
    EXPECT_EQ(w->ZoomPercent(), before);
}

TEST_F(WindowInputTest, LeftDoubleClickRunsTheLeftClickTwice) {
    // With only the left click bound, the double-click press counts as a second click, giving two
    // ZoomIn steps: before + 20.
    auto w = Open(u"ZoomIn=左クリック\r\n"_qs);
    const int before = w->ZoomPercent();
    DoubleClick(w->View(), Qt::LeftButton, Qt::NoModifier, Centre(*w));
    PassTheWait();
    EXPECT_EQ(w->ZoomPercent(), before + 20);
}

TEST_F(WindowInputTest, ADisabledFirstMatchRunsNothing) {
    // Execute comes before ZoomIn in the search and has no operation yet: disabled.
    auto w = Open(u"Execute=右クリック\r\nZoomIn=右クリック\r\n"_qs);
    // The click matches Execute first, which does nothing. ZoomIn, found later in the search, is
    // never tried, so the zoom stays the same.
    const int before = w->ZoomPercent();
    QTest::mouseClick(w->View(), Qt::RightButton, Qt::NoModifier, Centre(*w));
    PassTheWait();
    EXPECT_EQ(w->ZoomPercent(), before);
}

TEST_F(WindowInputTest, WheelWorksOnlyWhileTheViewHasTheFocus) {
    auto w = Open(u"NextImage=ホイール↓\r\n"_qs);
    // One notch down, an angle delta of -120, sent straight to the view whatever has the focus.
    auto wheel = [&] {
        QWheelEvent e(QPointF(Centre(*w)), QPointF(w->View()->mapToGlobal(Centre(*w))), {},
                      {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w->View(), &e);
    };
    // With the position bar focused, the wheel must be ignored and the picture stays a.bmp.
    w->PositionBar()->setFocus();
    wheel();
    EXPECT_EQ(w->Manager().FileName(), u"a.bmp"_qs);
    // Moving the mouse over the view is expected to give it the focus within 2 s, after which the
    // wheel steps to b.bmp.
    QTest::mouseMove(w->View(), Centre(*w) + QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->View()->hasFocus(); }, 2000));
    wheel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Manager().FileName() == u"b.bmp"_qs; }, 5000));
}

TEST_F(WindowInputTest, ArrowKeysRunTheirBindingsWhenTheViewHasTheFocus) {
    // No mouse bindings are written, yet Down still goes to the next picture through the key
    // bindings that apply when Quvel.ini sets none.
    auto w = Open({});
    QTest::keyClick(w->View(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Manager().FileName() == u"b.bmp"_qs; }, 5000));
    // With the position bar focused, Down moves the bar instead.
    w->PositionBar()->setFocus();
    QTest::keyClick(w->PositionBar(), Qt::Key_Up);
    QTest::qWait(50);
    // The check rules out only a step back to a.bmp: the key went to the bar, not to the view's
    // binding.
    EXPECT_NE(w->Manager().FileName(), u"a.bmp"_qs);
}

TEST_F(WindowInputTest, DragPansAZoomedPictureWithinItsEdges) {
    auto w = Open({}, u"ShrinkMode=3\r\n"_qs);
    // Twenty zoom steps make the picture wider than the view, so there is room to pan.
    for (int i = 0; i < 20; ++i)
        w->RunCommand(input::TCommand::ZoomIn);
    ASSERT_GT(w->ScaledSize().width(), w->ViewRect().Width);
    const QPoint start = Centre(*w);
    QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, start);
    PassTheWait();
    QTest::mouseMove(w->View(), start - QPoint(30, 20));
    QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, start - QPoint(30, 20));
    // Dragging 30 left and 20 up scrolls by (30, 20); the scroll position moves opposite to the
    // mouse.
    EXPECT_EQ(w->ScrollPos(), QPoint(30, 20));
    // A step past the left edge is dropped whole.
    QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, start);
    PassTheWait();
    // Dragging 100 right would need scroll x 30 - 100 = -70, past the left edge. The whole step is
    // dropped, y as well, so the position stays (30, 20) rather than being clamped to x 0.
    QTest::mouseMove(w->View(), start + QPoint(100, 0));
    QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 0));
    EXPECT_EQ(w->ScrollPos(), QPoint(30, 20));
}

TEST_F(WindowInputTest, TwoStagesEndWithTheStoredValueTwo) {
    auto w = Open({}, u"ShrinkMode=7\r\n"_qs);
    // A ShrinkMode of 7 in the file is read back as 2 in the loaded settings.
    EXPECT_EQ(w->Settings().ShrinkMode, 2);
}

TEST_F(WindowInputTest, FailedPictureShowsTheLoadingNoticeInTheComplementColour) {
    // The file name starts with 0 so that it comes before the BMPs, and it holds plain text, so it
    // cannot be decoded as a picture.
    QFile bad(pics_.filePath(u"0bad.jpg"_qs));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a jpeg at all");
    bad.close();
    // 16711680 is 0xFF0000, yet the pixel checked below is (0, 0, 255). The stored colour
    // therefore keeps red in the low byte and blue in the high one.
    WriteSettings(u"[Option]\r\nBackColor=16711680\r\n"_qs);  // pure blue
    TfrmMain w(exe_, {exe_, pics_.filePath(u"0bad.jpg"_qs)});
    w.resize(700, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The title settling to the program's bare title is taken as the sign that the failed load has
    // been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowTitle() == u"Quvel Viza"_qs; }, 5000));
    QTest::qWait(100);
    const QImage shot = w.View()->grab().toImage();
    // Yellow text on blue, ending 10 pixels left of the right edge, 25 above the bottom.
    int yellow = 0;
    // Scans a 190 by 20 box: x from Right - 200 to Right - 10, y from Bottom - 25 to Bottom - 5.
    // More than 20 pixels with red and green above 200 and blue below 60 count as the yellow
    // notice.
    for (int y = w.ViewRect().Bottom - 25; y < w.ViewRect().Bottom - 5; ++y) {
        for (int x = w.ViewRect().Right - 200; x < w.ViewRect().Right - 10; ++x) {
            const QColor c = shot.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 60;
        }
    }
    EXPECT_GT(yellow, 20);
    // A point at x 20, 60 pixels above the bottom lies outside the notice and must still be
    // exactly the background blue.
    EXPECT_EQ(shot.pixelColor(20, w.ViewRect().Bottom - 60), QColor(0, 0, 255));
}

TEST_F(WindowInputTest, PositionBarShowsItsPositionWhenTheKeyIsReleased) {
    auto w = Open({});
    // Three pictures give positions 0 to 2.
    EXPECT_EQ(w->PositionBar()->maximum(), 2);
    w->PositionBar()->setFocus();
    // End is pressed but not released; the picture must not change yet.
    QTest::keyPress(w->PositionBar(), Qt::Key_End);
    QTest::qWait(50);
    EXPECT_EQ(w->Manager().FileName(), u"a.bmp"_qs) << "moved before the key was released";
    QTest::keyRelease(w->PositionBar(), Qt::Key_End);
    // Only after the release does the manager reach c.bmp, with the bar's value at 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Manager().FileName() == u"c.bmp"_qs; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->PositionBar()->value() == 2; }, 5000));
}

TEST_F(WindowInputTest, AnimatedGifPlaysAndStopsWhenAStillPictureComes) {
    // QUVEL_TEST_DATA names the test data folder. The copy's name starts with 0, so it comes
    // before a.bmp.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUVEL_TEST_DATA "/gif/animation.gif"),
                            pics_.filePath(u"0anim.gif"_qs)));
    auto w = Open({});  // the folder's first entry is now the animation
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->HasAnimation(); }, 5000));
    // While an animation plays, the still bitmap stays empty and the player holds the current
    // frame.
    EXPECT_TRUE(w->SourceBitmap().isNull());
    EXPECT_FALSE(w->Player().Image().isNull());
    std::set<int> frames;
    // Records the frame index on each poll until two different frames have been seen, within 3 s.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            frames.insert(w->Player().FrameIndex());
            return frames.size() >= 2;
        },
        3000))
        << "the animation did not advance";
    // The next picture is a still BMP. The animation must end, and the player must be cleared and
    // stopped.
    w->RunCommand(input::TCommand::NextImage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->SourceBitmap().isNull(); }, 5000));
    EXPECT_FALSE(w->HasAnimation());
    EXPECT_TRUE(w->Player().Image().isNull());
    EXPECT_FALSE(w->Player().Running());
}

TEST_F(WindowInputTest, FullScreenHidesTheDockAndLeavingRestoresThePlacement) {
    auto w = Open({}, u"NoCursorInFullScreen=1\r\n"_qs);
    // Sets a known placement and lets it settle before reading it, so the restored geometry can be
    // compared exactly.
    w->setGeometry(100, 100, 700, 500);
    QTest::qWait(50);
    const QRect before = w->geometry();
    ASSERT_TRUE(w->RunCommand(input::TCommand::FullScreen));
    EXPECT_TRUE(w->IsFullScreen());
    EXPECT_FALSE(w->Dock()->isVisible());
    EXPECT_EQ(w->ViewRect().Top, 0);
    // NoCursorInFullScreen=1 blanks the view's cursor in full screen; leaving full screen brings
    // back the arrow.
    EXPECT_EQ(w->View()->cursor().shape(), Qt::BlankCursor);
    ASSERT_TRUE(w->RunCommand(input::TCommand::FullScreen));
    EXPECT_FALSE(w->IsFullScreen());
    EXPECT_TRUE(w->Dock()->isVisible());
    // Restoring the placement may finish after the command returns, so this waits up to 2 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->geometry() == before; }, 2000))
        << w->geometry().x() << "," << w->geometry().y() << " " << w->geometry().width() << "x"
        << w->geometry().height();
    EXPECT_EQ(w->View()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(WindowInputTest, FullScreenFromMaximizedComesBackMaximizedAndKeepsTheOffset) {
    auto w = Open({}, u"ShrinkMode=3\r\n"_qs);
    w->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }, 2000));
    // Forty zoom steps make the picture larger than even the maximized view, so it can be panned.
    for (int i = 0; i < 40; ++i)
        w->RunCommand(input::TCommand::ZoomIn);
    const QPoint start = Centre(*w);
    QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, start);
    PassTheWait();
    QTest::mouseMove(w->View(), start - QPoint(40, 30));
    QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, start - QPoint(40, 30));
    ASSERT_EQ(w->ScrollPos(), QPoint(40, 30));

    ASSERT_TRUE(w->RunCommand(input::TCommand::FullScreen));
    // Entering full screen resets the scroll to (0, 0). The drag that follows sets (7, 5), and
    // leaving full screen keeps (7, 5) rather than returning to (40, 30).
    EXPECT_EQ(w->ScrollPos(), QPoint(0, 0));
    QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, start);
    PassTheWait();
    QTest::mouseMove(w->View(), start - QPoint(7, 5));
    QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, start - QPoint(7, 5));
    ASSERT_EQ(w->ScrollPos(), QPoint(7, 5))
        << w->ViewRect().Width << "x" << w->ViewRect().Height << " scaled "
        << w->ScaledSize().width() << "x" << w->ScaledSize().height();
    ASSERT_TRUE(w->RunCommand(input::TCommand::FullScreen));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }, 2000));
    EXPECT_EQ(w->ScrollPos(), QPoint(7, 5));
}

TEST_F(WindowInputTest, DockAppearsAtTheTopEdgeInFullScreenOnly) {
    auto w = Open({});
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // In a normal window the dock is shown all along; the cursor at the view's top row changes
    // nothing.
    QCursor::setPos(w->View()->mapToGlobal(QPoint(100, 0)));
    QTest::qWait(700);
    EXPECT_TRUE(w->Dock()->isVisible());  // normal window: the dock just stays
    ASSERT_TRUE(w->RunCommand(input::TCommand::FullScreen));
    ASSERT_FALSE(w->Dock()->isVisible());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // The view's top is read while the dock is hidden. Finding it unchanged once the dock appears
    // shows the dock covers the picture instead of pushing it down.
    const int viewTop = w->ViewRect().Top;
    QCursor::setPos(w->View()->mapToGlobal(QPoint(100, 3)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Dock()->isVisible(); }, 1500));
    EXPECT_EQ(w->ViewRect().Top, viewTop) << "the picture moved under the dock";
    // A y equal to the dock's height still counts as its last row, so the dock stays. One pixel
    // lower, it must hide within 1.5 s.
    QCursor::setPos(w->View()->mapToGlobal(QPoint(100, w->Dock()->height())));
    QTest::qWait(700);
    EXPECT_TRUE(w->Dock()->isVisible()) << "its last row keeps the dock";
    QCursor::setPos(w->View()->mapToGlobal(QPoint(100, w->Dock()->height() + 1)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->Dock()->isVisible(); }, 1500));
}

TEST_F(WindowInputTest, DockStaysHiddenWhileAPictureIsDragged) {
    auto w = Open({});
    ASSERT_TRUE(w->RunCommand(input::TCommand::FullScreen));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    const QPoint start = Centre(*w);
    QTest::mousePress(w->View(), Qt::LeftButton, Qt::NoModifier, start);
    PassTheWait();  // the drag has started
    // With the button still held, bringing the cursor to the top edge must not show the dock.
    QCursor::setPos(w->View()->mapToGlobal(QPoint(100, 0)));
    QTest::qWait(700);
    EXPECT_FALSE(w->Dock()->isVisible());
    QTest::mouseRelease(w->View(), Qt::LeftButton, Qt::NoModifier, start);
    // Once the button is released, the cursor is still at the top, so the dock appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Dock()->isVisible(); }, 1500));
}

}  // namespace
}  // namespace quvel::app
