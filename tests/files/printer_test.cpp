/*
 * Checks Printer, which holds one job at a time on the default printer of a FakePrintDevice.
 * beginDoc looks up the default printer and keeps it once a job has started. It refuses with an
 * EPrinter reason when there is no default printer, when the query fails or the printer cannot be
 * drawn on, or when a job is already open. surface is usable only inside a job, and endDoc, abort
 * or destroying the Printer ends the job. The fixture keeps a raw pointer to the backend, so tests
 * can change its answers between calls.
 */
#include "files/printer.h"
#include "support/expected_error.h"
#include "support/fake_printer.h"

#include <gtest/gtest.h>

namespace chisq::test {
namespace {

class PrinterTest : public ::testing::Test {
  protected:
    PrinterTest() {
        auto backend = std::make_unique<FakePrintDevice>();
        backend_ = backend.get();
        printer_ = std::make_unique<Printer>(std::move(backend));
    }

    // The reason of the EPrinter that beginDoc raises, or nullopt when it starts a job.
    std::optional<EPrinter::Reason> beginDocRefusal() {
        const auto error = raisedBy<EPrinter>([&] { printer_->beginDoc(u""); });
        // raisedBy gives the caught EPrinter or nothing, so a refusal maps to its reason and a
        // started job maps to nullopt.
        return error ? std::optional(error->reason()) : std::nullopt;
    }

    FakePrintDevice* backend_;
    std::unique_ptr<Printer> printer_;
};

// The messages are fixed texts shown to the user, compared exactly.
TEST(PrinterErrorTest, MessagesAreTheUsersTexts) {
    EXPECT_EQ(EPrinter(EPrinter::Reason::NoDefaultPrinter).message(),
              u"デフォルト プリンタが存在しません");
    EXPECT_EQ(EPrinter(EPrinter::Reason::InvalidPrinter).message(),
              u"選択したプリンタは有効ではありません");
    EXPECT_EQ(EPrinter(EPrinter::Reason::AlreadyPrinting).message(), u"現在印刷中です");
}

TEST_F(PrinterTest, JobGoesToTheDefaultPrinterAndEndsAtEndDoc) {
    printer_->beginDoc(u"");
    ASSERT_TRUE(printer_->printing());
    printer_->surface().drawText(1, 2, u"x");
    printer_->endDoc();
    EXPECT_FALSE(printer_->printing());
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(backend_->jobs[0]->printer, u"Fake Printer");
    EXPECT_EQ(backend_->jobs[0]->documentName, u"");
    EXPECT_EQ(backend_->jobs[0]->texts, (std::vector<DrawnText>{{1, 1, 2, u"x"}}));
    EXPECT_EQ(backend_->jobs[0]->state, JobRecord::State::Ended);
}

TEST_F(PrinterTest, DefaultPrinterFoundAtTheFirstJobIsKeptForTheRun) {
    printer_->beginDoc(u"");
    printer_->endDoc();
    backend_->defaultName = u"Another Printer";
    printer_->beginDoc(u"");
    printer_->endDoc();
    // There is one query for two jobs, so a name changed after the first job is not seen.
    EXPECT_EQ(backend_->queries, 1);
    ASSERT_EQ(backend_->jobs.size(), 2u);
    EXPECT_EQ(backend_->jobs[1]->printer, u"Fake Printer");
}

TEST_F(PrinterTest, NoDefaultPrinterRefusesTheJobUntilOneExists) {
    backend_->defaultName.reset();
    EXPECT_EQ(beginDocRefusal(), EPrinter::Reason::NoDefaultPrinter);
    EXPECT_FALSE(printer_->printing());
    EXPECT_TRUE(backend_->jobs.empty());

    // Nothing was kept from the refused start, so the new default is found on the next call.
    backend_->defaultName = u"Late Printer";
    EXPECT_EQ(beginDocRefusal(), std::nullopt);
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(backend_->jobs[0]->printer, u"Late Printer");
}

// A scheduler that cannot be asked is no valid printer; the failed query keeps no printer, so the
// next job asks again.
TEST_F(PrinterTest, FailedQueryRefusesTheJobAndTheNextJobAsksAgain) {
    backend_->queryError = EPrinter(EPrinter::Reason::InvalidPrinter);
    EXPECT_EQ(beginDocRefusal(), EPrinter::Reason::InvalidPrinter);
    EXPECT_FALSE(printer_->printing());
    EXPECT_TRUE(backend_->jobs.empty());
    backend_->queryError.reset();
    EXPECT_EQ(beginDocRefusal(), std::nullopt);
    // There are two queries, one per call, because the failed query stored no printer.
    EXPECT_EQ(backend_->queries, 2);
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(backend_->jobs[0]->printer, u"Fake Printer");
}

TEST_F(PrinterTest, PrinterThatCannotBeOpenedForDrawingIsNotValid) {
    backend_->drawable = false;
    EXPECT_EQ(beginDocRefusal(), EPrinter::Reason::InvalidPrinter);
    EXPECT_FALSE(printer_->printing());
    backend_->drawable = true;
    EXPECT_EQ(beginDocRefusal(), std::nullopt);
}

TEST_F(PrinterTest, SecondJobWhileOneIsOpenIsRefusedAndTheFirstGoesOn) {
    printer_->beginDoc(u"");
    // The refusal leaves the first job open and still drawable.
    EXPECT_EQ(beginDocRefusal(), EPrinter::Reason::AlreadyPrinting);
    ASSERT_TRUE(printer_->printing());
    printer_->surface().drawText(0, 0, u"still here");
    printer_->endDoc();
    ASSERT_EQ(backend_->jobs.size(), 1u);
    EXPECT_EQ(backend_->jobs[0]->texts.size(), 1u);
    EXPECT_EQ(backend_->jobs[0]->state, JobRecord::State::Ended);
}

TEST_F(PrinterTest, AbortDiscardsTheJobAndFreesThePrinter) {
    printer_->beginDoc(u"");
    printer_->abort();
    EXPECT_FALSE(printer_->printing());
    EXPECT_EQ(backend_->jobs[0]->state, JobRecord::State::Aborted);
    printer_->abort(); // nothing open: nothing happens
    // Once the job is aborted, a new job can start.
    EXPECT_EQ(beginDocRefusal(), std::nullopt);
}

TEST_F(PrinterTest, SurfaceWithoutAJobIsAProgrammingError) {
    // Asking for the surface outside a job throws std::logic_error instead of returning a surface.
    EXPECT_THROW(printer_->surface(), std::logic_error);
}

TEST_F(PrinterTest, JobStillOpenAtTheEndOfTheRunIsEnded) {
    printer_->beginDoc(u"");
    // The shared_ptr keeps the record alive after the Printer, and the backend it owns, are
    // destroyed.
    const std::shared_ptr<JobRecord> job = backend_->jobs[0];
    printer_.reset();
    EXPECT_EQ(job->state, JobRecord::State::Ended);
}

} // namespace
} // namespace chisq::test
