/*
 * Installs Qt's own Japanese qtbase catalogue from Qt's translations folder, so Qt's standard
 * dialogs show Japanese captions.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quvel::app {

void InstallJapaneseTranslations(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        // A translator that failed to load is deleted at once rather than kept as a child of app.
        delete translator;
    }
}

}  // namespace quvel::app
