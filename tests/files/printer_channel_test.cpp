/*
 * Checks how PrinterChannel turns written bytes into text drawn on a FakePrintDevice job. Open
 * starts the job, and close or abandon ends it. Bytes are decoded through the given CodePage, each
 * line feed closes the current piece and moves down a line, and pieces are cut at the page width.
 * A bound TextFile passes its text on when it is flushed or when its buffer fills.
 */
#include "files/printer.h"
#include "support/fake_printer.h"
#include "textio/text_file.h"

#include <gtest/gtest.h>

namespace chisq::test {
namespace {

// Metrics: characters 10 wide, a text line 22 high, an empty line 23.
class PrinterChannelTest : public ::testing::Test {
  protected:
    PrinterChannelTest() {
        auto backend = std::make_unique<FakePrintDevice>();
        // The raw pointer is taken before ownership moves into the Printer, so it stays usable
        // only while printer_ lives.
        backend_ = backend.get();
        printer_ = std::make_unique<Printer>(std::move(backend));
    }

    // Tests look only at the first job, and at throws if no job was started.
    const JobRecord& job() const { return *backend_->jobs.at(0); }

    FakePrintDevice* backend_;
    std::unique_ptr<Printer> printer_;
    CodePage utf8_{"UTF-8"};
};

TEST_F(PrinterChannelTest, OpenStartsAJobWithNoDocumentNameAndCloseEndsIt) {
    PrinterChannel channel(*printer_, utf8_);
    EXPECT_TRUE(backend_->jobs.empty());
    channel.open();
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(job().documentName, u"");
    EXPECT_EQ(job().state, JobRecord::State::Open);
    channel.close();
    EXPECT_EQ(job().state, JobRecord::State::Ended);
    EXPECT_FALSE(printer_->printing());
}

TEST_F(PrinterChannelTest, EachLineFeedEndsAPieceAndStartsANewLine) {
    PrinterChannel channel(*printer_, utf8_);
    channel.open();
    // Two empty lines come first, 23 each, so ab sits at y 46. Then cd sits 22 lower at 68, ef
    // continues that line at x 20 after two 10-wide characters, and the final line feed moves g
    // down to 90.
    channel.write("\n\nab\ncd");
    channel.write("ef\n");
    channel.write("g");
    channel.close();
    EXPECT_EQ(job().texts,
              (std::vector<DrawnText>{
                  {1, 0, 46, u"ab"}, {1, 0, 68, u"cd"}, {1, 20, 68, u"ef"}, {1, 0, 90, u"g"}}));
}

TEST_F(PrinterChannelTest, CarriageReturnIsNoLineEnd) {
    PrinterChannel channel(*printer_, utf8_);
    channel.open();
    channel.write("a\r\nb");
    channel.close();
    // The carriage return stays inside the first piece, and only the line feed moves b down by a
    // text line of 22.
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{{1, 0, 0, u"a\r"}, {1, 0, 22, u"b"}}));
}

struct EncodedText {
    const char* codePage;
    std::string bytes;
};

class PrinterChannelCodePageTest : public PrinterChannelTest,
                                   public ::testing::WithParamInterface<EncodedText> {};

// A double-byte character is one character when a piece is cut at the right edge.
TEST_P(PrinterChannelCodePageTest, BytesAreDecodedAndCutByCharacters) {
    // A 20-wide page holds two 10-wide characters, so the third goes to the next line at y 22,
    // however many bytes each character takes.
    backend_->metrics.pageWidth = 20;
    const CodePage codePage(GetParam().codePage);
    PrinterChannel channel(*printer_, codePage);
    channel.open();
    channel.write(GetParam().bytes);
    channel.close();
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{{1, 0, 0, u"日本"}, {1, 0, 22, u"語"}}));
}

INSTANTIATE_TEST_SUITE_P(CodePages, PrinterChannelCodePageTest,
                         ::testing::Values(EncodedText{"CP932", "\x93\xFA\x96\x7B\x8C\xEA"},
                                           EncodedText{"UTF-8",
                                                       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}));

TEST_F(PrinterChannelTest, AbandonDiscardsTheJobAndLaterUseDoesNothing) {
    PrinterChannel channel(*printer_, utf8_);
    channel.open();
    channel.write("kept\n");
    channel.abandon();
    EXPECT_EQ(job().state, JobRecord::State::Aborted);
    // After abandon, this write and the close change neither the drawn texts nor the state.
    channel.write("dropped");
    channel.close();
    EXPECT_EQ(job().state, JobRecord::State::Aborted);
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{{1, 0, 0, u"kept"}}));
    EXPECT_FALSE(printer_->printing());
}

TEST_F(PrinterChannelTest, BoundTextFileHandsOverFlushedFieldsAndFullBuffers) {
    backend_->metrics.pageWidth = 2000;
    PrinterChannel channel(*printer_, utf8_);
    TextFile file(utf8_, TextFile::LineEnd::Lf);
    file.bind(channel);
    EXPECT_TRUE(backend_->jobs.empty()); // binding does not touch the printer
    file.openWrite(u"");
    // The seven-wide field holding 5 is drawn as its own piece at the flush, which leaves x at 70
    // for the next field.
    file.writeInteger(5, 7);
    file.flush();
    file.writeInteger(-12, 4);
    file.endLine();
    file.writeText(std::u16string(130, u'x')); // 128 bytes reach the printer, then the rest
    file.close();
    // The full buffer reaches the printer as 128 characters, so the remaining two start at 128
    // times 10, x 1280, on the line after endLine.
    EXPECT_EQ(job().texts, (std::vector<DrawnText>{{1, 0, 0, u"      5"},
                                                   {1, 70, 0, u" -12"},
                                                   {1, 0, 22, std::u16string(128, u'x')},
                                                   {1, 1280, 22, u"xx"}}));
    EXPECT_EQ(job().state, JobRecord::State::Ended);
}

} // namespace
} // namespace chisq::test
