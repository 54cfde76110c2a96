#pragma once
// Runs the print programs of the build on a job file in a temporary program folder, and reads PDFs back
// with poppler's tools.

#include "storage/ansi.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct ProgramResult {
    int exitCode = -1;
    QString errors;
};

inline ProgramResult runPrintProgram(const QString &program, const QString &folder, const QStringList &args,
                                     const QString &cupsServer = QStringLiteral("127.0.0.1:1")) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLMART_HOME"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("QM_BINARY_DIR") + QStringLiteral("/bin/") + program, args);
    ProgramResult r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A job file in GBK with CR LF line ends, as shopdesk writes it.
inline bool writeJobFile(const QString &path, const QStringList &lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(ansi::fromUnicode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))) > 0;
}

// poppler's tool output on a PDF file; "" when it fails.
inline QString poppler(const char *tool, const QStringList &args) {
    QProcess p;
    p.start(QString::fromLatin1(tool), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF (pages first to last, 0 meaning all), with layout kept.
inline QString pdfText(const QString &pdf, int first = 0, int last = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
             << QString::number(last);
    return poppler("pdftotext", args << pdf << QStringLiteral("-"));
}

inline int pdfPages(const QString &pdf) {
    for (const QString &line : poppler("pdfinfo", {pdf}).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// Text without any white space, for text that may wrap anywhere.
inline QString squeezed(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}
