#pragma once

// Files in a scratch folder named the way the window's dialogs take them.

#include "support/scratch_files.h"

#include <QString>

namespace chisq::test {

// The path of the file `name` in dir.
inline QString pathIn(const ScratchDir& dir, const char* name) {
    return QString::fromStdString((dir / name).string());
}

} // namespace chisq::test
