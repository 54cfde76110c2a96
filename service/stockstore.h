#pragma once
// The stock texts a workstation may name as the base of its stock: every stock version the service
// stored (by its stamp) and the stock each upload sent (by its transfer token), kept a few days. An
// upload's stock is merged against its base instead of replacing what the other workstations moved.

#include <QList>
#include <QString>
#include <optional>

class Store;
struct CloudChange;

class StockStore {
public:
    explicit StockStore(Store &store);

    bool ensureSchema(QString *error);

    // How long a base stays known. A workstation whose base is older falls back to replacing the stock.
    static constexpr qint64 kKeepDays = 8;

    // The stock lines of one upload.
    struct Sent {
        bool seen = false;
        QString baseId; // empty: an older workstation, the stock replaces the shop's stock whole
        QString text;
    };
    // The base line and the stock text of the "9" lines; a malformed base id counts as none.
    static Sent collect(const QList<CloudChange> &changes);

    // The stock to store for this upload. A token already seen (an upload sent again) is merged against
    // the stock its earlier attempt sent, so nothing is counted twice.
    bool merged(qint64 merchant, const Sent &sent, const QString &token, const QString &current,
                QString *result, QString *error) const;
    // Keeps a stock text under a stamp or token, and forgets what is older than kKeepDays.
    bool remember(qint64 merchant, const QString &id, const QString &text, QString *error);

private:
    // nullopt when the id is not known (or a database error, then error is set).
    std::optional<QString> text(qint64 merchant, const QString &id, QString *error) const;

    Store &m_store;
};
