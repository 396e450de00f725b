#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace quvel::app {

// Every tooltip of the application hides after the same pause. Qt has no global setting for
// it, so this filter on the application object shows each tooltip itself. A toolbar button of
// one of the window's actions shows that action's hint, and none when the action has no hint.
class TTooltipPause : public QObject {
    Q_OBJECT
public:
    static constexpr int kHidePauseMs = 6000;

    using TShowText =
        std::function<void(const QPoint& globalPos, const QString& text, QWidget* widget, int ms)>;

    // Installs itself on the application until destroyed. show defaults to QToolTip::showText;
    // an empty text hides the tooltip.
    explicit TTooltipPause(QObject* parent = nullptr, TShowText show = {});
    ~TTooltipPause() override;

    void SetShowText(TShowText show);

    // The text a tooltip over this widget shows (empty: none at all); nothing when the widget
    // has no tooltip of its own, so that its parents may have their say.
    static std::optional<QString> TooltipText(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TShowText show_;
};

}  // namespace quvel::app
