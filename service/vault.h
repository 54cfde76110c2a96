#pragma once
// Protects what the service must keep but never in the clear (password keys, data keys, session
// secrets): AES-256-GCM under a key kept in its own file, outside the database.

#include <QByteArray>
#include <QString>

class Vault {
public:
    // Reads the key file, creating it (owner read/write only) when createIfMissing and it is absent.
    bool load(const QString &keyFile, bool createIfMissing, QString *error);
    bool isLoaded() const { return m_key.size() == 32; }
    // Text form "v1:" + base64(nonce | cipher text | tag).
    QString seal(const QString &plain) const;
    // Empty optional-like result: ok is false when the text was not sealed with this key.
    QString open(const QString &sealed, bool *ok) const;

    static QByteArray randomBytes(int count);

private:
    QByteArray m_key;
};
