/*
 * Reads the names the X server holds for a widget's top-level window by running xprop on its
 * native window id and picking the quoted values out of the text xprop prints. Off an X server,
 * xWindowNamesOf returns empty names without starting a process. quotedValues does the parsing for
 * one property at a time, and xWindowNamesOf runs xprop once for all three properties and then
 * parses that one output three times.
 */
#include "support/window/x_window_names.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

namespace chisq::test {

namespace {

// The quoted strings of one line of xprop's output, `NAME(TYPE) = "a", "b"`, with xprop's
// escapes undone.
QStringList quotedValues(const QString& output, const QString& property) {
    QStringList values;
    for (const QString& line : output.split(u'\n')) {
        // The "(" keeps a property whose name merely begins with the asked name from matching, so
        // WM_NAME never picks up a line such as WM_NAME_X(...).
        if (!line.startsWith(property + u'(')) {
            continue;
        }
        // Matches a double quote, then any run of characters that are neither quote nor backslash,
        // or a backslash with the character after it, then the closing quote; group 1 is the text
        // between the quotes, so `"a\"b"` captures `a\"b`.
        static const QRegularExpression quoted(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
        for (const QRegularExpressionMatch& match : quoted.globalMatch(line)) {
            QString value = match.captured(1);
            value.replace(QStringLiteral("\\\""), QStringLiteral("\""));
            value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            values << value;
        }
    }
    return values;
}

} // namespace

bool onXServer() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

XWindowNames xWindowNamesOf(const QWidget& window) {
    if (!onXServer()) {
        return {};
    }
    QProcess xprop;
    // window() climbs to the top-level widget, whose winId is the X window id, passed in decimal
    // to xprop's -id.
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window.window()->winId()),
                 QStringLiteral("WM_NAME"), QStringLiteral("_NET_WM_NAME"),
                 QStringLiteral("WM_CLASS")});
    // Blocks until xprop exits, so the whole output is there to read.
    xprop.waitForFinished();
    const QString output = QString::fromUtf8(xprop.readAllStandardOutput());
    // value(0) gives an empty QString when the property is absent; WM_CLASS keeps every value,
    // instance name first.
    return {quotedValues(output, QStringLiteral("WM_NAME")).value(0),
            quotedValues(output, QStringLiteral("_NET_WM_NAME")).value(0),
            quotedValues(output, QStringLiteral("WM_CLASS"))};
}

} // namespace chisq::test
