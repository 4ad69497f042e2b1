/*
 * Sets the build's two path constants from macros defined at compile time.
 */
#include "support/build_paths.h"

namespace chisq::test {

const char* const chisqReportPath = CHISQ_REPORT_PATH;
const char* const examplesDir = CHISQ_EXAMPLES_DIR;

} // namespace chisq::test
