#pragma once
// Protects what the service must keep but never in the clear (password keys, data keys, session
// secrets): AES-256-GCM under a key kept in its own file, outside the database.

#include <QByteArray>
#include <QString>

class Vault {
public:
    // Reads the key file, creating it (owner read/write only, synced to disk) when createIfMissing
    // and it is absent. Refused when anyone but the owner may read or write it.
    bool load(const QString &keyFile, bool createIfMissing, QString *error);
    bool isLoaded() const { return m_key.size() == 32; }
    // Text form "v2:" + base64(nonce | cipher text | tag). row names where the value is kept (table,
    // merchant, account) and is bound to it as associated data: moved to another row, it does not open.
    QString seal(const QString &plain, const QString &row) const;
    // ok is false when the text was not sealed with this key for this row.
    QString open(const QString &sealed, const QString &row, bool *ok) const;
    // Values of older databases: "v1:", bound to no row. Only read, to seal them again.
    static bool isUnbound(const QString &sealed) { return sealed.startsWith(QLatin1String("v1:")); }
    QString openUnbound(const QString &sealed, bool *ok) const;
    QString sealUnbound(const QString &plain) const;

    static QByteArray randomBytes(int count);

private:
    QString sealWith(const QString &prefix, const QString &plain, const QByteArray &aad) const;
    QString openWith(const QString &prefix, const QString &sealed, const QByteArray &aad, bool *ok) const;

    QByteArray m_key;
};
