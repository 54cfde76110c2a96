#pragma once
// The login's texts and files: request and proof, login.keys, reply fields, cfg.cfg, the caption and
// the update notice. Pure functions of their inputs and the files they name.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace login {

// MD5 text of the built-in credentials constant; keys login.keys.
QString credentialsKeyText();
// CRC text of the password's ANSI bytes: the key of the proof and of the keys in the login reply.
QString passwordKey(const QString &password);
QString passwordProof(const QString &password);
// merchant "-" ACCOUNT "-" proof "-" stamp
QString requestText(const QString &merchant, const QString &account, const QString &password,
                    const QString &configStamp);
QString workerName(const QString &account);
// The message of a one-character reply code; empty for codes that show nothing.
QString codeMessage(const QByteArray &payload);

struct Credentials {
    QString merchant;
    QString account;
    QString password;
};
bool writeLoginKeys(const QString &path, const Credentials &credentials);
enum class Restore {
    Missing,  // no file
    Restored, // fields filled
    Ignored,  // checksum mismatch: the file stays, the fields stay empty
    Deleted,  // unreadable or undecipherable: the file is gone
};
Restore restoreLoginKeys(const QString &path, Credentials *out);

struct SuccessReply {
    QString f1, f2, f3, f4, f5;
    bool configCurrent() const { return f1 == QLatin1String("0"); }
    QString configAddress() const { return f1.section(QLatin1Char('|'), 0, 0); }
    QString configStamp() const { return f1.section(QLatin1Char('|'), 1); }
    QString workAccount() const { return f2.section(QLatin1Char('-'), 0, 0); }
    std::array<int, 4> rights() const;
};
// Five "}"-separated fields, F3 of 40 characters and F1 either "0" or address "|" stamp; nullopt for a
// reply that cannot be acted on.
std::optional<SuccessReply> parseSuccess(const QString &payload);

// Line 1 of cfg.cfg, or "0000000000" when there is none.
QString configStamp(const QString &cfgPath);
// A 9-digit stamp gets a leading "0".
QString tenDigitStamp(const QString &stamp);
// The downloaded body as the new cfg.cfg lines, with line 1 replaced by the new stamp.
QStringList configDownloadEnd(const QByteArray &body, const QString &newStamp);

struct Config {
    QString dataVersion;
    QString certified = QStringLiteral("0");
    QString shopName;
    std::array<QString, 3> houseAds{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QStringList categories;
    bool compatible() const { return dataVersion == QLatin1String("1"); }
};
// Reads cfg.cfg; categories are opened with the data key. Lines that do not open are skipped.
Config readConfig(const QString &cfgPath, const QString &dataKey);
QString caption(const QString &shopName, const QString &certified, const QString &suffix);

struct BannerReply {
    QString bannerAddress;
    QString updateInfo;
};
BannerReply parseBannerReply(const QString &payload);
enum class UpdateNotice { None, Optional, Required };
UpdateNotice updateNotice(const QString &updateInfo, const QString &updateStamp);
QString noticeText(UpdateNotice notice);
// "AD" + CRC text of the banner file, "00000000" when there is none.
QString bannerRequestText(const QString &bannerPath);
// merchant "-" CrcText(merchant + page + secret) "-" page
QString certificationRequestText(const QString &merchant, const QString &page, const QString &secret);

} // namespace login
