// The cell tests against R: each cell's adjusted residual, its two-sided p-value and the p-values
// adjusted for the number of cells, to 1e-12 relative. The references were made with R 4.2 by
//
//   r <- chisq.test(x, correct = FALSE)$stdres
//   p <- 2 * pnorm(-abs(r))
//   holm <- matrix(p.adjust(p, method = "holm"), nrow(x))
//   bonferroni <- matrix(p.adjust(p, method = "bonferroni"), nrow(x))
//
// on the tables below (x as R builds them: R's outer(1:R, 1:C, f) is countOf(f) here), listing
// every cell of the small tables and, of the large ones, the first, the last and R's
// which.max(abs(r)).

#include "stats/cell_statistics.h"
#include "stats/cell_tests.h"
#include "stats/independence_statistics.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace chisq {
namespace {

CountTable tableOf(int32_t rows, int32_t cols, const std::function<int64_t(int32_t, int32_t)>& f) {
    CountTable table{rows, cols, {}};
    for (int32_t r = 1; r <= rows; ++r) {
        for (int32_t c = 1; c <= cols; ++c) {
            table.counts.push_back(int32_t(f(r, c)));
        }
    }
    return table;
}

// R's matrix(values, rows): column by column.
CountTable columnMajor(int32_t rows, const std::vector<int32_t>& values) {
    const int32_t cols = int32_t(values.size()) / rows;
    return tableOf(rows, cols,
                   [&](int32_t r, int32_t c) { return values[size_t((c - 1) * rows + r - 1)]; });
}

const std::map<std::string, CountTable>& tables() {
    static const std::map<std::string, CountTable> all = {
        {"two", columnMajor(2, {12, 5, 7, 19})},
        {"worked", columnMajor(2, {5, 1, 3, 4, 2, 6})},
        {"threeByFour",
         tableOf(3, 4, [](int32_t i, int32_t j) { return (i * 7 + j * 13) % 17 + 1; })},
        {"tenByTen",
         tableOf(10, 10, [](int32_t i, int32_t j) { return (i * 31 + j * 17 + i * j) % 23 + 2; })},
        {"thirty",
         tableOf(30, 30,
                 [](int32_t i, int32_t j) { return (i * 37 + j * 11 + i * j * 3) % 41 + 1; })},
        {"huge",
         columnMajor(2, {1000000000, 1000040000, 999950000, 1000020000, 1000100000, 999900000})},
        {"extreme", columnMajor(2, {700, 150, 150, 700})},
    };
    return all;
}

struct Reference {
    std::string table;
    int32_t row;
    int32_t col;
    double residual;
    double pValue;
    double pHolm;
    double pBonferroni;
};

// clang-format off
const Reference references[] = {
    {"two", 1, 1, 2.8190188558569287, 0.0048170688312911452, 0.019268275325164556, 0.019268275325164581},
    {"two", 2, 1, -2.8190188558569291, 0.0048170688312911391, 0.019268275325164556, 0.019268275325164556},
    {"two", 1, 2, -2.8190188558569291, 0.0048170688312911391, 0.019268275325164556, 0.019268275325164556},
    {"two", 2, 2, 2.8190188558569291, 0.0048170688312911391, 0.019268275325164556, 0.019268275325164556},
    {"worked", 1, 1, 2.0725478391232719, 0.03821437969666884, 0.22928627818001304, 0.22928627818001304},
    {"worked", 2, 1, -2.0725478391232719, 0.03821437969666884, 0.22928627818001304, 0.22928627818001304},
    {"worked", 1, 2, -0.30895719032666247, 0.75735409184575242, 1, 1},
    {"worked", 2, 2, 0.30895719032666247, 0.75735409184575242, 1, 1},
    {"worked", 1, 3, -1.628096833944253, 0.10350435478095013, 0.41401741912380052, 0.62102612868570084},
    {"worked", 2, 3, 1.628096833944253, 0.10350435478095013, 0.41401741912380052, 0.62102612868570084},
    {"threeByFour", 1, 1, -1.2193849698935777, 0.222698111870545, 1, 1},
    {"threeByFour", 2, 1, 3.2484307952577578, 0.0011604343315541482, 0.013925211978649779, 0.013925211978649779},
    {"threeByFour", 3, 1, -2.0891738660770889, 0.036692075033176043, 0.29353660026540834, 0.44030490039811254},
    {"threeByFour", 1, 2, 0.93592295260225999, 0.34931285859613725, 1, 1},
    {"threeByFour", 2, 2, -2.4045963556784096, 0.016190337433871708, 0.14571303690484538, 0.1942840492064605},
    {"threeByFour", 3, 2, 1.5103244933967312, 0.13096064481127495, 0.9167245136789246, 1},
    {"threeByFour", 1, 3, 1.3469765325912004, 0.17798779087790387, 1, 1},
    {"threeByFour", 2, 3, -2.6940104505536548, 0.0070597951119851657, 0.077657746231836827, 0.084717541343821992},
    {"threeByFour", 3, 3, 1.3680850457678631, 0.17128545703340509, 1, 1},
    {"threeByFour", 1, 4, -1.3067527768566642, 0.1912966879883696, 1, 1},
    {"threeByFour", 2, 4, 2.5431359229464405, 0.010986248272808525, 0.10986248272808524, 0.1318349792737023},
    {"threeByFour", 3, 4, -1.2532330068917577, 0.21012092105623087, 1, 1},
    {"tenByTen", 1, 1, -2.5315629154679389, 0.011355544343360842, 0.93115463615558902, 1},
    {"tenByTen", 10, 10, -1.8383762522362099, 0.066006981979676832, 1, 1},
    {"tenByTen", 3, 8, -3.5379741916268528, 0.00040320946705551744, 0.040320946705551745, 0.040320946705551745},
    {"thirty", 1, 1, -2.4618209877890682, 0.013823364189381784, 1, 1},
    {"thirty", 30, 30, 4.13467419693756, 3.5545854824376207e-05, 0.029574151213881003, 0.031991269341938584},
    {"thirty", 11, 28, 5.56689474883171, 2.593189181121724e-08, 2.3338702630095517e-05, 2.3338702630095517e-05},
    {"extreme", 1, 1, 26.678918753996626, 8.2684044216701052e-157, 3.3073617686680421e-156, 3.3073617686680421e-156},
    {"extreme", 2, 1, -26.678918753996626, 8.2684044216701052e-157, 3.3073617686680421e-156, 3.3073617686680421e-156},
    {"extreme", 1, 2, -26.678918753996626, 8.2684044216701052e-157, 3.3073617686680421e-156, 3.3073617686680421e-156},
    {"extreme", 2, 2, 26.678918753996626, 8.2684044216701052e-157, 3.3073617686680421e-156, 3.3073617686680421e-156},
    // R forms o - e in double, which loses about 1e-12 of these residuals at counts near 1e9:
    // for this table the references are exact (rational o - e, mpmath at 40 digits).
    {"huge", 1, 1, -1.9170336300860186, 0.055233659346327651, 0.1104673186926553, 0.33140195607796591},
    {"huge", 2, 1, 1.9170336300860186, 0.055233659346327651, 0.1104673186926553, 0.33140195607796591},
    {"huge", 1, 2, -2.738608223692281, 0.0061699849588890091, 0.024679939835556036, 0.037019909753334054},
    {"huge", 2, 2, 2.738608223692281, 0.0061699849588890091, 0.024679939835556036, 0.037019909753334054},
    {"huge", 1, 3, 4.6556411687749319, 3.2297401774650746e-6, 1.9378441064790447e-5, 1.9378441064790447e-5},
    {"huge", 2, 3, -4.6556411687749319, 3.2297401774650746e-6, 1.9378441064790447e-5, 1.9378441064790447e-5},
};
// clang-format on

void expectClose(double actual, double expected, const char* what) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::fabs(expected)) << what;
}

