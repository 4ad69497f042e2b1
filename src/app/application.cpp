#include "app/application.h"

#include "app/font_faces.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <malloc.h>

namespace chisq {

namespace {

// Qt's PDF writer builds every page in buffers of a few hundred kilobytes and compresses it with
// fresh zlib state, all freed again when the page is done. With the C library's defaults each of
// those buffers is a new mapping, or memory handed back to the system and faulted in again, and
// that churn was a third of the time a large listing took to print. Freed memory is kept for the
// next page instead; only blocks of 32 MiB and more get mappings of their own. The peak is the
// same, since the pages follow one another.
void keepFreedMemoryForReuse() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

} // namespace

// Qt's lower case follows the Unicode tables alone, so the title is the same under every locale
// (the C library's towlower leaves accented capitals alone under the C locale).
std::u16string applicationTitle(std::u16string_view executablePath) {
    // The base name is the file name up to its first ".".
    const QString name =
        QFileInfo(QString::fromUtf16(executablePath.data(), qsizetype(executablePath.size())))
            .baseName();
    const qsizetype first =
        name.size() >= 2 && name[0].isHighSurrogate() && name[1].isLowSurrogate() ? 2 : 1;
    return (name.left(first) + name.mid(first).toLower()).toStdU16String();
}

QString applicationTitleText() {
    const QString path = QCoreApplication::applicationFilePath();
    return QString::fromStdU16String(applicationTitle(path.toStdU16String()));
}

void prepareApplication(QApplication& application) {
    keepFreedMemoryForReuse();
    // The title names the program to the desktop as the class of its windows (WM_CLASS under X).
    // It is not the display name, which Qt would append to every window's caption: the window is
    // "Form1" and each dialog has exactly the title its command gives it.
    QCoreApplication::setApplicationName(applicationTitleText());
    // Japanese whatever the user's locale: every text of the program's own is Japanese.
    auto* qtTexts = new QTranslator(&application);
    if (qtTexts->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtTexts);
    }
    registerFontSubstitutes();
}

} // namespace chisq
