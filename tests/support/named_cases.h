#pragma once

// Tables of test cases whose rows carry a `name`: the name labels the generated tests and stands
// for the row wherever GoogleTest prints a parameter.

#include <concepts>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace chisq::test {

template <class Case>
concept NamedCase = requires(const Case& c) {
    { c.name } -> std::convertible_to<std::string>;
};

struct CaseName {
    template <NamedCase Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

template <NamedCase Case> void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace chisq::test