TEST(CellTests, AgreeWithR) {
    for (const Reference& ref : references) {
        SCOPED_TRACE(ref.table + " (" + std::to_string(ref.row) + ", " + std::to_string(ref.col) +
                     ")");
        const CellStatistics cells(tables().at(ref.table));
        const CellTests tests(cells);
        const CellTest test = tests.at(ref.row, ref.col);
        expectClose(test.residual, ref.residual, "residual");
        expectClose(test.pValue, ref.pValue, "p");
        expectClose(test.pHolm, ref.pHolm, "Holm");
        expectClose(test.pBonferroni, ref.pBonferroni, "Bonferroni");
    }
}

// The text lists every cell of a small table in the table's order, and of a large one the 50 of
// largest |residual|, largest first, which R's which.max names first.
TEST(CellTests, ListedForTheText) {
    const IndependenceStatistics small = independenceStatistics(tables().at("threeByFour"));
    EXPECT_EQ(small.testedCells, 12);
    ASSERT_EQ(small.listedCells.size(), 12u);
    EXPECT_EQ(small.listedCells[1].row, 1);
    EXPECT_EQ(small.listedCells[1].col, 2);

    const IndependenceStatistics large = independenceStatistics(tables().at("thirty"));
    EXPECT_EQ(large.testedCells, 900);
    ASSERT_EQ(large.listedCells.size(), listedCellTests);
    EXPECT_EQ(large.listedCells.front().row, 11);
    EXPECT_EQ(large.listedCells.front().col, 28);
    for (size_t i = 1; i < large.listedCells.size(); ++i) {
        EXPECT_GE(std::fabs(large.listedCells[i - 1].residual),
                  std::fabs(large.listedCells[i].residual));
    }
}

TEST(CellTests, NoneForASingleRowOrColumn) {
    for (const CountTable& table : {columnMajor(1, {3, 4, 5}), columnMajor(3, {3, 4, 5})}) {
        const CellStatistics cells(table);
        EXPECT_EQ(CellTests(cells).size(), 0);
        EXPECT_TRUE(independenceStatistics(cells).listedCells.empty());
    }
}

struct ShadeCase {
    double residual;
    ResidualShade shade;
};

// No shade within +-2, a light one from 2, a strong one from 4, each way; nothing for a residual
// that is not a number.
TEST(ResidualShading, Thresholds) {
    const ShadeCase cases[] = {
        {0, ResidualShade::None},
        {1.999999, ResidualShade::None},
        {-1.999999, ResidualShade::None},
        {2, ResidualShade::Above},
        {3.999999, ResidualShade::Above},
        {4, ResidualShade::StronglyAbove},
        {1e300, ResidualShade::StronglyAbove},
        {-2, ResidualShade::Below},
        {-4, ResidualShade::StronglyBelow},
        {std::nan(""), ResidualShade::None},
    };
    for (const ShadeCase& c : cases) {
        EXPECT_EQ(residualShade(c.residual), c.shade) << c.residual;
    }
}

} // namespace
} // namespace chisq
