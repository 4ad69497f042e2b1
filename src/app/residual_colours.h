#pragma once

#include "stats/cell_tests.h"

#include <QColor>
#include <QString>

namespace chisq {

// The colours of the residual shading, the same in the grid and in the mosaic plot: blues above
// the expected count, reds below, a stronger shade beyond +-4, the base colour within +-2. Each
// keeps black text readable (a contrast of at least 4.5:1).
QColor residualColour(ResidualShade shade, const QColor& base);

// The range of adjusted residuals each colour stands for, as a legend says it: "4 以上" and so on.
QString residualShadeCaption(ResidualShade shade);

} // namespace chisq
