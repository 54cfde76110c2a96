#include "shell/login.h"

#include "storage/aes.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/settings.h"
#include "storage/textfile.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace login {

QString credentialsKeyText() {
    return MD5Hex(QByteArray(settings::kCredentialsKeyConstant));
}

QString passwordKey(const QString &password) {
    return CrcText(ansi::fromUnicode(password));
}

QString passwordProof(const QString &password) {
    const QString p = passwordKey(password);
    // The CRC text is both the data and the key, so the password itself is not put into the
    // request.
    return ShiftEncode(p, p);
}

QString requestText(const QString &merchant, const QString &account, const QString &password,
                    const QString &configStamp) {
    const QChar dash('-');
    // Only the account is upper-cased: merchant 12, account bob and stamp 0123456789 give 12-BOB-,
    // the proof, then -0123456789.
    return merchant + dash + account.toUpper() + dash + passwordProof(password) + dash + configStamp;
}

QString workerName(const QString &account) {
    return account.isEmpty() ? QStringLiteral("guest") : account;
}

QString codeMessage(const QByteArray &payload) {
    if (payload.size() != 1)
        return {};
    switch (payload[0]) {
    case '0':
        return QStringLiteral("此版本过旧，已停止使用，将启动升级程序！");
    case '1':
        return QStringLiteral("找不到店铺，请登陆官网查询！");
    case '3':
        return QStringLiteral("用户名或密码错误！");
    case '4':
        return QStringLiteral("你的帐号已被冻结，请与客服联系！");
    case '5':
        return QStringLiteral("服务器维护中，请稍后重试！");
    default:
        return {};
    }
}

bool writeLoginKeys(const QString &path, const Credentials &c) {
    TAes aes;
    const QChar bar('|');
    QString sealed;
    try {
        sealed = aes.EntryptString(c.merchant + bar + c.account + bar + c.password, credentialsKeyText(),
                                   settings::kCredentialsKeySize);
    } catch (const std::runtime_error &) { // the cipher library cannot be loaded
        return false;
    }
    // The saved password is only as safe as the file: no one else may read it.
    return savePrivateFile(path, encodeLines({CrcText(ansi::fromUnicode(sealed)) + sealed}));
}

Restore restoreLoginKeys(const QString &path, Credentials *out) {
    if (!QFileInfo::exists(path))
        return Restore::Missing;
    QStringList lines;
    const bool read = loadTextFile(path, lines);
    if (read && !lines.isEmpty()) {
        const QString line = lines.first();
        if (CrcText(ansi::fromUnicode(line.mid(8))) != line.left(8))
            return Restore::Ignored;
        try {
            TAes aes;
            const QString plain =
                aes.DecryptString(line.mid(8), credentialsKeyText(), settings::kCredentialsKeySize);
            const int first = plain.indexOf(QLatin1Char('|'));
            const int second = first < 0 ? -1 : plain.indexOf(QLatin1Char('|'), first + 1);
            if (second >= 0) {
                out->merchant = plain.left(first);
                out->account = plain.mid(first + 1, second - first - 1);
                out->password = plain.mid(second + 1);
                return Restore::Restored;
            }
        } catch (const ConversionError &) {
        } catch (const std::runtime_error &) {
            return Restore::Ignored; // no cipher library: the file may still be good
        }
    }
    QFile::remove(path);
    return Restore::Deleted;
}

std::array<int, 4> SuccessReply::rights() const {
    // Everything after the first dash supplies the rights, one character each: bob-3120 gives 3,
    // 1, 2, 0. Missing characters and non-digits count as 0, and characters past the fourth are
    // ignored.
    const QString digits = f2.section(QLatin1Char('-'), 1);
    std::array<int, 4> r{0, 0, 0, 0};
    for (int i = 0; i < 4 && i < digits.size(); ++i)
        r[size_t(i)] = digits[i].isDigit() ? digits[i].digitValue() : 0;
    return r;
}

