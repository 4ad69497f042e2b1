#include "app/cups_queue.h"

#include "files/printer.h"
#include "table/progress.h"

#include <QByteArray>
#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QStringList>
#include <QUuid>
#include <array>
#include <cstring>
#include <cups/cups.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace chisq {

namespace {

// How long the scheduler may stay silent, on connecting or within one exchange, before it is
// taken as gone. It is the only time-out libcups gets: the value it is given also bounds each
// wait on its socket and its wait for an answer's body, which it ends without asking back, so a
// shorter one made a slow scheduler look gone. A cancel reaches a waiting connection by shutting
// its socket down (Cancellation) instead.
constexpr int connectMs = 5000;
constexpr double silenceSeconds = 5.0;

// A connection to the scheduler that gives up when the user cancels or when the scheduler is
// silent too long.
class Connection {
  public:
    // With no cancellation, only the scheduler's silence ends a wait.
    explicit Connection(Cancellation* cancellation) : cancellation_(cancellation) {
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             connectMs, nullptr);
        if (http_ != nullptr) {
            httpSetTimeout(http_, silenceSeconds, &Connection::giveUp, this);
        }
    }
    ~Connection() { httpClose(http_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return http_ != nullptr; }
    http_t* http() const { return http_; }

    // Readies the next exchange: throws ECancelled after the user's cancel, and otherwise puts
    // the socket it will use under the cancel's watch (libcups opens a new one whenever it
    // reconnects). A reconnection inside one exchange goes unwatched; a cancel then ends that
    // exchange at the silence limit.
    void startExchange() {
        if (cancellation_ != nullptr) {
            watch_.reset();
            watch_.emplace(*cancellation_, httpGetFd(http_));
        }
    }

    bool cancelled() const { return cancellation_ != nullptr && cancellation_->requested(); }
    // Whether an exchange broke off: the scheduler silent past the limit, an answer cut short
    // (libcups gives up on a late body without asking back) or the user's cancel. libcups then
    // reports what it made of it, which may look like any other answer.
    bool gaveUp() const {
        return silent_ || cancelled() || httpGetStatus(http_) == HTTP_STATUS_ERROR;
    }

    // The failure of an exchange: the user's cancel, or the printer failure.
    [[noreturn]] void fail() const {
        if (cancelled()) {
            throw ECancelled();
        }
        throw EPrinter(EPrinter::Reason::InvalidPrinter);
    }

  private:
    // libcups asks whether to wait on once the scheduler has been silent for the limit.
    static int giveUp(http_t*, void* self) {
        static_cast<Connection*>(self)->silent_ = true;
        return 0;
    }

    Cancellation* cancellation_;
    http_t* http_ = nullptr;
    std::optional<SocketWatch> watch_;
    bool silent_ = false;
};

// A queue name split into the destination's name and instance.
struct DestName {
    QByteArray name;
    QByteArray instance;

    explicit DestName(const QString& queue) {
        const QStringList parts = queue.split(u'/');
        name = parts.at(0).toLocal8Bit();
        instance = parts.size() > 1 ? parts.at(1).toLocal8Bit() : QByteArray();
    }
    const char* instanceOrNull() const { return instance.isEmpty() ? nullptr : instance.data(); }
};

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoDeleter {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Dest = std::unique_ptr<cups_dest_t, DestDeleter>;
using DestInfo = std::unique_ptr<cups_dinfo_t, DestInfoDeleter>;
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// Whether the scheduler answers for the queue, as a printer or a class. cupsGetNamedDest falls
// back, when its own request fails, to listing every destination through a connection of
// libcups' own, which waits minutes for a scheduler that does not answer; this asks first through
// the connection that gives up.
bool schedulerKnows(Connection& connection, const DestName& name) {
    for (const char* folder : {"printers", "classes"}) {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/%s/%s", folder, name.name.constData());
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-name");
        connection.startExchange();
        const Ipp response(cupsDoRequest(connection.http(), request, "/"));
        if (response && ippGetStatusCode(response.get()) <= IPP_STATUS_OK_CONFLICTING) {
            return true;
        }
        if (connection.gaveUp() || !response) {
            return false;
        }
    }
    return false;
}

// The queue with the user's options for it (lpoptions), and what the scheduler says it supports.
struct Queue {
    Dest dest;
    DestInfo info;

    Queue(Connection& connection, const QString& queue) {
        const DestName name(queue);
        if (!schedulerKnows(connection, name)) {
            connection.fail();
        }
        connection.startExchange();
        dest.reset(
            cupsGetNamedDest(connection.http(), name.name.constData(), name.instanceOrNull()));
        if (dest) {
            connection.startExchange();
            info.reset(cupsCopyDestInfo(connection.http(), dest.get()));
        }
        if (!info) {
            connection.fail();
        }
    }
};

// The options of one job, freed with it.
class JobOptions {
  public:
    JobOptions() = default;
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    void set(const char* name, const char* value) {
        count_ = cupsAddOption(name, value, count_, &options_);
    }

    int count() const { return count_; }
    cups_option_t* options() const { return options_; }

  private:
    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

QPageLayout layoutOf(const cups_size_t& size) {
    // CUPS gives sizes and margins in hundredths of a millimetre.
    const auto mm = [](int hundredths) { return hundredths / 100.0; };
    return QPageLayout(QPageSize(QSizeF(mm(size.width), mm(size.length)), QPageSize::Millimeter,
                                 QString::fromUtf8(size.media), QPageSize::ExactMatch),
                       QPageLayout::Portrait,
                       QMarginsF(mm(size.left), mm(size.top), mm(size.right), mm(size.bottom)),
                       QPageLayout::Millimeter);
}

std::array<char, HTTP_MAX_URI> jobUri(int job) {
    std::array<char, HTTP_MAX_URI> uri{};
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), int(uri.size()), "ipp", nullptr, "localhost",
                     ippPort(), "/jobs/%d", job);
    return uri;
}

// Whether the scheduler holds the job's document: the job is not waiting for one, and it counts
// one or has gone on to print it.
bool jobHoldsDocument(Connection& connection, int job) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(job).data());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const std::array<const char*, 3> wanted{"job-state", "job-state-reasons",
                                                   "number-of-documents"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(wanted.size()), nullptr, wanted.data());
    connection.startExchange();
    const Ipp response(cupsDoRequest(connection.http(), request, "/jobs/"));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING) {
        return false;
    }
    ipp_attribute_t* reasons =
        ippFindAttribute(response.get(), "job-state-reasons", IPP_TAG_KEYWORD);
    if (reasons != nullptr && ippContainsString(reasons, "job-incoming")) {
        return false;
    }
    ipp_attribute_t* state = ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM);
    ipp_attribute_t* documents =
        ippFindAttribute(response.get(), "number-of-documents", IPP_TAG_INTEGER);
    return (documents != nullptr && ippGetInteger(documents, 0) > 0) ||
           (state != nullptr && ippGetInteger(state, 0) >= IPP_JSTATE_PROCESSING);
}

