#pragma once

// A CUPS scheduler of the test's own: cupsd in the foreground with every folder and its socket
// in a temporary folder, so that the machine's printing setup is neither used nor changed.
// CUPS_SERVER points the test process (and the tools it runs) at it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace chisq::test {

class CupsScheduler {
  public:
    CupsScheduler() {
        if (!dir_.isValid()) {
            failure_ = QStringLiteral("no temporary folder");
            return;
        }
        // The filters run as the unprivileged user lp and need to reach the temporary folder.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup |
                                               QFile::ReadOther | QFile::ExeOther);
        for (const char* folder : {"conf", "spool", "cache", "state", "log", "tmp"}) {
            QDir(dir_.path()).mkdir(folder);
        }
        QFile::setPermissions(path("tmp"), QFile::Permissions(0x7777));
        writeConfiguration();
        qputenv("CUPS_SERVER", path("socket").toLocal8Bit());
        start();
    }

    ~CupsScheduler() {
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(10000)) {
                cupsd_.kill();
                cupsd_.waitForFinished(10000);
            }
        }
    }

    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    bool running() const { return failure_.isEmpty(); }
    // Why the scheduler is not running.
    const QString& failure() const { return failure_; }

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

    // A cups-pdf queue named PDF, made the default destination.
    static bool addDefaultPdfQueue() {
        return run("lpadmin", {"-p", "PDF", "-v", "cups-pdf:/", "-m",
                               "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd", "-E"}) &&
               run("lpadmin", {"-d", "PDF"});
    }

    // True once no job of the scheduler is waiting or printing.
    static bool idle() {
        QString jobs;
        return run("lpstat", {"-o"}, &jobs) && jobs.trimmed().isEmpty();
    }

    QString errorLog() const {
        QFile log(path("log/error_log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

  private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    void writeConfiguration() {
        QFile files(path("conf/cups-files.conf"));
        files.open(QIODevice::WriteOnly);
        files.write(QStringLiteral("ServerRoot %1\nRequestRoot %2\nTempDir %3\nCacheDir %4\n"
                                   "StateDir %5\nAccessLog %6\nErrorLog %7\nPageLog %8\n"
                                   "ServerBin /usr/lib/cups\n"
                                   "DataDir /usr/share/cups\nUser lp\nGroup lp\n")
                        .arg(path("conf"), path("spool"), path("tmp"), path("cache"), path("state"),
                             path("log/access_log"), path("log/error_log"), path("log/page_log"))
                        .toLocal8Bit());
        QFile daemon(path("conf/cupsd.conf"));
        daemon.open(QIODevice::WriteOnly);
        daemon.write(QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\nBrowsing No\n"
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
