#pragma once
// After a download: the records this workstation uploaded since the last download that came back
// otherwise. The later upload wins, as always; the seller is only told which of its changes lost —
// changed again by another workstation, or gone (deleted elsewhere, or the change was not taken).

#include <QList>
#include <QString>
#include <QStringList>

namespace syncconflicts {

struct Conflict {
    enum Kind { Product, Order, Supplier } kind = Product;
    QString key;
    QString label; // item number and name, order number and buyer, supplier name
    bool gone = false;
};

// uploaded: update.upd before the download emptied it; pending: this workstation's edits since, whose
// keys are left out (it changed them again itself). The lists are the rebuilt ones.
QList<Conflict> find(const QStringList &uploaded, const QStringList &pending, const QStringList &products,
                     const QStringList &orders, const QStringList &suppliers);

// The message naming the first `shown` records of each group and how many more; empty when there are
// none. With shown < 0 every record is named.
QString message(const QList<Conflict> &conflicts, int shown = 5);

} // namespace syncconflicts
