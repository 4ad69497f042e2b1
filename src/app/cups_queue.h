#pragma once

#include "app/cancellation.h"

#include <QPageLayout>
#include <QString>
#include <optional>

namespace chisq {

// The paper a job will be printed on: the media name sent with the job, and the page with the
// printer's minimum margins on that paper.
struct QueuePaper {
    QString media;
    QPageLayout layout;
};

// Talking to the CUPS scheduler (CUPS_SERVER, the user's client.conf, else the local one) over a
// connection of its own. Each call blocks until the scheduler has answered, so it belongs on a
// thread other than the GUI's. It gives up, throwing ECancelled, as soon as the cancellation is
// requested, and, throwing EPrinter (InvalidPrinter), when the scheduler cannot be reached or
// stays silent for 5 s.
class CupsQueues {
  public:
    explicit CupsQueues(Cancellation& cancellation) : cancellation_(cancellation) {}

    // The default destination ("name" or "name/instance") among those the scheduler lists, with
    // the user's lpoptions applied; nullopt when there is none or no scheduler runs.
    std::optional<QString> defaultQueue() const;

    // The user's `media` option for the queue, else the queue's default size (media-default);
    // with that size's minimum margins. A size the queue does not list is laid out with no
    // margin, and a queue that names no size at all (a raw queue) gets A4 with none.
    QueuePaper paper(const QString& queue) const;

    // Hands the PDF document read from the start of the file descriptor fd to the queue as one
    // job, with the user's options for the queue and the given media, and confirms with the
    // scheduler that the job holds it. The job's name is title and a mark of its own, by which a
    // job whose id never arrived is found. A job that cannot be confirmed is cancelled.
    void print(const QString& queue, int fd, const QString& media, const QString& title) const;

  private:
    Cancellation& cancellation_;
};

} // namespace chisq
