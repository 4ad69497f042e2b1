#pragma once

#include <QFont>
#include <QString>

namespace chisq {

// The faces the window names. They are Windows faces; registerFontSubstitutes() maps each to
// the metric-compatible IPA face so that texts measure and look as designed.
inline const QString minchoFace = QStringLiteral("ＭＳ 明朝");
inline const QString pGothicFace = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString gothicFace = QStringLiteral("ＭＳ ゴシック");

void registerFontSubstitutes();

// A face at a height in pixels (the character cell height, not a point size).
QFont fontOfPixelHeight(const QString& face, int pixels);

} // namespace chisq
