#include "templates/textlimit.h"

qsizetype totalLength(const QStringList &lines) {
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size();
    return total;
}

void replaceAllBounded(QString &line, const QString &key, const QString &value, qsizetype &total) {
    if (key.isEmpty())
        return;
    const qsizetype count = line.count(key);
    if (count == 0)
        return;
    const qsizetype growth = count * (value.size() - key.size());
    if (total + growth > kMaxTextLength)
        return;
    line.replace(key, value);
    total += growth;
}
