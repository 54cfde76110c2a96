/*
 * Handles the banner, login and certification datagrams and builds the configuration file. Login
 * ties them together: it stores a session whose token opens the configuration download and whose
 * secret later proves a certification request. Malformed requests yield nullopt, while a
 * well-formed login that is turned down gets a one-character code. The failed-login limits apply
 * only once setBudgets has supplied the counters.
 */
#include "loginservice.h"

#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "textchecks.h"

#include <cstring>

namespace {

using textchecks::isDigits;
using textchecks::sameText;

DatagramReply code(char c) {
    return {1, QByteArray(1, c)};
}

// Zero is refused before strchr, which would otherwise match the set's terminating null, and
// characters above 0x7F before the cast to char could turn them into others. Empty text fails too.
bool allOf(const QString &text, const char *set) {
    for (QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0x7F || !std::strchr(set, static_cast<char>(c.unicode())))
            return false;
    }
    return !text.isEmpty();
}

bool hasControl(const QString &t) {
    for (QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

QString randomHex(int bytes) {
    return QString::fromLatin1(Vault::randomBytes(bytes).toHex().toUpper());
}

} // namespace

LoginService::LoginService(Store &store, const QString &publicBase) : m_store(store), m_base(publicBase) {}

void LoginService::install(DatagramEndpoint &endpoint) {
    endpoint.setHandler(0, [this](const DatagramRequest &r) { return banner(r); });
    endpoint.setHandler(1, [this](const DatagramRequest &r) { return login(r); });
    endpoint.setHandler(2, [this](const DatagramRequest &r) { return certification(r); });
}

// Pads with zeros, so 42 becomes 0000000042. Login compares this text with the client's stamp,
// which must be exactly ten digits.
QString LoginService::tenDigits(qint64 stamp) {
    return QStringLiteral("%1").arg(stamp, 10, 10, QLatin1Char('0'));
}

// The payload is "AD" and eight upper-case hex digits, compared with the checksum of the stored
// image. The reply is address "|" information, where the address is "0" if the checksums match;
// with no stored image the banner_url setting is sent instead.
std::optional<DatagramReply> LoginService::banner(const DatagramRequest &request) {
    const QString text = QString::fromLatin1(request.payload);
    if (request.payload.size() != 10 || !text.startsWith(QLatin1String("AD")) ||
        !allOf(text.mid(2), "0123456789ABCDEF"))
        return std::nullopt;
    QString address = m_store.meta(QStringLiteral("banner_url"), QStringLiteral("0"));
    const QByteArray image = m_store.blob(QStringLiteral("banner"));
    if (!image.isEmpty())
        address =
            CrcText(image) == text.mid(2) ? QStringLiteral("0") : m_base + QStringLiteral("/banner.png");
    const QString info = m_store.meta(QStringLiteral("update_info"), QStringLiteral("0"));
    return DatagramReply{0, ansi::fromUnicode(address + QLatin1Char('|') + info)};
}

std::optional<DatagramReply> LoginService::login(const DatagramRequest &request) {
    // merchant "-" ACCOUNT "-" proof "-" stamp; the account may itself hold "-".
    const QString text = ansi::toUnicode(request.payload);
    // The fields are taken from both ends and the middle is joined again: "12-A-B-proof-stamp" has
    // five parts, so mid(1, 2) gives the account "A-B".
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() < 4 || hasControl(text))
        return std::nullopt;
    const QString merchantText = parts.first();
    const QString stamp = parts.last();
    const QString proof = parts[parts.size() - 2];
    const QString accountName = parts.mid(1, parts.size() - 3).join(QLatin1Char('-'));
    // Twelve digits at most keep the merchant number well inside qint64, so the later toLongLong
    // cannot overflow.
    if (!isDigits(merchantText, 1, 12) || !isDigits(stamp, 10, 10) || proof.size() != 8 ||
        !allOf(proof, kShiftAlphabet) || accountName.isEmpty() || accountName.size() > 64)
        return std::nullopt;

    if (m_store.meta(QStringLiteral("maintenance")) == QLatin1String("1"))
        return code('5');
    if (request.version < m_store.meta(QStringLiteral("min_version"), QStringLiteral("0")).toInt())
        return code('0');
    // One line per refusal, for the operator's journal; the proof itself is never logged.
    const auto refuse = [&](char c, const char *why) {
        qWarning("shopservice: login refused (%s): merchant %s account %s from %s", why,
                 qPrintable(merchantText), qPrintable(accountName.left(64)), qPrintable(request.source()));
        return code(c);
    };
    const auto merchant = m_store.merchant(merchantText.toLongLong());
    if (!merchant)
        return refuse('1', "unknown merchant");
    QString key;
    // This comes before the password check, so a locked account is refused even with the right
    // password. It also fills key, which failed needs to charge the same budget.
    if (auto locked = lockedOut(request, merchant->number, accountName, &key))
        return locked;
    const auto account = m_store.account(merchant->number, accountName);
    if (!account || !sameText(ShiftEncode(account->passwordKey, account->passwordKey), proof)) {
        failed(request, key);
        return refuse('3', "wrong account or password");
    }
    // Tested after the password, so a caller without it gets code 3 and does not learn that the
    // account is frozen.
    if (account->frozen)
        return refuse('4', "account frozen");

    // The secret is 8 hex digits and the token 32. Both must be stored before the reply goes out,
    // since the download and certification look them up in the store.
    const QString secret = randomHex(4);
    const QString token = randomHex(16);
    if (!m_store.startSession(merchant->number, account->name, secret, token, request.source(),
                              kSessionsPerAccount, kSessionLifetime)) {
        qWarning("shopservice: login of merchant %lld account %s from %s failed: %s", merchant->number,
                 qPrintable(account->name), qPrintable(request.source()), qPrintable(m_store.lastError()));
        return std::nullopt;
    }
    if (m_budgets)
        m_budgets->live.add(request.from, merchant->number, Store::now() + kSessionLifetime);

    // For merchant 12 with stamp 42, a client sending 0000000042 gets "0" and keeps its file; one
    // sending 0000000041 gets the download address followed by "|42".
    const QString f1 = stamp == tenDigits(merchant->configStamp) ? QStringLiteral("0")
                                                                 : QStringLiteral("%1/cfg/%2/%3/cfg.cfg|%4")
                                                                       .arg(m_base)
                                                                       .arg(merchant->number)
                                                                       .arg(token)
                                                                       .arg(merchant->configStamp);
    // The caption (F5) names the person; F2 carries the number the client records and compares.
    const QString f2 = QString::number(account->workNumber) + QLatin1Char('-') + account->rights;
    // Both halves are encoded under the account's password key: first the shop's data key, then
    // the session secret.
    const QString f3 =
        ShiftEncode(account->passwordKey, merchant->dataKey) + ShiftEncode(account->passwordKey, secret);
    const QString f5 = account->display;
    const QChar sep('}');
    return DatagramReply{1,
                         ansi::fromUnicode(f1 + sep + f2 + sep + f3 + sep + merchant->cloudSets + sep + f5)};
}

