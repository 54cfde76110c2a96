#pragma once
// The history list of posted stock documents, built from the document index lines
// (status|blocks|key|amount/worker|kind|remark|size; their fields are read by stockdocs::indexField).

#include <QString>
#include <QStringList>

namespace history {

// The history item of one index line, or "" when the line is no longer live (status "0") or
// too short to be an index line.
QString item(const QString &indexLine);

// The history items of a document index, newest (last) first.
QStringList items(const QStringList &index);

// The key of a history item: its first 17 characters without spaces, "/" and ":".
QString keyOf(const QString &item);

} // namespace history
