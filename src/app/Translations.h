#pragma once

class QCoreApplication;

namespace quvel::app {

// Loads the Japanese captions of Qt's standard dialogs when the translations are installed.
void InstallJapaneseTranslations(QCoreApplication& app);

}  // namespace quvel::app
