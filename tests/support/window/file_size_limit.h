#pragma once

// A full disk as the process sees it, without a small file system: a file size limit.

#include <csignal>
#include <sys/resource.h>

namespace chisq::test {

// While it lives, no file of the process may grow beyond `bytes`: a write past it fails as it
// would on a full disk (EFBIG, with the signal that would end the process ignored).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        const rlimit limited{bytes, previous_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    void (*previousHandler_)(int);
};

} // namespace chisq::test
