// chisq-report --plot as a user runs it on a machine with no display: nothing in the environment
// names one, and the picture is still drawn, its format chosen by the name's extension; the
// counts are read and refused as every mode reads them.

#include "support/build_paths.h"
#include "support/child_process.h"
#include "support/scratch_files.h"
#include "support/worked_example.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>

namespace chisq {
namespace {

using test::ChildResult;

// Runs chisq-report --plot on a table written into a scratch directory and returns what the child
// exited with and printed.
class ChisqReportPlot : public testing::Test {
  protected:
    ChildResult plot(const std::string& image, const std::string& tableBytes) {
        test::writeBytes(dir / "table.tbl", tableBytes);
        test::ChildOptions options;
        // The display-related names are listed with no value beside a UTF-8 locale, matching the
        // run with no display that the opening comment describes.
        options.environment = {"LC_ALL=C.UTF-8", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                               "XAUTHORITY"};
        return test::runChild({test::chisqReportPath, "--plot", path(image), path("table.tbl")},
                              options);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    static uint32_t bigEndian(const std::string& bytes, size_t at) {
        // Reads 4 bytes at `at`, most significant first; the uint8_t casts stop bytes above 0x7F
        // from sign-extending.
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    }

    test::ScratchDir dir;
};

// The SVG's text, its markup and line ends left out (a label may be drawn in several runs).
std::string textOf(const std::string& svg) {
    std::string text;
    bool inTag = false;
    for (const char ch : svg) {
        // inTag turns on at '<' and stays on through the closing '>', so "<t>ab</t>\n" yields
        // "ab".
        inTag = ch == '<' || (inTag && ch != '>');
        if (!inTag && ch != '>' && ch != '\n') {
            text += ch;
        }
    }
    return text;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one past each hit, so overlapping matches count: "aa" in "aaa" is 2.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(ChisqReportPlot, PngOfThePagesSize) {
    const ChildResult result = plot("plot.png", test::workedTableFile);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::string png = test::readBytes(dir / "plot.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The PNG signature, then IHDR at offset 12, with width at 16 and height at 20.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), 800u);
    EXPECT_EQ(bigEndian(png, 20), 600u);
}

// One rectangle a tile, five legend swatches and the page; the batch tool's labels.
TEST_F(ChisqReportPlot, SvgWithEveryTileAndTheLabels) {
    const ChildResult result = plot("plot.svg", test::workedTableFile);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string svg = test::readBytes(dir / "plot.svg");
    EXPECT_EQ(svg.substr(0, 5), "<?xml");
    // One rect per counted cell, plus 5 legend swatches and 1 for the page.
    EXPECT_EQ(occurrences(svg, "<rect"), test::workedCounts.size() + 5 + 1);
    const std::string text = textOf(svg);
    for (const char* label :
         {"行カテゴリー 1", "行カテゴリー 2", "列カテゴリー 1", "列カテゴリー 3"}) {
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
    }
}

TEST_F(ChisqReportPlot, Pdf) {
    const ChildResult result = plot("plot.pdf", test::workedTableFile);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string pdf = test::readBytes(dir / "plot.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

// Refusals: the message on standard error, exit 1, and an existing image keeps its bytes.
TEST_F(ChisqReportPlot, RefusalsLeaveTheImageAlone) {
    struct Refusal {
        const char* image;
        std::string table;
        std::string message;
    };
    const Refusal refusals[] = {
        {"plot.png", "2\r\n2\r\n1\r\nabc\r\n3\r\n4\r\n", "Error ===>  Cells[1,2] = abc\n"},
        {"plot.png", "2\r\n2\r\n1\r\n-3\r\n3\r\n4\r\n", "Error ===>  Cells[1,2] = -3\n"},
        {"plot.png", "2\r\n2\r\n0\r\n0\r\n3\r\n4\r\n", "不正な浮動小数点数演算命令.\n"},
        {"plot.txt", test::workedTableFile,
         "画像の形式は名前の拡張子（.png、.svg、.pdf）で選んでください.\n"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        // Writing "kept" first means a refusal that still touched the image would show.
        test::writeBytes(dir / refusal.image, "kept");
        const ChildResult result = plot(refusal.image, refusal.table);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, refusal.message);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(test::readBytes(dir / refusal.image), "kept");
    }
}

TEST_F(ChisqReportPlot, WrongArgumentsAreUsage) {
    // A missing table, a --json option and an extra argument must each exit 2 with usage.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--plot", "plot.png"},
          std::vector<std::string>{"--plot", "--json", "t.tbl"},
          std::vector<std::string>{"--plot", "plot.png", "t.tbl", "extra"}}) {
        std::vector<std::string> argv{test::chisqReportPath};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const ChildResult result = test::runChild(argv);
        EXPECT_EQ(result.exitCode, 2);
        // rfind with position 0 returns 0 only when standard error starts with the usage text.
        EXPECT_EQ(result.err.rfind("usage: chisq-report", 0), 0u) << result.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "plot.png"));
    }
}

} // namespace
} // namespace chisq
