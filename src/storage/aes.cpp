/*
 * Enciphers and deciphers texts with AES in electronic code book mode through a library loaded at
 * run time. EntryptString lays a text out as its length and UTF-16 units, then sends it block by
 * block through EncryptBlock to runBlock; DecryptString takes the same path backwards and cuts the
 * result to the stored length. Both call SetKey first, because the block methods read the key and
 * its size from the object's fields. Two threads must therefore not share one object.
 */
#include "storage/aes.h"

#include "storage/codecs.h"

#include <openssl/evp.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// The cipher library is mapped when a cipher is first used, not at every start: the program itself
// needs it only for remembered credentials, and mapping it costs each start about 1.5 MB.
struct Crypto {
    decltype(&EVP_CIPHER_CTX_new) newContext = nullptr;
    decltype(&EVP_CIPHER_CTX_free) freeContext = nullptr;
    decltype(&EVP_CipherInit_ex) init = nullptr;
    decltype(&EVP_CIPHER_CTX_set_padding) setPadding = nullptr;
    decltype(&EVP_CipherUpdate) update = nullptr;
    decltype(&EVP_aes_128_ecb) aes128 = nullptr;
    decltype(&EVP_aes_192_ecb) aes192 = nullptr;
    decltype(&EVP_aes_256_ecb) aes256 = nullptr;
    bool loaded = false;
};

// Casts the symbol to the type of the field it fills, so a signature comes from the OpenSSL
// header. False when the library lacks the name.
template <typename F> bool resolve(void *library, F &function, const char *name) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

const Crypto &crypto() {
    // Initialised once, even when several threads arrive together; a failed load is kept too and
    // not tried again during the run.
    static const Crypto loaded = [] {
        Crypto c;
        // Never closed: the library keeps state of its own for the rest of the run.
        void *library = dlopen(QM_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        c.loaded =
            library && resolve(library, c.newContext, "EVP_CIPHER_CTX_new") &&
            resolve(library, c.freeContext, "EVP_CIPHER_CTX_free") &&
            resolve(library, c.init, "EVP_CipherInit_ex") &&
            resolve(library, c.setPadding, "EVP_CIPHER_CTX_set_padding") &&
            resolve(library, c.update, "EVP_CipherUpdate") && resolve(library, c.aes128, "EVP_aes_128_ecb") &&
            resolve(library, c.aes192, "EVP_aes_192_ecb") && resolve(library, c.aes256, "EVP_aes_256_ecb");
        return c;
    }();
    return loaded;
}

const EVP_CIPHER *cipherFor(const Crypto &c, uint8_t nk) {
    switch (nk) {
    case 6:
        return c.aes192();
    case 8:
        return c.aes256();
    default:
        return c.aes128();
    }
}

void runBlock(const uint8_t *key, uint8_t nk, bool encrypt, const uint8_t in[16], uint8_t out[16]) {
    const Crypto &c = crypto();
    // After a failed load the pointers may be null, so this check has to come before the first
    // call through them.
    if (!c.loaded)
        throw std::runtime_error("AES block operation failed: " QM_LIBCRYPTO_SONAME " cannot be loaded");
    std::unique_ptr<EVP_CIPHER_CTX, decltype(c.freeContext)> ctx(c.newContext(), c.freeContext);
    int len = 0;
    // With padding on, deciphering would hold back the block and len would be 0; with it off, 16
    // bytes in give 16 out and no final call is needed.
    if (!ctx || c.init(ctx.get(), cipherFor(c, nk), nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        c.setPadding(ctx.get(), 0) != 1 || c.update(ctx.get(), out, &len, in, 16) != 1 || len != 16)
        throw std::runtime_error("AES block operation failed");
}

QByteArray hex4(unsigned value) {
    return QByteArray::number(value & 0xFFFF, 16).toUpper().rightJustified(4, '0');
}

} // namespace

void TAes::SetKey(const QString &key, int keysize) {
    if (keysize == 192) {
        FNk = 6;
        FNr = 12;
    } else if (keysize == 256) {
        FNk = 8;
        FNr = 14;
    } else {
        FNk = 4;
        FNr = 10;
    }
    std::memset(FKey, 0, sizeof FKey);
    // Each key character gives its low byte. AES-192 takes at most 4 * 6 = 24 of them; a shorter
    // key keeps the zeros set above.
    const qsizetype n = std::min<qsizetype>(4 * FNk, key.size());
    for (qsizetype i = 0; i < n; ++i)
        FKey[i] = static_cast<uint8_t>(key[i].unicode() & 0xFF);
}

void TAes::EncryptBlock(const uint8_t in[16], uint8_t out[16]) {
    std::memcpy(FState, in, 4u * FNb);
    runBlock(FKey, FNk, true, FState, out);
}

void TAes::DecryptBlock(const uint8_t in[16], uint8_t out[16]) {
    std::memcpy(FState, in, 4u * FNb);
    runBlock(FKey, FNk, false, FState, out);
}

QString TAes::EntryptString(const QString &text, const QString &key, int keysize) {
    SetKey(key, keysize);
    // Length (high byte first), then each UTF-16 unit low byte first.
    QByteArray plain = hex4(static_cast<unsigned>(text.size()));
    for (QChar c : text) {
        plain += hex4(c.unicode() & 0xFF).right(2);
        plain += hex4(c.unicode() >> 8).right(2);
    }
    QByteArray out;
    // 32 hex digits make one 16-byte block. The length and each unit take 4 digits, so the first
    // block holds 7 units and later ones 8: a text of 8 units needs two blocks, the second filled
    // up with zeros.
    for (qsizetype at = 0; at < plain.size(); at += 32) {
        uint8_t block[16] = {};
        const QByteArray bytes = HexDecode(plain.mid(at, 32));
        std::memcpy(block, bytes.constData(), bytes.size());
        uint8_t result[16];
        EncryptBlock(block, result);
        out += HexEncode(QByteArray(reinterpret_cast<const char *>(result), 16));
    }
    return QString::fromLatin1(out);
}

QString TAes::DecryptString(const QString &text, const QString &key, int keysize) {
    SetKey(key, keysize);
    const QByteArray hex = text.toLatin1();
    // A cut-off piece is damage just like a non-hex one.
    if (hex.isEmpty() || hex.size() % 32 != 0)
        throw ConversionError("enciphered text is not a whole number of blocks");
    QString out;
    int length = 0;
    for (qsizetype at = 0; at < hex.size(); at += 32) {
        const QByteArray piece = HexDecode(hex.mid(at, 32));
        uint8_t block[16];
        DecryptBlock(reinterpret_cast<const uint8_t *>(piece.constData()), block);
        int first = 0;
        if (at == 0) {
            // Bytes 00 03 give a length of 3. The zero filling decodes to U+0000 characters, which
            // the final truncate removes.
            length = block[0] * 256 + block[1];
            first = 2;
        }
        for (int i = first; i < 16; i += 2)
            out += QChar(static_cast<char16_t>(block[i] | (block[i + 1] << 8)));
    }
    out.truncate(length);
    return out;
}