std::optional<SuccessReply> parseSuccess(const QString &payload) {
    const QStringList parts = payload.split(QLatin1Char('}'));
    if (parts.size() < 5)
        return std::nullopt;
    // Everything after the fourth brace is joined again, so the last field may itself contain
    // braces.
    SuccessReply r{parts[0], parts[1], parts[2], parts[3], parts.mid(4).join(QLatin1Char('}'))};
    // LoginController::postLoginSetup cuts F3 into 32 and 8 characters and needs all 40.
    if (r.f3.size() != 40 || !r.f2.contains(QLatin1Char('-')))
        return std::nullopt;
    if (!r.configCurrent()) {
        const QString stamp = r.configStamp();
        bool digits = !stamp.isEmpty();
        for (QChar c : stamp)
            digits = digits && c.isDigit();
        // Nine digits pass as well as ten, because tenDigitStamp pads the shorter form before it
        // is stored.
        if (r.configAddress().isEmpty() || !digits || stamp.size() < 9 || stamp.size() > 10)
            return std::nullopt;
    }
    return r;
}

QString configStamp(const QString &cfgPath) {
    const QStringList lines = readTextLines(cfgPath);
    return lines.isEmpty() ? QStringLiteral("0000000000") : lines.first();
}

QString tenDigitStamp(const QString &stamp) {
    return stamp.size() == 9 ? QLatin1Char('0') + stamp : stamp;
}

QStringList configDownloadEnd(const QByteArray &body, const QString &newStamp) {
    QStringList lines = splitLines(decodeText(body));
    // An empty body still needs a line to carry the stamp.
    if (lines.isEmpty())
        lines << QString();
    lines[0] = tenDigitStamp(newStamp);
    return lines;
}

Config readConfig(const QString &cfgPath, const QString &dataKey) {
    const QStringList lines = readTextLines(cfgPath);
    Config c;
    const QString line2 = lines.value(1);
    c.dataVersion = line2.section(QLatin1Char('}'), 0, 0);
    // The version is tested before the rest is read, so an incompatible or empty file returns the
    // defaults, with certified and the house ads at "0".
    if (!c.compatible())
        return c;
    c.certified = line2.section(QLatin1Char('}'), 1, 1);
    c.shopName = line2.section(QLatin1Char('}'), 2);
    for (int i = 0; i < 3; ++i)
        c.houseAds[size_t(i)] = lines.value(2 + i, QStringLiteral("0"));
    const QByteArray key = ansi::fromUnicode(dataKey);
    for (int i = 5; i < lines.size(); ++i) {
        try {
            const QString category = ansi::toUnicode(OpenData(key, ansi::fromUnicode(lines[i])));
            if (!category.isEmpty())
                c.categories << category;
        } catch (const ConversionError &) {
            // A damaged line costs one category, not the login.
        }
    }
    return c;
}

QString caption(const QString &shopName, const QString &certified, const QString &suffix) {
    const QString mark = certified == QLatin1String("0") ? QStringLiteral("[未认证]") : QString();
    return QStringLiteral("Quillmart ") + shopName + mark + QStringLiteral(" - ") + suffix;
}

BannerReply parseBannerReply(const QString &payload) {
    const int bar = payload.indexOf(QLatin1Char('|'));
    // Without a bar the whole payload is the banner address, and the empty update text leads to no
    // notice.
    if (bar < 0)
        return {payload, QString()};
    return {payload.left(bar), payload.mid(bar + 1)};
}

UpdateNotice updateNotice(const QString &updateInfo, const QString &updateStamp) {
    if (updateInfo.right(8) == updateStamp)
        return UpdateNotice::None;
    // A text naming both .txt and .ini counts as optional, since .txt decides.
    const bool txt = updateInfo.contains(QLatin1String(".txt"));
    if (!txt && !updateInfo.contains(QLatin1String(".ini")))
        return UpdateNotice::None;
    return txt ? UpdateNotice::Optional : UpdateNotice::Required;
}

QString noticeText(UpdateNotice notice) {
    switch (notice) {
    case UpdateNotice::Required:
        return QStringLiteral("有必要更新，点击此处启动升级程序！");
    case UpdateNotice::Optional:
        return QStringLiteral("有可选更新，点击此处启动升级程序！");
    case UpdateNotice::None:
        break;
    }
    return {};
}

QString bannerRequestText(const QString &bannerPath) {
    const QString crc = QFileInfo::exists(bannerPath) ? CrcFile(bannerPath) : QStringLiteral("00000000");
    return QStringLiteral("AD") + crc;
}

QString certificationRequestText(const QString &merchant, const QString &page, const QString &secret) {
    const QChar dash('-');
    return merchant + dash + CrcText(ansi::fromUnicode(merchant + page + secret)) + dash + page;
}

} // namespace login
