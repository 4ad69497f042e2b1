#pragma once

// A CUPS scheduler of the test's own: cupsd in the foreground with every folder and its socket
// in a temporary folder, so that the machine's printing setup is neither used nor changed.
// CUPS_SERVER points the test process (and the tools it runs) at it. Its queues use a backend of
// its own, "capture", which writes each job's bytes unchanged to a file of the capture folder:
// job-<id>.pdf, once complete, beside job-<id>.options, the job's options. The queues are raw, or
// described by a PPD that takes PDF as it is.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <signal.h>
#include <sys/prctl.h>

namespace chisq::test {

class CupsScheduler {
  public:
    static constexpr const char* queueName = "RAW";

    CupsScheduler() {
        if (!dir_.isValid()) {
            failure_ = QStringLiteral("no temporary folder");
            return;
        }
        // The backend runs as the unprivileged user lp and needs to reach the temporary folder;
        // cupsd runs no program from a folder that others may write.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::ExeOther);
        for (const char* folder :
             {"conf", "spool", "cache", "state", "log", "tmp", "bin", "bin/backend", "capture"}) {
            QDir(dir_.path()).mkdir(folder);
        }
        QFile::setPermissions(path("tmp"), QFile::Permissions(0x7777));
        QFile::setPermissions(path("capture"), QFile::Permissions(0x7777));
        writeServerBin();
        writeConfiguration();
        qputenv("CUPS_SERVER", path("socket").toLocal8Bit());
        start();
    }

    ~CupsScheduler() { stop(); }

    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    bool running() const { return failure_.isEmpty() && cupsd_.state() == QProcess::Running; }
    // Why the scheduler is not running.
    const QString& failure() const { return failure_; }

