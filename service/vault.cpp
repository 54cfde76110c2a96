/*
 * Seals text with AES-256-GCM under one 32-byte key and opens it again. load reads the key from a
 * hex file, or makes that file first, and has to succeed before anything is sealed. The public
 * seal and open pairs differ only in prefix and row text and share sealWith and openWith. A sealed
 * value is the prefix followed by the Base64 of nonce, ciphertext and tag.
 */
#include "vault.h"

#include <QFile>
#include <QFileInfo>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Twelve bytes is OpenSSL's default nonce length for GCM, so no call sets it. Both sizes are part
// of the stored layout.
constexpr int kNonce = 12;
constexpr int kTag = 16;
// The prefix tells how a value was sealed. open refuses a v1 value and openUnbound a v2 one,
// before any decryption.
const QString kUnbound = QStringLiteral("v1:");
const QString kBound = QStringLiteral("v2:");

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The folder's entry for a new file reaches the disk only with the folder.
void syncFolderOf(const QString &file) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// Ends the process when there is no randomness: a predictable key protects nothing, and GCM breaks
// when a nonce repeats under the same key.
QByteArray Vault::randomBytes(int count) {
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        qFatal("no random source");
    return out;
}

bool Vault::load(const QString &keyFile, bool createIfMissing, QString *error) {
    QFile f(keyFile);
    if (!f.exists()) {
        if (!createIfMissing) {
            if (error)
                *error = QStringLiteral("key file %1 is missing").arg(keyFile);
            return false;
        }
        // Created with owner-only rights, so the key is never readable by others, not even briefly.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (error)
                *error = f.errorString();
            return false;
        }
        // Written as 64 hex digits and a newline, the form read back below.
        const QByteArray key = randomBytes(32);
        // On disk before any value is sealed with it: a key lost to a power cut loses every account.
        if (f.write(key.toHex() + '\n') < 0 || !f.flush() || ::fsync(f.handle()) != 0) {
            if (error)
                *error = f.errorString();
            return false;
        }
        // Closed so that it can be opened again for reading: a new key file passes the same checks
        // as an old one.
        f.close();
        syncFolderOf(keyFile);
    }
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Mode 640 is refused and 600 passes. Execute bits are not looked at.
    if (f.permissions() & others) {
        if (error)
            *error = QStringLiteral("key file %1 may be read or written by others than its owner;"
                                    " make it the owner's alone (chmod 600)")
                         .arg(keyFile);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // fromHex skips characters that are not hex digits, so the length test is what catches a
    // damaged file.
    const QByteArray key = QByteArray::fromHex(f.readAll().trimmed());
    if (key.size() != 32) {
        if (error)
            *error = QStringLiteral("key file %1 does not hold a 256-bit key").arg(keyFile);
        return false;
    }
    // Set only after all checks, so a failed load leaves the key as it was.
    m_key = key;
    return true;
}

// The row text is not stored in the result but goes into the tag, so open needs exactly the same
// text. A value copied to another row fails to open there.
QString Vault::seal(const QString &plain, const QString &row) const {
    return sealWith(kBound, plain, row.toUtf8());
}

QString Vault::open(const QString &sealed, const QString &row, bool *ok) const {
    return openWith(kBound, sealed, row.toUtf8(), ok);
}

QString Vault::sealUnbound(const QString &plain) const {
    return sealWith(kUnbound, plain, {});
}

QString Vault::openUnbound(const QString &sealed, bool *ok) const {
    return openWith(kUnbound, sealed, {}, ok);
}

// Each call draws a new nonce, so the same text sealed twice gives different results. GCM does not
// pad: abc gives 12 + 3 + 16 = 31 bytes, 44 Base64 characters behind the prefix.
QString Vault::sealWith(const QString &prefix, const QString &plain, const QByteArray &aad) const {
    const QByteArray in = plain.toUtf8();
    const QByteArray nonce = randomBytes(kNonce);
    QByteArray out(in.size(), '\0');
    QByteArray tag(kTag, '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(m_key.constData());
    const auto *n = reinterpret_cast<const unsigned char *>(nonce.constData());
    // The order is fixed: key and nonce, then the row text with no output buffer, then the plain
    // text, then the final step, after which the tag can be read.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, n) != 1 ||
        (!aad.isEmpty() &&
         EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                           int(aad.size())) != 1) ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                          reinterpret_cast<const unsigned char *>(in.constData()), int(in.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), nullptr, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) != 1)
        qFatal("AES-GCM seal failed");
    return prefix + QString::fromLatin1((nonce + out + tag).toBase64());
}

// ok is what tells a failure from a sealed empty text, as both return an empty string.
QString Vault::openWith(const QString &prefix, const QString &sealed, const QByteArray &aad, bool *ok) const {
    *ok = false;
    if (!isLoaded() || !sealed.startsWith(prefix))
        return {};
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(prefix.size()).toLatin1());
    // An empty text still takes 28 bytes, so anything shorter cannot be a sealed value, and the
    // body length below would be negative.
    if (raw.size() < kNonce + kTag)
        return {};
    const QByteArray nonce = raw.left(kNonce);
    const QByteArray body = raw.mid(kNonce, raw.size() - kNonce - kTag);
    QByteArray tag = raw.right(kTag);
    QByteArray out(body.size(), '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    const auto *k = reinterpret_cast<const unsigned char *>(m_key.constData());
    const auto *n = reinterpret_cast<const unsigned char *>(nonce.constData());
    // The tag is compared in the final step, so out is unproven until that returns 1. A wrong key,
    // another row or one altered byte ends here with ok still false.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, n) != 1 ||
        (!aad.isEmpty() &&
         EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.constData()),
                           int(aad.size())) != 1) ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                          reinterpret_cast<const unsigned char *>(body.constData()), int(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), nullptr, &len) != 1)
        return {};
    *ok = true;
    return QString::fromUtf8(out);
}
