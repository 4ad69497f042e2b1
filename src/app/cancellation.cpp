/*
 * Cancel sets the flag and, under the mutex, shuts down every watched descriptor. Each SocketWatch
 * adds its duplicate under the same mutex and removes it before closing it, so a cancel only shuts
 * down descriptors that are still open.
 */
#include "app/cancellation.h"

#include "table/progress.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace chisq {

void Cancellation::cancel() {
    const std::lock_guard lock(mutex_);
    requested_ = true;
    for (const int socket : sockets_) {
        shutdown(socket, SHUT_RDWR);
    }
}

SocketWatch::SocketWatch(Cancellation& cancellation, int socket) : cancellation_(cancellation) {
    const std::lock_guard lock(cancellation_.mutex_);
    // The check sits under the lock cancel takes, so either the cancel sees this socket or this
    // sees the cancel.
    if (cancellation_.requested()) {
        throw ECancelled();
    }
    // Room first, so that a duplicate, once made, is always watched and later closed.
    cancellation_.sockets_.reserve(cancellation_.sockets_.size() + 1);
    watched_ = fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (watched_ >= 0) {
        cancellation_.sockets_.push_back(watched_);
    }
}

SocketWatch::~SocketWatch() {
    if (watched_ < 0) {
        return;
    }
    {
        const std::lock_guard lock(cancellation_.mutex_);
        std::erase(cancellation_.sockets_, watched_);
    }
    close(watched_);
}

} // namespace chisq
