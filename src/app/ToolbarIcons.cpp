/*
 * Supplies toolbar icons by index: ToolbarIcon asks the desktop theme for a named icon and falls
 * back to a drawn one, whose engine paints a small vector picture for the same index. Index i
 * means the same picture in kThemeNames and in the cases of Draw, so a new icon needs an entry in
 * both, with kToolbarIconCount bounding them. Drawn icons use a 16 x 16 coordinate grid stretched
 * to the requested rectangle and switch to grey colours in disabled mode.
 */
#include "app/ToolbarIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>

namespace quvel::app {

namespace {

// Theme names in index order; entry i must match case i of DrawnIconEngine::Draw, with the last
// one, go-top, matching the pin drawn by the default case.
constexpr std::array<const char*, kToolbarIconCount> kThemeNames = {
    "go-previous",
    "go-next",
    "zoom-out",
    "zoom-in",
    "edit-delete",
    "document-open",
    "view-fullscreen",
    "zoom-fit-best",
    "zoom-original",
    "view-refresh",
    "preferences-desktop-wallpaper",
    "preferences-system",
    "system-run",
    "view-grid",
    "view-list-tree",
    "go-top",
};

// Draws one picture on a 16 x 16 grid, scaled to whatever size is asked for.
class DrawnIconEngine : public QIconEngine {
public:
    // The index is stored unchecked; any value that no case names falls through to the default
    // pin.
    explicit DrawnIconEngine(int index) : index_(index) {}
    // The index is the engine's only state, so a new engine built from it is a full copy.
    QIconEngine* clone() const override { return new DrawnIconEngine(index_); }
    // The transparent fill keeps every pixel the drawing leaves untouched see-through; the work is
    // done by paint over the whole pixmap.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // The save and restore keep the translate, scale, pen and brush from leaking into the caller's
    // painter. Each axis is scaled on its own: a 32 x 24 rectangle gives factors 2.0 and 1.5, so
    // the grid stretches to fill it. The on/off state is ignored.
    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->translate(rect.topLeft());
        p->scale(rect.width() / 16.0, rect.height() / 16.0);
        const QColor ink = mode == QIcon::Disabled ? QColor(150, 150, 150) : QColor(40, 60, 110);
        const QColor accent =
            mode == QIcon::Disabled ? QColor(190, 190, 190) : QColor(70, 140, 230);
        Draw(*p, ink, accent);
        p->restore();
    }

private:
    // The 1.4-unit pen is scaled with the grid, so lines thicken with larger icons; the brush
    // starts empty and only a case that sets it fills later shapes.
    void Draw(QPainter& p, const QColor& ink, const QColor& accent) const {
        QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A filled block arrow: the head runs from the base x to the tip at x 13 (right) or 3
        // (left), and the shaft spans y 6 to 10 out to the opposite side. It leaves the accent
        // brush set.
        const auto arrow = [&](bool right) {
            QPainterPath path;
            const qreal tip = right ? 13 : 3;
            const qreal base = right ? 7 : 9;
            path.moveTo(tip, 8);
            path.lineTo(base, 3);
            path.lineTo(base, 6);
            path.lineTo(right ? 3 : 13, 6);
            path.lineTo(right ? 3 : 13, 10);
            path.lineTo(base, 10);
            path.lineTo(base, 13);
            path.closeSubpath();
            p.setBrush(accent);
            p.drawPath(path);
        };
        // A magnifier whose circle spans 2 to 11 with a handle out to (14,14); the horizontal bar
        // alone reads as minus, and a positive sign adds the vertical bar for plus.
        const auto lens = [&](int sign) {
            p.drawEllipse(QRectF(2, 2, 9, 9));
            p.drawLine(QPointF(10, 10), QPointF(14, 14));
            p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
            if (sign > 0) p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
        };
        switch (index_) {
            case 0:
                arrow(false);
                break;
            case 1:
                arrow(true);
                break;
            case 2:
                lens(-1);
                break;
            case 3:
                lens(+1);
                break;
            case 4:  // waste bin
                p.drawRect(QRectF(4, 5, 8, 9));
                p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
                p.drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
                p.drawLine(QPointF(6.5, 7), QPointF(6.5, 12));
                p.drawLine(QPointF(9.5, 7), QPointF(9.5, 12));
                break;
            case 5: {  // open folder
                QPainterPath path;
                path.moveTo(1.5, 13.5);
                path.lineTo(1.5, 3.5);
                path.lineTo(6, 3.5);
                path.lineTo(7.5, 5);
                path.lineTo(13, 5);
                path.lineTo(13, 7);
                p.drawPath(path);
                QPainterPath front;
                front.moveTo(1.5, 13.5);
                front.lineTo(4, 7.5);
                front.lineTo(15, 7.5);
                front.lineTo(12.5, 13.5);
                front.closeSubpath();
                p.setBrush(accent);
                p.drawPath(front);
                break;
            }
            case 6:  // full screen: four corners
                // Each entry is a corner and the direction pointing into the icon; for (14, 2, -1,
                // 1) the strokes run from (14,2) to (10,2) and down to (14,6).
                for (const auto& [x, y, dx, dy] :
                     {std::array{2, 2, 1, 1}, std::array{14, 2, -1, 1}, std::array{2, 14, 1, -1},
                      std::array{14, 14, -1, -1}}) {
                    p.drawLine(QPointF(x, y), QPointF(x + 4 * dx, y));
                    p.drawLine(QPointF(x, y), QPointF(x, y + 4 * dy));
                }
                break;
            case 7:  // fit: a picture inside a frame with arrows
                p.drawRect(QRectF(1.5, 2.5, 13, 11));
                p.setBrush(accent);
                p.drawRect(QRectF(4.5, 5.5, 7, 5));
                break;
            case 8:  // actual size: "1:1"
                p.drawLine(QPointF(4, 4), QPointF(4, 12));
                p.drawLine(QPointF(12, 4), QPointF(12, 12));
                p.setBrush(ink);
                p.drawEllipse(QPointF(8, 6), 0.8, 0.8);
                p.drawEllipse(QPointF(8, 10), 0.8, 0.8);
                break;
            case 9: {  // refresh: circular arrow
                // Angles are in sixteenths of a degree: the arc starts at 30 degrees and spans
                // 280, leaving a 50-degree gap from 310 round to 30 degrees.
                p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 280 * 16);
                QPainterPath head;
                head.moveTo(13.5, 2);
                head.lineTo(13.5, 6.5);
                head.lineTo(9, 6.5);
                head.closeSubpath();
                p.setBrush(ink);
                p.drawPath(head);
                break;
            }
            case 10: {  // wallpaper: a monitor with a landscape
                p.drawRect(QRectF(1.5, 2.5, 13, 9));
                p.drawLine(QPointF(8, 11.5), QPointF(8, 14));
                p.drawLine(QPointF(5, 14), QPointF(11, 14));
                QPainterPath hill;
                hill.moveTo(2, 11);
                hill.lineTo(6, 6);
                hill.lineTo(9, 9);
                hill.lineTo(11, 7);
                hill.lineTo(14, 11);
                hill.closeSubpath();
                p.setBrush(accent);
                p.drawPath(hill);
                break;
            }
            case 11:  // options: a gear
                p.setBrush(accent);
                // Eight teeth, each a 2.4 x 3 bar from 7 to 4 units above the centre, rotated
                // about (8,8) in 45-degree steps; save and restore undo each translate and rotate
                // before the next tooth.
                for (int i = 0; i < 8; ++i) {
                    p.save();
                    p.translate(8, 8);
                    p.rotate(45 * i);
                    p.drawRect(QRectF(-1.2, -7, 2.4, 3));
                    p.restore();
                }
                p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
                // The hub is white in every mode, disabled included.
                p.setBrush(Qt::white);
                p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
                break;
            case 12:  // external program: a window with an outgoing arrow
                p.drawRect(QRectF(1.5, 4.5, 10, 10));
                p.drawLine(QPointF(7, 9), QPointF(14, 2));
                p.drawLine(QPointF(9.5, 2), QPointF(14, 2));
                p.drawLine(QPointF(14, 2), QPointF(14, 6.5));
                break;
            case 13:  // thumbnails: a grid
                p.setBrush(accent);
                for (int y = 0; y < 2; ++y) {
                    for (int x = 0; x < 2; ++x)
                        p.drawRect(QRectF(2 + 7 * x, 2 + 7 * y, 5, 5));
                }
                break;
            case 14:  // folder tree
                p.drawLine(QPointF(3, 2), QPointF(3, 13));
                p.drawLine(QPointF(3, 6), QPointF(7, 6));
                p.drawLine(QPointF(3, 12), QPointF(7, 12));
                p.setBrush(accent);
                p.drawRect(QRectF(7.5, 4, 6, 4));
                p.drawRect(QRectF(7.5, 10, 6, 4));
                break;
            // Covers index 15 and every index outside 0 to 15.
            default:  // stay on top: a pin
                p.setBrush(accent);
                p.drawRect(QRectF(5, 2, 6, 6));
                p.drawLine(QPointF(3, 8.5), QPointF(13, 8.5));
                p.drawLine(QPointF(8, 8.5), QPointF(8, 14.5));
                break;
        }
    }

    int index_;
};

}  // namespace

// No range check here: any int yields an icon, and an unknown index gets the pin.
QIcon DrawnToolbarIcon(int index) {
    return QIcon(new DrawnIconEngine(index));
}

// An index outside the table gives a null icon; otherwise the theme's icon is used when it has
// that name, and the drawn one when it does not.
QIcon ToolbarIcon(int index) {
    if (index < 0 || index >= kToolbarIconCount) return {};
    return QIcon::fromTheme(QString::fromLatin1(kThemeNames[static_cast<std::size_t>(index)]),
                            DrawnToolbarIcon(index));
}

}  // namespace quvel::app
