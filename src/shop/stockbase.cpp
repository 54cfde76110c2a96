/*
 * Holds the stock against which this workstation's own movements are measured. load yields a Base
 * from disk or from the given stock lines, and linesOf turns a Base back into file lines. rebased
 * merges downloaded and local entries against it, and sentBy builds the next one from uploaded
 * lines.
 */
#include "shop/stockbase.h"

#include "storage/stocktext.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QFile>

namespace stockbase {

namespace {

QString path(const QString &folder) {
    return Workspace(folder).stockBaseFile();
}

QString stampOf(const QStringList &stockLines) {
    // A short first line yields fewer than ten characters, so the size is tested too.
    const QString stamp = stockLines.value(0).mid(8, 10);
    return stocktext::isBaseId(stamp) && stamp.size() == 10 ? stamp : QStringLiteral("0000000000");
}

} // namespace

// An unreadable stock.base, or one without a valid id, also falls back to the given lines.
Base load(const QString &folder, const QStringList &stockLines) {
    QStringList lines;
    if (QFile::exists(path(folder)) && loadTextFile(path(folder), lines) &&
        stocktext::isBaseId(lines.value(0)))
        return {lines.first(), lines.mid(1)};
    return {stampOf(stockLines), stockLines.mid(1)};
}

QStringList linesOf(const Base &base) {
    return QStringList{base.id} + base.entries;
}

bool ensure(const QString &folder, const QStringList &stockLines) {
    if (QFile::exists(path(folder)))
        return true;
    return saveTextFile(path(folder), linesOf(load(folder, stockLines)));
}

QStringList rebased(const QStringList &downloaded, const QStringList &local, const Base &base) {
    return QStringList{downloaded.value(0)} + stocktext::merge(downloaded.mid(1), local.mid(1), base.entries);
}

Base sentBy(const QStringList &sentLines, const QString &token) {
    QString text;
    bool seen = false;
    for (const QString &line : sentLines) {
        if (!line.startsWith(u'9') || !stocktext::baseIdOf(line).isEmpty())
            continue;
        seen = true;
        // The pieces are joined without a separator before parsing: "9ab" and "9cd" give "abcd".
        text += line.mid(1);
    }
    if (!seen)
        return {};
    return {token, stocktext::entriesOf(text)};
}

} // namespace stockbase
