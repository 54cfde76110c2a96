#pragma once
// TAes: AES in electronic code book over a length-prefixed UTF-16 hex layout; enciphers the remembered
// login credentials.

#include <QString>
#include <cstdint>

class TAes {
public:
    // keysize 192 or 256 select AES-192/256, anything else AES-128.
    QString EntryptString(const QString &text, const QString &key, int keysize);
    // Throws ConversionError on non-hex input.
    QString DecryptString(const QString &text, const QString &key, int keysize);

private:
    void SetKey(const QString &key, int keysize);
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]);
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]);

    uint8_t FNb = 4;
    uint8_t FNk = 4;
    uint8_t FNr = 10;
    uint8_t FKey[32] = {};
    // The key schedule is the library's; it is rebuilt from FKey for every block.
    uint8_t FState[16] = {};
};
