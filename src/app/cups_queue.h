#pragma once

#include <QString>

namespace chisq {

// Hands a finished PDF document to a CUPS print queue ("name" or "name/instance") as one job
// named title, with the queue's own options and the given paper. Throws EPrinter (InvalidPrinter)
// when no job was made: the scheduler cannot be reached, the queue refuses jobs, or the document
// did not reach it whole, in which case the job it had begun is cancelled.
void sendPdfToCupsQueue(const QString& queue, const QString& pdfPath, const QString& mediaKey,
                        const QString& title);

} // namespace chisq
