#pragma once

// Tables of test cases whose rows carry a `name`: the name labels the generated tests and stands
// for the row wherever GoogleTest prints a parameter.

#include <cctype>
#include <concepts>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace chisq::test {

template <class Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<std::string>;
};

// Names a generated test after its case, in the letters GoogleTest allows: any other character
// becomes '_', so that a case may be described in words.
struct CaseName {
    template <NamedCase Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    }
};

template <NamedCase Case> void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace chisq::test
