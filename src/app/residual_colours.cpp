/*
 * Maps each residual shade to a fixed colour, which ignores base, and to the legend's caption for
 * its range.
 */
#include "app/residual_colours.h"

namespace chisq {
QColor residualColour(ResidualShade shade, const QColor& base) {
    switch (shade) {
    case ResidualShade::StronglyAbove:
        return QColor(0x4f, 0x9b, 0xd9);
    case ResidualShade::Above:
        return QColor(0xc6, 0xdf, 0xf5);
    case ResidualShade::Below:
        return QColor(0xfa, 0xcd, 0xc4);
    case ResidualShade::StronglyBelow:
        return QColor(0xe8, 0x6f, 0x5c);
    // None, and any value outside the listed cases, falls through to the base colour, so unshaded
    // cells look as the widget paints them.
    case ResidualShade::None:
        break;
    }
    return base;
}

QString residualShadeCaption(ResidualShade shade) {
    switch (shade) {
    case ResidualShade::StronglyAbove:
        return QStringLiteral("4 以上");
    case ResidualShade::Above:
        return QStringLiteral("2～4");
    case ResidualShade::Below:
        return QStringLiteral("−4～−2");
    case ResidualShade::StronglyBelow:
        return QStringLiteral("−4 以下");
    // Falls through to the caption of the unshaded band, as residualColour falls through to base.
    case ResidualShade::None:
        break;
    }
    return QStringLiteral("±2 未満");
}

} // namespace chisq
