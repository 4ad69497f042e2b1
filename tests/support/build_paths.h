#pragma once

// Where this build put what the tests run or read. Only build_paths.cpp is compiled with these
// paths, so that the test files themselves compile alike in every clone and a compiler cache
// reuses them from one clone to the next.

namespace chisq::test {

// The batch command chisq-report of this build.
extern const char* const chisqReportPath;
// The folder of example tables that the package ships.
extern const char* const examplesDir;

} // namespace chisq::test