// The same, asked over a connection of its own: the one that carried the document may have
// broken after it went through.
bool jobHoldsDocument(Cancellation& cancellation, int job) {
    Connection asking(&cancellation);
    return asking.connected() && jobHoldsDocument(asking, job);
}

void cancelJob(Connection& connection, int job) {
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, jobUri(job).data());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    connection.startExchange();
    ippDelete(cupsDoRequest(connection.http(), request, "/jobs/"));
}

// A name that no other job has, so that the print's job can be found when the answer that gave
// its id is lost: the title (or the program's name) and a random UUID.
QByteArray uniqueJobName(const QString& title) {
    return (title.isEmpty() ? QStringLiteral("chisq") : title).toUtf8() + ' ' +
           QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

// The ids of the user's unfinished jobs named name, on every queue.
std::vector<int> jobsNamed(Connection& connection, const QByteArray& name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr,
                 "not-completed");
    static const std::array<const char*, 2> wanted{"job-id", "job-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(wanted.size()), nullptr, wanted.data());
    connection.startExchange();
    const Ipp response(cupsDoRequest(connection.http(), request, "/"));
    std::vector<int> jobs;
    if (!response) {
        return jobs;
    }
    // Each job's attributes are a group of their own, ended by a separator (an attribute with no
    // name) or by the end of the answer.
    int id = 0;
    bool named = false;
    for (ipp_attribute_t* attribute = ippFirstAttribute(response.get());;
         attribute = ippNextAttribute(response.get())) {
        const char* attributeName = attribute != nullptr ? ippGetName(attribute) : nullptr;
        if (attributeName == nullptr) {
            if (id > 0 && named) {
                jobs.push_back(id);
            }
            if (attribute == nullptr) {
                return jobs;
            }
            id = 0;
            named = false;
        } else if (std::strcmp(attributeName, "job-id") == 0) {
            id = ippGetInteger(attribute, 0);
        } else if (std::strcmp(attributeName, "job-name") == 0) {
            named = name == ippGetString(attribute, 0, nullptr);
        }
    }
}

// Cancels the print's job, so that it does not stay waiting for a document: by its id, or, with
// none (the answer to its creation lost, or no job made), by its name.
void withdrawJob(int job, const QByteArray& name) {
    Connection connection(nullptr);
    if (!connection.connected()) {
        return;
    }
    if (job > 0) {
        cancelJob(connection, job);
        return;
    }
    for (const int named : jobsNamed(connection, name)) {
        cancelJob(connection, named);
    }
}

// Sends the whole file as the job's one document; false when it did not go whole.
bool sendDocument(Connection& connection, const Queue& queue, int job, int fd, const char* title) {
    connection.startExchange();
    if (cupsStartDestDocument(connection.http(), queue.dest.get(), queue.info.get(), job, title,
                              CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        return false;
    }
    std::array<char, 65536> buffer;
    off_t offset = 0;
    bool whole = true;
    for (;;) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), offset);
        if (got == 0) {
            break;
        }
        connection.startExchange();
        if (got < 0 || cupsWriteRequestData(connection.http(), buffer.data(), size_t(got)) !=
                           HTTP_STATUS_CONTINUE) {
            whole = false;
            break;
        }
        offset += got;
    }
    connection.startExchange();
    // The scheduler's answer is not the last word: a connection lost after the document went
    // through says nothing of the job, which is asked for next.
    cupsFinishDestDocument(connection.http(), queue.dest.get(), queue.info.get());
    return whole;
}

} // namespace

