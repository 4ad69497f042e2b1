#include "app/application_start.h"

#include "app/font_faces.h"
#include "app/message_boxes.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace chisq {

void prepareApplication(QApplication& application) {
    QGuiApplication::setApplicationDisplayName(applicationTitleText());
    // Japanese whatever the user's locale: every text of the program's own is Japanese.
    auto* qtTexts = new QTranslator(&application);
    if (qtTexts->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTexts);
    }
    registerFontSubstitutes();
}

} // namespace chisq
