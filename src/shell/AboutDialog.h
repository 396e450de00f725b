#pragma once

#include <QDialog>

class QLabel;

namespace quvel::shell {

// The program's web site, shown and opened by the about box.
inline constexpr char kWebSiteUrl[] = "https://quvel-viza.example.org/";

// The about box: version, a link to the web site and a short notice.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    QLabel* lbVer = nullptr;
    QLabel* lbUrl = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quvel::shell
