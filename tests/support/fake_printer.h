#pragma once

// A printing service in memory: every job's fonts, texts with their page and position, and how
// the job finished. Text metrics are those of a fixed-pitch font, so expected positions can be
// worked out by hand.

#include "files/printer.h"
#include "textio/utf.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace chisq::test {

struct FakeMetrics {
    int32_t charWidth = 10;
    int32_t textHeight = 20;
    int32_t charHeight = 23; // differs from textHeight so that tests see which one was used
    int32_t pageWidth = 1000;
    int32_t pageHeight = 10000;
};

struct DrawnText {
    int32_t page = 1;
    int32_t x = 0;
    int32_t y = 0;
    std::u16string text;
    bool operator==(const DrawnText&) const = default;
};

inline void PrintTo(const DrawnText& drawn, std::ostream* out) {
    *out << "page " << drawn.page << " (" << drawn.x << ", " << drawn.y << ") \""
         << utf16ToUtf8(drawn.text) << "\"";
}

struct FontChange {
    std::u16string name;
    int32_t points = 0;
    size_t textsBefore = 0; // how many texts were drawn before the change
    bool operator==(const FontChange&) const = default;
};

inline void PrintTo(const FontChange& font, std::ostream* out) {
    *out << utf16ToUtf8(font.name) << " " << font.points << "pt after " << font.textsBefore
         << " texts";
}

struct JobRecord {
    enum class State { Open, Ended, Aborted };

    std::u16string printer;
    std::u16string documentName;
    std::vector<FontChange> fonts;
    std::vector<DrawnText> texts;
    int32_t pages = 1;
    State state = State::Open;
    // The reporters that starting and ending the job heard of.
    ProgressReporter* startProgress = nullptr;
    ProgressReporter* endProgress = nullptr;
};

class FakePrintDevice : public PrintDevice {
  public:
    std::optional<std::u16string> defaultName = u"Fake Printer";
    std::optional<EPrinter> queryError; // what the next queries throw
    bool drawable = true;
    std::optional<size_t> failAtText; // the next job's drawText throws at this text
    bool refuseAtEnd = false;         // the next job's document does not reach the printer
    FakeMetrics metrics;              // of the next job

    int32_t queries = 0;
    ProgressReporter* queryProgress = nullptr; // the reporter the last query heard of
    std::vector<std::shared_ptr<JobRecord>> jobs;

    std::optional<std::u16string> defaultPrinter(ProgressReporter* progress) override {
        ++queries;
        queryProgress = progress;
        if (queryError) {
            throw *queryError;
        }
        return defaultName;
    }

    bool startJob(const std::u16string& printer, std::u16string_view documentName,
                  ProgressReporter* progress) override {
        if (!drawable) {
            return false;
        }
        auto record = std::make_shared<JobRecord>();
        record->printer = printer;
        record->documentName = documentName;
        record->startProgress = progress;
        jobs.push_back(record);
        job_ = record;
        jobMetrics_ = metrics;
        jobFailAtText_ = std::exchange(failAtText, {});
        jobRefusedAtEnd_ = std::exchange(refuseAtEnd, false);
        return true;
    }
    void endJob(ProgressReporter* progress) override {
        const std::shared_ptr<JobRecord> job = std::exchange(job_, nullptr);
        job->endProgress = progress;
        if (jobRefusedAtEnd_) {
            job->state = JobRecord::State::Aborted;
            throw EPrinter(EPrinter::Reason::InvalidPrinter);
        }
        job->state = JobRecord::State::Ended;
    }
    void abortJob() noexcept override {
        std::exchange(job_, nullptr)->state = JobRecord::State::Aborted;
    }

    void setFont(std::u16string_view name, int32_t points) override {
        job_->fonts.push_back({std::u16string(name), points, job_->texts.size()});
    }
    TextExtent measure(std::u16string_view text) const override {
        int32_t characters = 0;
        for (char16_t unit : text) {
            characters += !isLowSurrogate(unit); // a surrogate pair is one character
        }
        return {characters * jobMetrics_.charWidth, jobMetrics_.textHeight};
    }
    int32_t charHeight() const override { return jobMetrics_.charHeight; }
    int32_t pageWidth() const override { return jobMetrics_.pageWidth; }
    int32_t pageHeight() const override { return jobMetrics_.pageHeight; }
    void drawText(int32_t x, int32_t y, std::u16string_view text) override {
        if (jobFailAtText_ == job_->texts.size()) {
            throw Exception(u"描画できません");
        }
        job_->texts.push_back({job_->pages, x, y, std::u16string(text)});
    }
    void newPage() override { ++job_->pages; }

  private:
    std::shared_ptr<JobRecord> job_; // the open job
    FakeMetrics jobMetrics_;
    std::optional<size_t> jobFailAtText_;
    bool jobRefusedAtEnd_ = false;
};

} // namespace chisq::test
