#pragma once
// Runs "shopservice admin <args>" against a test's database and waits for it (30 s at most).

#include <QProcess>
#include <QString>
#include <QStringList>

// The exit code, or -1 when it did not finish; out (when given) gets its trimmed standard output.
inline int runServiceAdmin(const QString &program, const QStringList &dbArgs, const QStringList &args,
                           QString *out = nullptr) {
    QProcess p;
    p.start(program, QStringList{QStringLiteral("admin")} + dbArgs + args);
    if (!p.waitForFinished(30000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitCode();
}
