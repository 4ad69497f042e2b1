#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace chisq {

// The user's cancel of work that runs beside the GUI thread. The work looks at it between its
// steps; a step blocked on a socket inside a library that gives no other way in (libcups waits
// out its whole time-out) is ended by the cancel itself, which shuts down every socket under
// watch, so that the wait returns at once.
class Cancellation {
  public:
    Cancellation() = default;
    Cancellation(const Cancellation&) = delete;
    Cancellation& operator=(const Cancellation&) = delete;

    // Called from any thread, the GUI's in particular.
    void cancel();
    bool requested() const { return requested_.load(); }

  private:
    friend class SocketWatch;

    std::atomic<bool> requested_{false};
    std::mutex mutex_; // over sockets_, and the shutting down of each
    std::vector<int> sockets_;
};

// A socket that work waits on, under the cancellation's watch while this lives. The watch holds a
// duplicate of the descriptor, so the socket it shuts down is still the one watched after its
// owner has closed the descriptor and the number has gone to another file. Without a descriptor
// to spare the socket goes unwatched, and a cancel waits for the work's own time-out.
class SocketWatch {
  public:
    // Throws ECancelled when the cancel came first: work that went on would start on a socket the
    // cancel had already shut down.
    SocketWatch(Cancellation& cancellation, int socket);
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

  private:
    Cancellation& cancellation_;
    int watched_ = -1;
};

} // namespace chisq
