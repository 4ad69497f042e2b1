#pragma once

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace chisq::test {

// Names a case of a table-driven test after its description, in the letters GoogleTest allows.
template <typename Case> std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) {
            ch = '_';
        }
    }
    return name;
}

} // namespace chisq::test
