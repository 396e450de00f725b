/*
 * Builds the about box with fixed pixel geometry and makes its address label work as a link. The
 * constructor places each child by hand in a fixed-size dialog and installs the dialog as the
 * event filter of the address label. The filter underlines the label while the pointer is over it
 * and opens the address when a mouse button is released on it.
 */
#include "shell/AboutDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace quvel::shell {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Quvel について"));
    setFixedSize(266, 183);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setGeometry(8, 8, 249, 137);

    auto* icon = new QLabel(panel);
    icon->setGeometry(16, 19, 32, 32);
    // When the application has no window icon, a standard style icon is used, so the icon label is
    // not left blank.
    const QIcon appIcon = QApplication::windowIcon().isNull()
                              ? style()->standardIcon(QStyle::SP_DesktopIcon)
                              : QApplication::windowIcon();
    icon->setPixmap(appIcon.pixmap(32, 32));

    lbVer = new QLabel(QStringLiteral("Quvel Viza ver.1.00"), panel);
    QFont versionFont = lbVer->font();
    versionFont.setPixelSize(19);
    lbVer->setFont(versionFont);
    lbVer->move(72, 22);
    // Called after the font change, so the label's size fits the larger text.
    lbVer->adjustSize();

    lbUrl = new QLabel(QString::fromLatin1(kWebSiteUrl), panel);
    lbUrl->setObjectName(QStringLiteral("lbUrl"));
    lbUrl->setStyleSheet(QStringLiteral("color: blue"));
    lbUrl->setCursor(Qt::PointingHandCursor);
    lbUrl->move(44, 64);
    lbUrl->adjustSize();
    lbUrl->installEventFilter(this);

    auto* notice = new QLabel(
        QStringLiteral("このソフトウェアはフリーソフトウェアです。無保証でご利用ください。"),
        panel);
    notice->setGeometry(35, 91, 193, 38);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignRight | Qt::AlignTop);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(184, 152, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbUrl) {
        const auto underline = [this](bool on) {
            QFont f = lbUrl->font();
            f.setUnderline(on);
            lbUrl->setFont(f);
        };
        switch (event->type()) {
            case QEvent::Enter:
                underline(true);
                break;
            case QEvent::Leave:
                underline(false);
                break;
            case QEvent::MouseButtonRelease:
                // The label's text is the address, so what is shown is what opens. Returning true
                // keeps the release from reaching the label.
                QDesktopServices::openUrl(QUrl(lbUrl->text()));
                return true;
            default:
                break;
        }
    }
    // Enter and Leave also reach the base filter once the underline has changed.
    return QDialog::eventFilter(watched, event);
}

}  // namespace quvel::shell
