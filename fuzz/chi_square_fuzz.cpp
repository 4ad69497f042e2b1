// The report of arbitrary small tables of arbitrary counts: it faults exactly when a total is
// zero, with EInvalidOp for 0/0 and EZeroDivide for another value over zero, at the first cell
// whose expected frequency divides by zero; otherwise it completes.

#include "files/report.h"
#include "fuzz_count_table.h"
#include "textio/code_page.h"
#include "textio/errors.h"

#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace {

enum class Outcome { Complete, InvalidOp, ZeroDivide };

// The fault the first division by zero makes, following the order of the report.
Outcome expectedOutcome(const chisq::CountTable& table) {
    std::vector<int64_t> rowTotals(size_t(table.rows), 0);
    std::vector<int64_t> colTotals(size_t(table.cols), 0);
    int64_t total = 0;
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            rowTotals[size_t(r - 1)] += table.at(r, c);
            colTotals[size_t(c - 1)] += table.at(r, c);
            total += table.at(r, c);
        }
    }
    for (int32_t r = 1; r <= table.rows; ++r) {
        for (int32_t c = 1; c <= table.cols; ++c) {
            const bool productZero = rowTotals[size_t(r - 1)] == 0 || colTotals[size_t(c - 1)] == 0;
            if (total == 0) {
                return productZero ? Outcome::InvalidOp : Outcome::ZeroDivide;
            }
            if (productZero) {
                return table.at(r, c) == 0 ? Outcome::InvalidOp : Outcome::ZeroDivide;
            }
        }
    }
    return Outcome::Complete;
}

// Small counts make zero totals likely; the input picks per count whether it is small or any.
int32_t takeCount(chisq::fuzz::InputReader& input) {
    const auto kind = input.take<uint8_t>();
    return kind & 1 ? input.take<int32_t>() : int32_t(kind >> 1) - 64;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const chisq::CodePage utf8("UTF-8");
    chisq::fuzz::InputReader input(data, size);
    const chisq::CountTable table = chisq::fuzz::countTableFrom(input, takeCount);

    Outcome outcome = Outcome::Complete;
    try {
        chisq::writeReport(table, u"/dev/null", utf8);
    } catch (const chisq::EInvalidOp&) {
        outcome = Outcome::InvalidOp;
    } catch (const chisq::EZeroDivide&) {
        outcome = Outcome::ZeroDivide;
    }
    if (outcome != expectedOutcome(table)) {
        std::abort();
    }
    return 0;
}
