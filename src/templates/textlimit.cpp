/*
 * Measures lines and does literal replacements under a length cap, keeping the caller's running
 * total in step.
 */
#include "templates/textlimit.h"

qsizetype totalLength(const QStringList &lines) {
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size();
    return total;
}

bool replaceAllBounded(QString &line, QStringView key, QStringView value, qsizetype &total) {
    if (key.isEmpty())
        return false;
    const qsizetype count = line.count(key);
    if (count == 0)
        return false;
    // Negative when value is shorter: three hits of a 5-character key, replaced by 2 characters,
    // give -9.
    const qsizetype growth = count * (value.size() - key.size());
    if (total + growth > kMaxTextLength)
        return false;
    line.replace(key.data(), key.size(), value.data(), value.size());
    total += growth;
    return true;
}
