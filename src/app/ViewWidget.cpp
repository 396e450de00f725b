/*
 * Forwards the client-area widget's events to the owning TfrmMain: paint, resize, mouse, wheel and
 * keyboard context-menu events. Each Qt event becomes one call of the window's handler. The widget
 * keeps no state except a reference to its owner, which is also its Qt parent.
 */
#include "app/ViewWidget.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "app/MainWindow.h"

namespace quvel::app {

namespace {
input::MousePress PressOf(const QMouseEvent& e, bool doubleClick) {
    return {e.button(), e.buttons(), e.modifiers(), doubleClick};
}
}  // namespace

TViewWidget::TViewWidget(TfrmMain& owner) : QWidget(&owner), owner_(owner) {
    setObjectName(QStringLiteral("View"));
    setFocusPolicy(Qt::StrongFocus);
    // With mouse tracking on, mouseMoveEvent also arrives while no button is held, so
    // FormMouseMove sees plain hovering too.
    setMouseTracking(true);
    // This attribute tells Qt the widget paints every pixel itself, so no background is cleared
    // first and FormPaint must cover the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    owner_.FormPaint(painter);
}

void TViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    owner_.FormResize();
}

void TViewWidget::mousePressEvent(QMouseEvent* event) {
    owner_.FormMouseDown(PressOf(*event, false), event->position().toPoint());
}

void TViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a press first and then this event for the same click, so the owner gets a second
    // press with doubleClick set to true.
    owner_.FormMouseDown(PressOf(*event, true), event->position().toPoint());
}

void TViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    owner_.FormMouseUp(event->button(), event->position().toPoint());
}

void TViewWidget::mouseMoveEvent(QMouseEvent* event) {
    owner_.FormMouseMove(event->position().toPoint(), event->buttons());
}

void TViewWidget::wheelEvent(QWheelEvent* event) {
    owner_.FormMouseWheel(event->angleDelta());
    // Accepted so the wheel event does not travel on to the parent widgets.
    event->accept();
}

void TViewWidget::contextMenuEvent(QContextMenuEvent* event) {
    // Only the keyboard's menu key or Shift+F10: the right button has its own bindings.
    if (event->reason() == QContextMenuEvent::Keyboard) owner_.ShowBarsPopup(event->globalPos());
}

}  // namespace quvel::app