    // Ends the scheduler as a system shutdown or a crash would: at once, with no clean-up.
    void stop() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.kill();
            cupsd_.waitForFinished(10000);
        }
    }

    // Starts the scheduler again on the same folders; true once it answers.
    bool restart() {
        stop();
        failure_.clear();
        start();
        return running();
    }

    // The socket the scheduler listens on.
    QString socket() const { return path("socket"); }

    // Stops the scheduler where it is, as a hung one would be: it keeps its socket and answers
    // nothing until thawed.
    void freeze() const { kill(pid_t(cupsd_.processId()), SIGSTOP); }
    void thaw() const { kill(pid_t(cupsd_.processId()), SIGCONT); }

    // Runs a CUPS command-line tool against this scheduler; true when it succeeded.
    static bool run(const QString& program, const QStringList& arguments,
                    QString* output = nullptr) {
        QProcess process;
        process.start(program, arguments);
        const bool finished = process.waitForFinished(60000);
        if (output != nullptr) {
            *output =
                QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        }
        return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // A raw queue on the capture backend, accepting jobs and made the default destination.
    bool addDefaultRawQueue() const {
        return run("lpadmin", {"-p", queueName, "-v", "capture:" + path("capture"), "-E"}) &&
               run("lpadmin", {"-d", queueName});
    }

    // A queue on the capture backend described by the PPD text, accepting jobs.
    bool addPpdQueue(const QString& name, const QByteArray& ppd) const {
        QFile file(path(name + ".ppd"));
        if (!file.open(QIODevice::WriteOnly) || file.write(ppd) != ppd.size()) {
            return false;
        }
        file.close();
        return run("lpadmin",
                   {"-p", name, "-v", "capture:" + path("capture"), "-P", file.fileName(), "-E"});
    }

    // The options the capture backend got with the job whose document it wrote at path.
    static QString jobOptions(const QString& capturedJob) {
        QFile file(
            QString(capturedJob).replace(QStringLiteral(".pdf"), QStringLiteral(".options")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

    // True once no job of the scheduler is waiting or printing.
    static bool idle() {
        QString jobs;
        return run("lpstat", {"-o"}, &jobs) && jobs.trimmed().isEmpty();
    }

    // Every job the scheduler took, finished or not, one line each.
    static QStringList jobsTaken() {
        QString jobs;
        run("lpstat", {"-W", "all", "-o"}, &jobs);
        return jobs.split('\n', Qt::SkipEmptyParts);
    }

    // The files the capture backend wrote, oldest job first, once every job is finished.
    QStringList capturedJobs() const {
        for (int waited = 0; waited < 1200 && !idle(); ++waited) {
            QTest::qWait(100);
        }
        QStringList files;
        const QDir capture(path("capture"));
        for (const QString& name :
             capture.entryList({"job-*.pdf"}, QDir::Files, QDir::Time | QDir::Reversed)) {
            files << capture.filePath(name);
        }
        return files;
    }

    // Removes what the capture backend wrote.
    void clearCapture() const {
        const QDir capture(path("capture"));
        for (const QString& name : capture.entryList(QDir::Files | QDir::Hidden)) {
            QFile::remove(capture.filePath(name));
        }
    }

    QString errorLog() const {
        QFile log(path("log/error_log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

  private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // The system's programs, and the capture backend beside its own.
    void writeServerBin() {
        for (const char* folder : {"filter", "daemon", "cgi-bin", "notifier", "monitor"}) {
            QFile::link(QStringLiteral("/usr/lib/cups/") + folder, path("bin/") + folder);
        }
        QFile backend(path("bin/backend/capture"));
        backend.open(QIODevice::WriteOnly);
        backend.write("#!/bin/sh\n"
                      "# With no argument a backend lists its devices; with five or six it prints\n"
                      "# job $1, from the file $6 or else from standard input.\n"
                      "if [ $# -eq 0 ]; then echo 'file capture \"Unknown\" \"Capture\"'; exit 0; "
                      "fi\n"
                      "umask 022\n"
                      "dir=${DEVICE_URI#capture:}\n"
                      "printf '%s\\n' \"$5\" >\"$dir/job-$1.options\"\n"
                      "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi >\"$dir/.job-$1\" &&\n"
                      "    mv \"$dir/.job-$1\" \"$dir/job-$1.pdf\"\n");
        backend.close();
        backend.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                               QFile::ExeOther);
    }

    void writeConfiguration() {
        QFile files(path("conf/cups-files.conf"));
        files.open(QIODevice::WriteOnly);
        files.write(QStringLiteral("ServerRoot %1\nRequestRoot %2\nTempDir %3\nCacheDir %4\n"
                                   "StateDir %5\nAccessLog %6\nErrorLog %7\nPageLog %8\n"
                                   "ServerBin %9\n"
                                   "DataDir /usr/share/cups\nUser lp\nGroup lp\n")
                        .arg(path("conf"), path("spool"), path("tmp"), path("cache"), path("state"),
                             path("log/access_log"), path("log/error_log"), path("log/page_log"),
                             path("bin"))
                        .toLocal8Bit());
        QFile daemon(path("conf/cupsd.conf"));
        daemon.open(QIODevice::WriteOnly);
        daemon.write(QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\n"
                                    "DirtyCleanInterval 0\n"
                                    "<Location />\nOrder allow,deny\nAllow all\n</Location>\n")
                         .arg(path("socket"))
                         .toLocal8Bit());
    }

    void start() {
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes must not leave its scheduler behind.
        cupsd_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        cupsd_.start("cupsd",
                     {"-f", "-c", path("conf/cupsd.conf"), "-s", path("conf/cups-files.conf")});
        if (!cupsd_.waitForStarted(10000)) {
            failure_ = QStringLiteral("cupsd does not start: ") + cupsd_.errorString();
            return;
        }
        QString status;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (cupsd_.state() == QProcess::NotRunning) {
                failure_ = QStringLiteral("cupsd stopped: ") +
                           QString::fromLocal8Bit(cupsd_.readAll()) + errorLog();
                return;
            }
            if (run("lpstat", {"-r"}, &status) && status.contains("is running")) {
                return;
            }
            QTest::qWait(100);
        }
        failure_ = QStringLiteral("cupsd does not answer on its socket: ") + status;
    }

    QTemporaryDir dir_;
    QProcess cupsd_;
    QString failure_;
};

} // namespace chisq::test
