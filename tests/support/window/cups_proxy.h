#pragma once

// A go-between for the CUPS scheduler's socket that loses what a broken connection would lose, or
// makes the scheduler slow: it passes every request and answer on, except that, by its fault,
// - once a request has carried a document (HTTP chunked, as libcups sends documents) it drops
//   the document and closes the connection, or
// - it passes the whole document, or the whole request that creates a job, on and closes the
//   connection before the scheduler's answer reaches the client, or
// - it holds back the body of every answer for a while after its header, as a scheduler does
//   that sends the header and then writes its files.
// Point CUPS_SERVER at socketPath() to go through it.

#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace chisq::test {

class CupsProxy {
  public:
    enum class Fault {
        LostDocument,            // the document never reaches the scheduler
        LostAnswerToDocument,    // the scheduler takes it whole; its answer is lost
        LostAnswerToJobCreation, // the scheduler makes the job; the client never learns its id
        SlowAnswerBodies,        // each answer's body follows its header after bodyDelay
    };
    static constexpr std::chrono::milliseconds bodyDelay{300};

    CupsProxy(const QString& schedulerSocket, Fault fault)
        : scheduler_(schedulerSocket.toStdString()), fault_(fault) {
        const std::string path = socketPath().toStdString();
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        if (listener_ < 0 || pipe2(stop_, O_CLOEXEC) != 0 ||
            bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0) {
            return;
        }
        thread_ = std::thread([this] { run(); });
    }

