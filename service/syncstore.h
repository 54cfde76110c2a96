#pragma once
// The shops' data sets in the service database: product, order and supplier records per set, the
// stock text and each set's version stamp. Records are kept open (the service has to read their keys)
// and sealed with the shop's data key only when a snapshot is served.

#include "stockstore.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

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
    // What one upload's transaction works with: the shop's set sizes and stamps as it found them,
    // the product keys it looked up and the sets it changed.
    struct SetState {
        qint64 records = 0;
        qint64 lastOrdinal = 0;
        QString stamp;
        bool changed = false;
        bool sizeChanged = false;
    };
    struct Upload {
        qint64 merchant = 0;
        QStringList productSets;
        QHash<QString, SetState> sets;
        // Product key to the set holding it, empty when none does.
        QHash<QString, QString> located;
        // Changes to records the set no longer holds, as code and key.
        QStringList *leftOut = nullptr;
        void missed(const CloudChange &c) const {
            if (leftOut)
                *leftOut << c.code + c.key;
        }
    };

    // Keeps other instances' uploads of this shop out until this transaction ends.
    bool lockShop(qint64 merchant, QString *error);
    bool loadSets(Upload &u, QString *error);
    // The product set holding key, empty when none does.
    bool findProduct(const Upload &u, const QString &key, QString *set, QString *error) const;
    // Changes or deletes a product this upload has not met yet by its key alone; set names the set
    // that held it, empty when none did.
    bool changeUnlocated(Upload &u, const CloudChange &c, QString *set, QString *error);
    bool applyProduct(Upload &u, const CloudChange &c, QString *error);
    bool applyListed(Upload &u, const CloudChange &c, QString *error);
    // The upload's stock merged against the base it names, stored, and kept under its token.
    bool writeStock(qint64 merchant, const QString &token, const StockStore::Sent &sent, QString *stock,
                    QString *error);
    bool advanceStamps(Upload &u, QString *error);
    bool storeSizes(const Upload &u, QString *error);
    // Set sizes of databases made before they were kept, counted once from the records.
    bool countSets(QString *error);
    // Drops from changes what the finished upload with this token already applied.
    bool dropReplayed(qint64 merchant, const QString &token, QList<CloudChange> *changes,
                      QStringList *doneLines, QString *doneStock, bool *found, QString *error) const;
    bool rememberUpload(qint64 merchant, const QString &token, const QStringList &doneLines,
                        const QString &stock, bool known, QString *error);
    bool run(const QString &sql, const QVariantList &values, QString *error, int *affected = nullptr);

    Store &m_store;
    StockStore m_stocks;
};
