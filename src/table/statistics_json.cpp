#include "table/statistics_json.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace chisq {

namespace {

using Json = nlohmann::ordered_json;

Json optionalNumber(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json testObject(const ChiSquareTest& test) {
    return Json{
        {"statistic", test.statistic}, {"df", test.df}, {"p_value", optionalNumber(test.pValue)}};
}

// Row by row into an array per row; an empty vector is a matrix of nulls.
Json matrix(const std::vector<double>& values, int32_t rows, int32_t cols) {
    Json result = Json::array();
    Json::array_t& resultRows = result.get_ref<Json::array_t&>();
    resultRows.reserve(size_t(rows));
    for (int32_t r = 0; r < rows; ++r) {
        Json::array_t row;
        row.reserve(size_t(cols));
        for (int32_t c = 0; c < cols; ++c) {
            row.emplace_back(values.empty() ? Json(nullptr) : Json(values[size_t(r) * cols + c]));
        }
        resultRows.emplace_back(std::move(row));
    }
    return result;
}

// nlohmann writes a double in a form that reads back exactly but is not always the shortest one
// (4.1752050594835004e+78 for 4.1752050594835e+78, 25000.0 for 25000), so its floating-point
// numbers go through std::to_chars; everything else is the library's own output.
void write(const Json& value, std::string& out) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        const char* separator = "";
        for (const auto& [key, item] : value.items()) {
            out += separator;
            out += Json(key).dump();
            out += ':';
            write(item, out);
            separator = ",";
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        const char* separator = "";
        for (const Json& item : value) {
            out += separator;
            write(item, out);
            separator = ",";
        }
        out += ']';
        break;
    }
    case Json::value_t::number_float: {
        char digits[32];
        const std::to_chars_result end =
            std::to_chars(std::begin(digits), std::end(digits), value.get<double>());
        out.append(digits, end.ptr);
        break;
    }
    default:
        out += value.dump();
    }
}

} // namespace

std::string statisticsJson(const IndependenceStatistics& s) {
    const Json document{
        {"columns", s.cols},
        {"rows", s.rows},
        {"total", s.total},
        {"pearson", testObject(s.pearson)},
        {"likelihood_ratio", testObject(s.likelihoodRatio)},
        {"yates", s.yates ? testObject(*s.yates) : Json(nullptr)},
        {"fisher_exact",
         s.fisherExactPValue ? Json{{"p_value", *s.fisherExactPValue}} : Json(nullptr)},
        {"cramers_v", optionalNumber(s.cramersV)},
        {"min_expected", s.minExpected},
        {"expected_below_5", s.expectedBelow5},
        {"expected", matrix(s.expected, s.rows, s.cols)},
        {"adjusted_residuals", matrix(s.adjustedResiduals, s.rows, s.cols)},
    };
    std::string out;
    // About 20 bytes a number in the two matrices.
    out.reserve(40 * s.expected.size() + 1024);
    write(document, out);
    return out;
}

} // namespace chisq
