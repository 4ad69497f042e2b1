/*
 * Maps each of the window's Windows face names to an IPA face for font lookup, and builds a font
 * of a face sized in pixels.
 */
#include "app/font_faces.h"

#include <QFont>

namespace chisq {

void registerFontSubstitutes() {
    QFont::insertSubstitution(minchoFace, QStringLiteral("IPAMincho"));
    QFont::insertSubstitution(pGothicFace, QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(gothicFace, QStringLiteral("IPAGothic"));
}

QFont fontOfPixelHeight(const QString& face, int pixels) {
    QFont font(face);
    font.setPixelSize(pixels);
    return font;
}

} // namespace chisq
