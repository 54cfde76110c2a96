#pragma once
// Growth bound for expansions. Parameters, items and replacement templates can multiply text
// ("$_", a value holding the next key); past this size an expansion is left undone instead of
// exhausting memory. A million characters is far beyond any shop platform's description limit.

#include <QString>
#include <QStringList>

inline constexpr qsizetype kMaxTextLength = qsizetype(1) << 20;

// Total length of the lines.
qsizetype totalLength(const QStringList &lines);

// Replaces every occurrence of key in line by value when the list's total length (kept in total)
// stays within kMaxTextLength; otherwise leaves the line as it is. Values are inserted as they stand.
// True when the line changed.
bool replaceAllBounded(QString &line, QStringView key, QStringView value, qsizetype &total);
