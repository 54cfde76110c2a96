#pragma once
// The change lines of an upload the service left out, kept per merchant and transfer token a few days
// so that the workstation that sent them can ask which of its lines were not taken and why.

#include <QList>
#include <QString>

class Store;

class LeftOutStore {
public:
    explicit LeftOutStore(Store &store);

    bool ensureSchema(QString *error);

    static constexpr qint64 kKeepDays = 8;

    enum class Reason : char { Deleted = 'D', Refused = 'R' };
    struct Entry {
        Reason reason = Reason::Refused;
        QString head; // the line's code and key (its first 9 characters)
    };

    // Recorded once per merchant, token and line: a resent upload does not list a line twice.
    bool add(qint64 merchant, const QString &token, const Entry &entry, QString *error);
    QList<Entry> of(qint64 merchant, const QString &token, QString *error) const;

private:
    Store &m_store;
};
