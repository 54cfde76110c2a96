#pragma once
// Records are single lines with one-character separators, read field by field from the left.

#include <QString>
#include <QStringView>

// Takes the text up to the next separator and moves past it; the rest of the text when there is none.
inline QString takeField(QStringView &rest, QChar separator) {
    const qsizetype at = rest.indexOf(separator);
    if (at < 0) {
        const QString field = rest.toString();
        rest = QStringView();
        return field;
    }
    const QString field = rest.left(at).toString();
    rest = rest.mid(at + 1);
    return field;
}
