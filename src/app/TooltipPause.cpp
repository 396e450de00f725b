/*
 * Shows each application tooltip itself, so every tooltip hides after kHidePauseMs. eventFilter
 * takes QEvent::ToolTip events sent to widgets and asks TooltipText for the text. It hands that
 * text to show_, which is QToolTip::showText unless the caller supplied another function. Events
 * with no text go back to Qt untouched.
 */
#include "app/TooltipPause.h"

#include <QAction>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

#include "app/MainActions.h"

namespace quvel::app {

namespace {

void ShowWithQt(const QPoint& globalPos, const QString& text, QWidget* widget, int ms) {
    // An empty text means no tooltip at all, so any tooltip still showing is hidden instead of
    // being shown blank.
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(globalPos, text, widget, QRect(), ms);
    }
}

}  // namespace

TTooltipPause::TTooltipPause(QObject* parent, TShowText show) : QObject(parent) {
    SetShowText(std::move(show));
    QCoreApplication::instance()->installEventFilter(this);
}

TTooltipPause::~TTooltipPause() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void TTooltipPause::SetShowText(TShowText show) {
    // An empty function falls back to ShowWithQt, so show_ is never empty when eventFilter calls
    // it.
    show_ = show ? std::move(show) : TShowText(ShowWithQt);
}

std::optional<QString> TTooltipPause::TooltipText(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QToolButton*>(widget)) {
        // Qt would make a tooltip from the caption and its shortcut text; ours is the hint.
        if (const QAction* action = button->defaultAction()) {
            if (std::optional<QString> hint = TMainActions::Hint(action)) return hint;
        }
    }
    // Only a widget with a tooltip of its own yields text. Otherwise the result is nullopt.
    if (widget->toolTip().isEmpty()) return std::nullopt;
    return widget->toolTip();
}

bool TTooltipPause::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const std::optional<QString> text = TooltipText(widget);
    // Returning false lets Qt carry on with the event, so a parent widget's tooltip can show
    // instead.
    if (!text) return false;
    show_(static_cast<QHelpEvent*>(event)->globalPos(), *text, widget, kHidePauseMs);
    // Returning true keeps Qt from showing its own tooltip, which would use Qt's default hide
    // delay.
    return true;
}

}  // namespace quvel::app
