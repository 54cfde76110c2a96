#pragma once
// The shops' data sets in the service database: product, order and supplier records per set, the
// stock text and each set's version stamp. Records are kept open (the service has to read their keys)
// and sealed with the shop's data key only when a snapshot is served.

#include "stockstore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Store;

// One change line as the service applies it: code, key and the opened record.
struct CloudChange {
    QChar code;
    QString key;
    QString record;
};

class SyncStore {
public:
    explicit SyncStore(Store &store);

    // Creates the tables when they are missing (older databases have none yet).
    bool ensureSchema(QString *error);

    // The set's stamp, "0000000000" when it was never changed.
    QString stamp(qint64 merchant, const QString &name) const;
    // Key and record of every record of a set: product sets by item number, orders and suppliers in
    // the order they were added.
    QList<QPair<QString, QString>> records(qint64 merchant, const QString &name) const;
    QString stockText(qint64 merchant) const;

    // Applies the changes of one upload in one transaction and advances the stamps of the sets that
    // changed. productSets are the shop's product sets in list order. The upload is remembered by its
    // transfer token in the same transaction: a later upload with that token (a workstation that never
    // saw the last acknowledgement sends everything again) applies only the lines the remembered one
    // did not hold. False (nothing applied) on a database error.
    // leftOut gets the code and key of every change to a record the set no longer holds (deleted by
    // another workstation): acknowledged, but nothing to apply it to.
    bool apply(qint64 merchant, const QString &token, const QStringList &productSets,
               const QList<CloudChange> &changes, QString *error, int *skipped = nullptr,
               QStringList *leftOut = nullptr);

    // How long a finished upload is remembered; a replay needs a live session, which lasts no longer.
    static constexpr qint64 kFinishedUploadDays = 8;

    // The product set a new product goes to: the one holding the fewest records, the earliest of
    // equals.
    static QString placeProduct(const QStringList &productSets, const QHash<QString, qint64> &counts);

private:
    // Drops from changes what the finished upload with this token already applied.
    bool dropReplayed(qint64 merchant, const QString &token, QList<CloudChange> *changes,
                      QStringList *doneLines, QString *doneStock, bool *found, QString *error) const;
    bool rememberUpload(qint64 merchant, const QString &token, const QStringList &doneLines,
                        const QString &stock, bool known, QString *error);

    Store &m_store;
    StockStore m_stocks;
};
