#pragma once

#include "files/print_surface.h"

namespace chisq {

// One started print job: the surface of its current page, and the two ways it can finish.
class PrintJob : public PrintSurface {
  public:
    // Ends the current page and hands the document to the printer.
    virtual void end() = 0;
    // Discards the job. Runs while an exception is on its way out, so it must not throw.
    virtual void abort() noexcept = 0;
};

} // namespace chisq
