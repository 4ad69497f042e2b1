#include "textio/shortest_number.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace chisq {
namespace {

std::string expectedText(double value) {
    std::array<char, 64> text{};
    return std::string(text.data(),
                       std::to_chars(text.data(), text.data() + text.size(), value).ptr);
}

// The text, checking on the way that nothing is written past the room the header promises.
std::string shortestText(double value) {
    constexpr char untouched = '\x7f';
    std::array<char, shortestNumberRoom + 16> buffer;
    buffer.fill(untouched);
    char* end = shortestNumber(buffer.data(), value);
    for (size_t i = shortestNumberRoom; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], untouched) << "written past the room at " << i;
    }
    return std::string(buffer.data(), end);
}

void expectAsStandard(double value) {
    const std::string expected = expectedText(value);
    ASSERT_EQ(shortestText(value), expected) << std::hexfloat << value;
}

TEST(ShortestNumber, WritesWhatToCharsWrites) {
    const double cases[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.1,
        0.3,
        254.6129829304871,
        -10.326710028898935,
        100.0,
        123456.0,
        1e15,
        1e16,
        1e21,
        1e22,
        1e23,
        // 2^53 and its neighbours: from here on an integer's shortest digits are not its value.
        9007199254740991.0,
        9007199254740992.0,
        9007199254740994.0,
        123456789012345680.0,
        1234567890123456.8,
        // Where the fixed form gives way to the scientific one.
        0.001,
        0.0001,
        0.00001,
        0.000123,
        0.0001234,
        1.5e-5,
        1e-7,
        12345e-9,
        5e-324,
        -5e-324,
        2.2250738585072014e-308,
        2.225073858507201e-308,
        1e-300,
        1e100,
        1.7976931348623157e308,
        -1.7976931348623157e308,
    };
    for (double value : cases) {
        expectAsStandard(value);
    }
}

TEST(ShortestNumber, EveryDigitCountAtEveryExponent) {
    // 1 to 17 digits from 10^-325 to 10^309, and the doubles on either side of each.
    for (int exponent = -325; exponent <= 309; ++exponent) {
        uint64_t digits = 0;
        for (int count = 1; count <= 17; ++count) {
            digits = digits * 10 + uint64_t(count % 9 + 1);
            const double value = double(digits) * std::pow(10.0, exponent - count + 1);
            if (!std::isfinite(value)) {
                continue;
            }
            expectAsStandard(value);
            expectAsStandard(-std::nextafter(value, 0.0));
            expectAsStandard(std::nextafter(value, std::numeric_limits<double>::infinity()));
        }
    }
}

TEST(ShortestNumber, RandomDoubles) {
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 500000; ++i) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value)) {
            expectAsStandard(value);
        }
        // Values in the range of counts and statistics: small magnitudes of many digits.
        expectAsStandard(double(bits >> 11) * std::ldexp(1.0, int(bits % 80) - 100));
        // Integers of every size.
        expectAsStandard(double(bits >> (bits % 64)));
    }
}

} // namespace
} // namespace chisq
