#pragma once

// Reading a printed PDF back with poppler's command-line tools: its pages, its text as laid out,
// and every word with its box in points (origin top-left).

#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace chisq::test {

struct PdfWord {
    int page = 0; // from 1
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    QString text;
};

// The standard output of a program that must succeed; empty when it could not run.
inline QString outputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int pdfPageCount(const QString& path) {
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(outputOf("pdfinfo", {path}));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// The size of the first page in points; empty when it cannot be read.
inline QSizeF pdfPageSize(const QString& path) {
    const QRegularExpression size(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = size.match(outputOf("pdfinfo", {path}));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

// The text of the pages first to last (all when 0), as pdftotext -layout places it.
inline QString pdfLayoutText(const QString& path, int first = 0, int last = 0) {
    QStringList arguments{QStringLiteral("-layout")};
    if (first > 0) {
        arguments << "-f" << QString::number(first) << "-l" << QString::number(last);
    }
    return outputOf("pdftotext", arguments << path << "-");
}

inline QVector<PdfWord> pdfWords(const QString& path) {
    const QString html = outputOf("pdftotext", {"-bbox", path, "-"});
    const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QVector<PdfWord> words;
    int page = 0;
    for (const QRegularExpressionMatch& match : item.globalMatch(html)) {
        if (match.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.append({page, match.captured(1).toDouble(), match.captured(2).toDouble(),
                      match.captured(3).toDouble(), match.captured(4).toDouble(),
                      match.captured(5)});
    }
    return words;
}

} // namespace chisq::test
