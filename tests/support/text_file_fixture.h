#pragma once

#include "support/scratch_files.h"
#include "textio/code_page.h"
#include "textio/io_errors.h"
#include "textio/text_file.h"

#include <gtest/gtest.h>
#include <string>

namespace chisq::test {

// A scratch folder, the two code pages the tests name, and a clean failure code around each test.
class TextFileTest : public testing::Test {
  protected:
    void SetUp() override { clearFailure(); }
    void TearDown() override { clearFailure(); }

    // The pending failure code, cleared.
    static int32_t takeFailure() {
        const int32_t code = pendingFailure();
        clearFailure();
        return code;
    }

    std::u16string name(const std::string& file) const { return u16path(dir / file); }
    std::string bytesOf(const std::string& file) const { return readBytes(dir / file); }
    void put(const std::string& file, const std::string& bytes) const {
        writeBytes(dir / file, bytes);
    }

    ScratchDir dir;
    CodePage cp932{"CP932"};
    CodePage utf8{"UTF-8"};
};

} // namespace chisq::test
