/*
 * Drives the X desktop through xdotool and xclip run as child processes. The application's event
 * loop keeps running meanwhile, so the window can take the pointer events and answer xclip's
 * clipboard requests while the tool works. A tool that fails, or runs beyond thirty seconds, fails
 * the current test through QTest::qFail. Its output is then returned empty.
 */
#include "support/window/x_desktop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace chisq::test {

namespace {

// Runs a program to its end with the event loop running, and returns its standard output.
QByteArray runWithEventLoop(const QString& program, const QStringList& arguments,
                            const QByteArray& input = {}) {
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // After thirty seconds the loop ends anyway; a process still running then counts as failed.
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    // Only non-null input is written, and the write channel is then closed so the tool sees end of
    // input.
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    // A program that failed to start is not running, so no loop is run for it.
    if (process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString failure = program + u' ' + arguments.join(u' ') +
                                QStringLiteral(" failed: ") +
                                QString::fromLocal8Bit(process.readAllStandardError());
        QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

void xdotool(const QStringList& arguments) {
    runWithEventLoop(QStringLiteral("xdotool"), arguments);
}

void xClick(QPoint global, int button) {
    // With --sync, xdotool waits until the pointer has arrived before it clicks.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
             QString::number(global.y()), QStringLiteral("click"), QString::number(button)});
}

QByteArray readXClipboard(const QString& target) {
    return runWithEventLoop(QStringLiteral("xclip"),
                            {QStringLiteral("-o"), QStringLiteral("-selection"),
                             QStringLiteral("clipboard"), QStringLiteral("-t"), target});
}

// xclip stays in the background, serving the clipboard until another program takes it, and
// ends with the X server at the latest.
void putOnXClipboard(const QByteArray& bytes, const QString& target) {
    // The bytes go to xclip's standard input; the call returns once that foreground xclip process
    // has ended.
    runWithEventLoop(QStringLiteral("xclip"),
                     {QStringLiteral("-i"), QStringLiteral("-selection"),
                      QStringLiteral("clipboard"), QStringLiteral("-t"), target},
                     bytes);
}

} // namespace chisq::test