std::optional<DatagramReply> LoginService::lockedOut(const DatagramRequest &request, qint64 merchant,
                                                     const QString &account, QString *key) {
    if (!m_budgets)
        return std::nullopt;
    // A workstation already logged in to the shop from this address keeps a budget of its own, so a
    // flood of wrong passwords from elsewhere cannot lock it out.
    *key = QString::number(merchant) + u'|' + account.toUpper();
    // Account "anna" of merchant 12 normally counts under "12|ANNA", whatever the letter case
    // typed. An address with a live login gets "@" and itself appended.
    if (m_budgets->live.holds(request.from, merchant, Store::now()))
        *key += u'@' + request.from.toString();
    if (!m_budgets->failedLogins.locked(*key, ServiceBudgets::nowMs()))
        return std::nullopt;
    return code('5');
}

void LoginService::failed(const DatagramRequest &request, const QString &key) {
    qint64 held = 0;
    // The order matters: fail counts every wrong password, and the log's allowance is asked for
    // only when fail returns true.
    if (m_budgets && m_budgets->failedLogins.fail(key, ServiceBudgets::nowMs()) &&
        m_budgets->log.allow(ServiceBudgets::nowMs(), &held))
        qWarning("login: too many wrong passwords for %s, the last from %s; refused for a while (%lld more "
                 "such warnings held back)",
                 qPrintable(key), qPrintable(request.source()), qlonglong(held));
}

std::optional<DatagramReply> LoginService::certification(const DatagramRequest &request) {
    // merchant "-" CrcText(merchant + page + secret) "-" page
    const QString text = ansi::toUnicode(request.payload);
    // Just the first two hyphens separate fields, so the page may hold more of them. A negative b
    // covers both a missing first and a missing second hyphen.
    const int a = text.indexOf(QLatin1Char('-'));
    const int b = a < 0 ? -1 : text.indexOf(QLatin1Char('-'), a + 1);
    if (b < 0 || hasControl(text))
        return std::nullopt;
    const QString merchantText = text.left(a);
    const QString check = text.mid(a + 1, b - a - 1);
    const QString page = text.mid(b + 1);
    if (!isDigits(merchantText, 1, 12) || check.size() != 8 || !allOf(check, "0123456789ABCDEF") ||
        page.isEmpty() || page.size() > 1000)
        return std::nullopt;
    const qint64 merchant = merchantText.toLongLong();
    bool proven = false;
    // An account may hold several live sessions, so any secret of the merchant may match. The
    // comparison stands left of the "||", so each secret is tried even after a match, and a match
    // is kept.
    for (const QString &secret : m_store.sessionSecrets(merchant, kSessionLifetime))
        proven = sameText(CrcText(ansi::fromUnicode(merchantText + page + secret)), check) || proven;
    if (!proven || !m_store.addCertificationRequest(merchant, page, request.from.toString()))
        return std::nullopt;
    return DatagramReply{2, QByteArrayLiteral("1")};
}

// The first line has the same ten-digit form that login compares with the client's stamp; with
// another form the client would be sent to download again at each login.
QByteArray LoginService::configFile(const Merchant &merchant, const QStringList &categories) {
    QStringList lines;
    lines << tenDigits(merchant.configStamp);
    lines << QStringLiteral("1}%1}%2").arg(merchant.certified ? QStringLiteral("1") : QStringLiteral("0"),
                                           merchant.shopName);
    for (const QString &ad : merchant.houseAds)
        lines << ad;
    // Each category is sealed separately and takes a line of its own, while the lines before stay
    // unsealed.
    const QByteArray key = merchant.dataKey.toLatin1();
    for (const QString &category : categories)
        lines << QString::fromLatin1(SealData(key, ansi::fromUnicode(category)));
    return encodeLines(lines);
}
