#pragma once
// The stock this workstation last received from the service or sent to it (stock.base: its id, then
// its entries). stock.data always equals the base plus this workstation's own movements since, so a
// download keeps those movements (it rebases them onto the new stock) and an upload sends them with
// the base's id for the service to merge.

#include <QString>
#include <QStringList>

namespace stockbase {

struct Base {
    QString id; // a stamp (downloaded) or a transfer token (sent)
    QStringList entries;
};

// The base of the folder. Without stock.base the stock as it stands is the base (nothing of this
// workstation's own waits to be sent), under the stamp in stock.data's first line.
Base load(const QString &folder, const QStringList &stockLines);
// stock.base's lines for a base.
QStringList linesOf(const Base &base);
// Writes stock.base from stock.data when there is none yet, so that later postings count as movements.
bool ensure(const QString &folder, const QStringList &stockLines);

// stock.data after a download: the downloaded lines (first line with the new stamp) plus what the
// local stock moved since the base.
QStringList rebased(const QStringList &downloaded, const QStringList &local, const Base &base);

// The base an upload leaves: the stock text its "9" lines carried, under its transfer token; nothing
// (an empty id) when the lines carried no stock.
Base sentBy(const QStringList &sentLines, const QString &token);

} // namespace stockbase
