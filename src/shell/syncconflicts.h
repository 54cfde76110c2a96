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
    bool refused = false; // the service could not read the change (gone as well)
};

// uploaded: update.upd before the download emptied it; pending: this workstation's edits since, whose
// keys are left out (it changed them again itself). The lists are the rebuilt ones.
QList<Conflict> find(const QStringList &uploaded, const QStringList &pending, const QStringList &products,
                     const QStringList &orders, const QStringList &suppliers);

// The records of the service's answer to which lines of an upload it left out ("D" or "R" and the
// line's code and key, one a line), named from the lists or else from what was uploaded.
QList<Conflict> leftOut(const QStringList &answer, const QStringList &uploaded, const QStringList &products,
                        const QStringList &orders, const QStringList &suppliers);

// The message naming the first `shown` records of each group and how many more; empty when there are
// none. With shown < 0 every record is named.
QString message(const QList<Conflict> &conflicts, int shown = 5);

} // namespace syncconflicts