// cupsGetDests2 would list every destination through a connection of libcups' own, which waits
// minutes for a scheduler that does not answer; asking for the default one by itself goes
// through this connection, with the same choice of the user's default (LPDEST, PRINTER,
// lpoptions, else the scheduler's).
std::optional<QString> CupsQueues::defaultQueue() const {
    Connection connection(&cancellation_);
    if (!connection.connected()) {
        return std::nullopt; // no scheduler, so no printer
    }
    connection.startExchange();
    const Dest dest(cupsGetNamedDest(connection.http(), nullptr, nullptr));
    if (!dest) {
        const ipp_status_t status = cupsLastError();
        if (connection.gaveUp() ||
            (status > IPP_STATUS_OK_CONFLICTING && status != IPP_STATUS_ERROR_NOT_FOUND)) {
            connection.fail();
        }
        return std::nullopt;
    }
    QString name = QString::fromLocal8Bit(dest->name);
    if (dest->instance != nullptr) {
        name += u'/' + QString::fromLocal8Bit(dest->instance);
    }
    return name;
}

QueuePaper CupsQueues::paper(const QString& queue) const {
    Connection connection(&cancellation_);
    if (!connection.connected()) {
        connection.fail();
    }
    const Queue dest(connection, queue);
    // The user's media option, else the printer's default size (media-default).
    const char* wanted = cupsGetOption("media", dest.dest->num_options, dest.dest->options);
    QByteArray printerDefault;
    if (wanted == nullptr) {
        connection.startExchange();
        if (ipp_attribute_t* media =
                cupsFindDestDefault(connection.http(), dest.dest.get(), dest.info.get(), "media")) {
            printerDefault = ippGetString(media, 0, nullptr);
            wanted = printerDefault.constData();
        }
    }
    // The name may be a PWG one, a legacy one ("Letter") or a PPD one.
    pwg_media_t* named = nullptr;
    if (wanted != nullptr) {
        named = pwgMediaForPWG(wanted);
        if (named == nullptr) {
            named = pwgMediaForLegacy(wanted);
        }
        if (named == nullptr) {
            named = pwgMediaForPPD(wanted);
        }
    }
    cups_size_t size{};
    connection.startExchange();
    if (wanted != nullptr &&
        cupsGetDestMediaByName(connection.http(), dest.dest.get(), dest.info.get(),
                               named != nullptr ? named->pwg : wanted, CUPS_MEDIA_FLAGS_DEFAULT,
                               &size)) {
        return {QString::fromUtf8(size.media), layoutOf(size)};
    }
    if (connection.gaveUp()) {
        connection.fail();
    }
    if (named != nullptr) {
        // A size the printer does not list: its own dimensions, and no margin known.
        std::strncpy(size.media, named->pwg, sizeof size.media - 1);
        size.width = named->width;
        size.length = named->length;
        return {QString::fromUtf8(size.media), layoutOf(size)};
    }
    // A queue that names no paper at all (a raw queue): A4, with no margin known.
    return {QStringLiteral("iso_a4_210x297mm"),
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())};
}

void CupsQueues::print(const QString& queue, int fd, const QString& media,
                       const QString& title) const {
    Connection connection(&cancellation_);
    if (!connection.connected()) {
        connection.fail();
    }
    const Queue dest(connection, queue);
    JobOptions options;
    // The defaults the user keeps for the queue (lpoptions) apply, as they do for lp; the paper
    // is the one the document was laid out on.
    for (int i = 0; i < dest.dest->num_options; ++i) {
        options.set(dest.dest->options[i].name, dest.dest->options[i].value);
    }
    options.set("media", media.toUtf8().constData());
    const QByteArray titleText = title.toUtf8();
    const QByteArray name = uniqueJobName(title);
    int job = 0;
    connection.startExchange();
    try {
        if (cupsCreateDestJob(connection.http(), dest.dest.get(), dest.info.get(), &job,
                              name.constData(), options.count(),
                              options.options()) > IPP_STATUS_OK_CONFLICTING ||
            job <= 0 || !sendDocument(connection, dest, job, fd, titleText.constData()) ||
            !jobHoldsDocument(cancellation_, job)) {
            connection.fail();
        }
    } catch (...) {
        // Whatever the scheduler holds of the job, it must not stay waiting for a document. After
        // the user's cancel nobody waits for the answer, so the window is not kept waiting
        // either: the job is withdrawn on a thread of its own, within the usual limit.
        if (connection.cancelled()) {
            std::thread(withdrawJob, job, name).detach();
        } else {
            withdrawJob(job, name);
        }
        throw;
    }
}

} // namespace chisq
