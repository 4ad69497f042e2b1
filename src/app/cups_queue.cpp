#include "app/cups_queue.h"

#include "files/printer.h"

#include <QByteArray>
#include <QStringList>
#include <cups/cups.h>

namespace chisq {

namespace {

// The options of one job, freed with it.
class JobOptions {
  public:
    JobOptions() = default;
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    // Adds the option unless it is already set.
    void addDefault(const char* name, const char* value) {
        if (cupsGetOption(name, count_, options_) == nullptr) {
            count_ = cupsAddOption(name, value, count_, &options_);
        }
    }
    void set(const char* name, const char* value) {
        count_ = cupsAddOption(name, value, count_, &options_);
    }

    int count() const { return count_; }
    cups_option_t* options() const { return options_; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

} // namespace

void sendPdfToCupsQueue(const QString& queue, const QString& pdfPath, const QString& mediaKey,
                        const QString& title) {
    const QStringList parts = queue.split(u'/');
    const QByteArray name = parts.at(0).toLocal8Bit();
    const QByteArray instance = parts.size() > 1 ? parts.at(1).toLocal8Bit() : QByteArray();

    JobOptions options;
    options.set("media", mediaKey.toLocal8Bit().constData());
    options.set("document-format", CUPS_FORMAT_PDF);
    // The defaults the user keeps for the queue (lpoptions) apply, as they do for lp.
    if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(),
                                             instance.isEmpty() ? nullptr : instance.constData())) {
        for (int i = 0; i < dest->num_options; ++i) {
            options.addDefault(dest->options[i].name, dest->options[i].value);
        }
        cupsFreeDests(1, dest);
    }

    // 0 means no job: the request failed before the job existed, or the job was cancelled
    // because its document could not be sent whole.
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), pdfPath.toLocal8Bit().constData(),
                       title.toUtf8().constData(), options.count(), options.options());
    if (job == 0) {
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }
}

} // namespace chisq
