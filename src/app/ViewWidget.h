#pragma once

#include <QWidget>

namespace quvel::app {

class TfrmMain;

// The window's client area: paints what the window says and hands it the mouse.
class TViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit TViewWidget(TfrmMain& owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TfrmMain& owner_;
};

}  // namespace quvel::app