    ~CupsProxy() {
        if (thread_.joinable()) {
            [[maybe_unused]] const ssize_t written = write(stop_[1], "x", 1);
            thread_.join();
        }
        for (const int fd : {listener_, stop_[0], stop_[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    CupsProxy(const CupsProxy&) = delete;
    CupsProxy& operator=(const CupsProxy&) = delete;

    bool listening() const { return thread_.joinable(); }
    QString socketPath() const { return dir_.filePath("socket"); }

  private:
    static constexpr std::string_view documentStart = "chunked";
    static constexpr std::string_view documentEnd = "\r\n0\r\n\r\n";
    // The job-name attribute (tag nameWithoutLanguage, 8 characters): of the program's requests
    // only the one that creates a job carries it.
    static constexpr std::string_view jobCreation{"\x42\x00\x08job-name", 11};
    static constexpr size_t longestMark = std::max(documentEnd.size(), jobCreation.size());
    static constexpr std::string_view continueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";
    static constexpr std::string_view headerEnd = "\r\n\r\n";

    // One client's connection and the proxy's own to the scheduler.
    struct Pair {
        int client = -1;
        int server = -1;
        bool inDocument = false;
        bool answerToLose = false; // the request whose answer is lost has gone through
        bool inAnswerBody = false;
        std::string recent; // the client's last bytes, for marks cut across two reads
        std::string header; // the answer's header read so far
    };

    static sockaddr_un addressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    static void closePair(Pair& pair) {
        close(pair.client);
        close(pair.server);
        pair.client = pair.server = -1;
    }

    static bool sendAll(int fd, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            data += sent;
            size -= size_t(sent);
        }
        return true;
    }

    void accept() {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(scheduler_);
        if (client < 0 || server < 0 ||
            connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(client);
            close(server);
            return;
        }
        pairs_.push_back({client, server, false, false, false, {}, {}});
    }

    // The client sent data: passed on, or not once the document is to be lost.
    void fromClient(Pair& pair, const char* data, size_t size) {
        pair.recent.append(data, size);
        // A request: its answer starts with a header.
        pair.inAnswerBody = false;
        // The head of the document's request goes on in any case, so that the scheduler waits
        // for a body that may never come.
        const bool head = !pair.inDocument && pair.recent.find(documentStart) != std::string::npos;
        pair.inDocument = pair.inDocument || head;
        const bool lost = fault_ == Fault::LostDocument && pair.inDocument && !head;
        if (!lost && !sendAll(pair.server, data, size)) {
            closePair(pair);
            return;
        }
        if (pair.inDocument && pair.recent.find(documentEnd) != std::string::npos) {
            if (fault_ == Fault::LostDocument) {
                closePair(pair);
                return;
            }
            pair.answerToLose = pair.answerToLose || fault_ == Fault::LostAnswerToDocument;
        }
        pair.answerToLose =
            pair.answerToLose || (fault_ == Fault::LostAnswerToJobCreation &&
                                  pair.recent.find(jobCreation) != std::string::npos);
        pair.recent.erase(0, pair.recent.size() - std::min(pair.recent.size(), longestMark));
    }

    // The scheduler answered: passed on, unless it is the answer to be lost. Its interim "go on"
    // to the request's head may come after the whole request has passed.
    void fromServer(Pair& pair, const char* data, size_t size) {
        std::string_view answer(data, size);
        if (fault_ == Fault::SlowAnswerBodies) {
            passHeaderFirst(pair, answer);
            return;
        }
        if (pair.answerToLose) {
            if (answer.starts_with(continueAnswer)) {
                if (!sendAll(pair.client, answer.data(), continueAnswer.size())) {
                    closePair(pair);
                    return;
                }
                answer.remove_prefix(continueAnswer.size());
            }
            if (!answer.empty()) {
                closePair(pair);
            }
            return;
        }
        if (!sendAll(pair.client, data, size)) {
            closePair(pair);
        }
    }

    // Passes an answer's header on at once and its body after bodyDelay. An interim answer (1xx)
    // has no body: the final answer's header follows it.
    void passHeaderFirst(Pair& pair, std::string_view answer) {
        while (!answer.empty() && !pair.inAnswerBody) {
            const size_t before = pair.header.size();
            pair.header.append(answer);
            const size_t end = pair.header.find(headerEnd);
            const size_t headerPart =
                end == std::string::npos ? answer.size() : end + headerEnd.size() - before;
            if (!sendAll(pair.client, answer.data(), headerPart)) {
                closePair(pair);
                return;
            }
            answer.remove_prefix(headerPart);
            if (end != std::string::npos) {
                pair.inAnswerBody = !pair.header.starts_with("HTTP/1.1 1");
                pair.header.clear();
            }
        }
        if (!answer.empty()) {
            std::this_thread::sleep_for(bodyDelay);
            if (!sendAll(pair.client, answer.data(), answer.size())) {
                closePair(pair);
            }
        }
    }

    void run() {
        std::vector<char> buffer(65536);
        for (;;) {
            std::vector<pollfd> watched{{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Pair& pair : pairs_) {
                watched.push_back({pair.client, POLLIN, 0});
                watched.push_back({pair.server, POLLIN, 0});
            }
            if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
                return;
            }
            if (watched[0].revents != 0) {
                break;
            }
            if (watched[1].revents & POLLIN) {
                accept();
            }
            for (size_t i = 0; i < pairs_.size() && 2 + 2 * i < watched.size(); ++i) {
                Pair& pair = pairs_[i];
                for (const bool client : {true, false}) {
                    const pollfd& ready = watched[2 + 2 * i + (client ? 0 : 1)];
                    if (pair.client < 0 || ready.revents == 0) {
                        continue;
                    }
                    const ssize_t got = recv(ready.fd, buffer.data(), buffer.size(), 0);
                    if (got <= 0) {
                        closePair(pair);
                    } else if (client) {
                        fromClient(pair, buffer.data(), size_t(got));
                    } else {
                        fromServer(pair, buffer.data(), size_t(got));
                    }
                }
            }
            std::erase_if(pairs_, [](const Pair& pair) { return pair.client < 0; });
        }
        for (Pair& pair : pairs_) {
            closePair(pair);
        }
    }

    QTemporaryDir dir_;
    std::string scheduler_;
    Fault fault_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::vector<Pair> pairs_;
    std::thread thread_;
};

} // namespace chisq::test
