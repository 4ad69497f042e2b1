#pragma once

#include <unistd.h>

namespace chisq::test {

// Points a standard stream at another descriptor (or closes it, for -1) for as long as it lives.
class RedirectedStream {
  public:
    RedirectedStream(int stream, int replacement) : stream_(stream), saved_(::dup(stream)) {
        if (replacement < 0) {
            ::close(stream);
        } else {
            ::dup2(replacement, stream);
        }
    }
    ~RedirectedStream() {
        ::dup2(saved_, stream_);
        ::close(saved_);
    }
    RedirectedStream(const RedirectedStream&) = delete;
    RedirectedStream& operator=(const RedirectedStream&) = delete;

  private:
    int stream_;
    int saved_;
};

} // namespace chisq::test
