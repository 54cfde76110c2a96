/*
 * Turns datagram payloads into calls on the ad store and formats what comes back as reply text.
 * install() ties the handlers to their request types; from then on the endpoints call them with a
 * request that has passed the frame check. Each handler checks the shape of its payload before it
 * touches the store, and answers nullopt, which sends nothing, when that check fails. Who is
 * asking is settled by the login sessions in Store, looked up by source socket or, for publishing,
 * by session secret. The list position in m_cursor carries over from one row request to later
 * ones.
 */
#include "adservice.h"

#include "loginservice.h"
#include "textchecks.h"

#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/settings.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QRegularExpression>

namespace {

using textchecks::isDigits;
using textchecks::sameText;

bool hasControl(const QString &t) {
    for (QChar c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// An address of the ad form: empty-ish ("http://") or a real http address of at most 150 ANSI bytes.
bool formAddress(const QString &a) {
    return a.size() < 15 ? a.isEmpty() || a == QLatin1String("http://")
                         : a.startsWith(QLatin1String("http://")) && ansi::fromUnicode(a).size() <= 150;
}

const QString kPublishedColour = QStringLiteral("-#000000");

} // namespace

AdService::AdService(Store &store, const QString &publicBase)
    : m_store(store), m_ads(store), m_base(publicBase) {}

QString AdService::reportKey() {
    return MD5Hex(QByteArray(settings::kCredentialsKeyConstant));
}

// The handlers capture this, so the AdService must outlive both endpoints and the HTTP server.
void AdService::install(DatagramEndpoint &service, DatagramEndpoint &circle, QHttpServer &http) {
    circle.setHandler(5, [this](const DatagramRequest &r) { return row(r); });
    service.setHandler(6, [this](const DatagramRequest &r) { return statistics(r); });
    service.setHandler(7, [this](const DatagramRequest &r) { return click(r); });
    service.setHandler(8, [this](const DatagramRequest &r) { return publish(r); });
    service.setHandler(9, [this](const DatagramRequest &r) { return report(r); });
    http.route(QStringLiteral("/circle/<arg>"), [this](const QString &fileName) {
        // The pattern admits no slash and a single dot, so a name such as "../x.png" gets a 404
        // without a blob lookup.
        static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9_]{1,40}\\.(png|jpg|gif)$"));
        const QByteArray data =
            kName.match(fileName).hasMatch() ? m_store.blob(pictureBlobName(fileName)) : QByteArray();
        if (data.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        const QByteArray type = fileName.endsWith(QLatin1String(".png"))   ? QByteArrayLiteral("image/png")
                                : fileName.endsWith(QLatin1String(".gif")) ? QByteArrayLiteral("image/gif")
                                                                           : QByteArrayLiteral("image/jpeg");
        return QHttpServerResponse(type, data);
    });
}

// Takes the first session listed for the socket. Callers use 0 as "no login", which works because
// 0 is the number of the house ads and not of a shop.
qint64 AdService::sessionMerchant(const DatagramRequest &request) const {
    const auto sessions = m_store.sessionsFrom(request.source(), LoginService::kSessionLifetime);
    return sessions.isEmpty() ? 0 : sessions.first().first;
}

std::optional<DatagramReply> AdService::row(const DatagramRequest &request) {
    // merchant "-" category (2) "-" row "-" last ad number (6)
    const QStringList f = QString::fromLatin1(request.payload).split(QLatin1Char('-'));
    if (f.size() != 4 || !isDigits(f[0], 1, 12) || !isDigits(f[1], 2, 2) || !isDigits(f[2], 1, 2) ||
        !isDigits(f[3], 6, 6))
        return std::nullopt;
    // Category 0 is let through and stands for every category. Rows run from 0 to 9, so a full
    // list has ten.
    const int category = f[1].toInt();
    const int rowNumber = f[2].toInt();
    if (category > 15 || rowNumber > 9)
        return std::nullopt;
    const QString key = request.source() + QLatin1Char('/') + f[1];
    qint64 after = f[3].toLongLong();
    // A fresh list goes on where this workstation's previous full list ended.
    if (rowNumber == 0 && after == 0)
        after = m_cursor.value(key, 0);
    const auto ad = m_ads.next(category, after);
    if (!ad)
        return std::nullopt;
    // The position is stored at the tenth row alone; a list broken off earlier leaves the old one
    // in place. If the last row showed ad 17, the next request with row 0 and number 000000 looks
    // for an ad above 17.
    if (rowNumber == 9) {
        // Dropping the whole table bounds its memory. The price is small: lists start again from
        // the lowest ad number.
        if (m_cursor.size() > 100000)
            m_cursor.clear();
        m_cursor.insert(key, ad->id);
    }
    m_ads.countShown(ad->id);
    // A picture path starting with "/" is relative to this service and gets the public base in
    // front; other addresses go out unchanged.
    const QString img = ad->img.startsWith(QLatin1Char('/')) ? m_base + ad->img : ad->img;
    const QChar s('}');
    // The ad number appears at both ends, with the requested row before the second: ad 42 in row 3
    // starts with "42}" and ends with "{3-42".
    const QString text = QString::number(ad->id) + s + img + s + ad->url + s + ad->txt + s + ad->mon + s +
                         ad->clr + QLatin1Char('{') + QString::number(rowNumber) + QLatin1Char('-') +
                         QString::number(ad->id);
    return DatagramReply{5, ansi::fromUnicode(text)};
}

std::optional<DatagramReply> AdService::statistics(const DatagramRequest &request) {
    // Only the shop itself learns how its ad fares: the request must come from one of its logins.
    const QString text = QString::fromLatin1(request.payload);
    if (!isDigits(text, 1, 12))
        return std::nullopt;
    const qint64 merchant = text.toLongLong();
    // Goes through all live logins of the socket rather than using sessionMerchant(), since the
    // merchant asked about need not be the first one listed.
    bool own = false;
    for (const auto &[number, token] : m_store.sessionsFrom(request.source(), LoginService::kSessionLifetime))
        own = own || number == merchant;
    if (!own || merchant == 0)
        return std::nullopt;
    const auto ad = m_ads.adOf(merchant);
    // A shop without an ad still gets an answer, "0-0-0"; silence is kept for requests that fail
    // the checks above. Ad 42 shown 310 times and clicked 7 times gives "42-310-7".
    const QString reply =
        ad ? QStringLiteral("%1-%2-%3").arg(ad->id).arg(ad->shown).arg(ad->clicked) : QStringLiteral("0-0-0");
    return DatagramReply{6, reply.toLatin1()};
}

std::optional<DatagramReply> AdService::click(const DatagramRequest &request) {
    // Clicks count shops, not addresses: only from a live login's socket, once a day per shop.
    const QString text = QString::fromLatin1(request.payload);
    if (!isDigits(text, 1, 6))
        return std::nullopt;
    // The merchant number serves as the click's source, so a shop that logs in again from another
    // port is still the same source for that day. The sender gets no reply whether or not the
    // click counted.
    if (const qint64 merchant = sessionMerchant(request))
        m_ads.countClick(text.toLongLong(), QString::number(merchant));
    return std::nullopt;
}

std::optional<DatagramReply> AdService::publish(const DatagramRequest &request) {
    // merchant "}" img "}" url "}" txt "}" mon "}{" secret "-" category (2)
    const QString text = ansi::toUnicode(request.payload);
    const int split = text.lastIndexOf(QStringLiteral("}{"));
    if (split < 0 || hasControl(text))
        return std::nullopt;
    const QStringList f = text.left(split).split(QLatin1Char('}'));
    const QString tail = text.mid(split + 2);
    // The tail is 8 characters of secret, "-" and 2 digits, 11 in all. A "}" inside a text makes a
    // sixth field and is refused, which keeps the fields that row() later joins with "}"
    // separable.
    if (f.size() != 5 || !isDigits(f[0], 1, 12) || tail.size() != 11 || tail[8] != QLatin1Char('-') ||
        !isDigits(tail.mid(9), 2, 2))
        return std::nullopt;
    const qint64 merchant = f[0].toLongLong();
    const QString secret = tail.left(8);
    bool proven = false;
    // sameText stands left of the ||, so it runs for each secret even after one has matched.
    for (const QString &s : m_store.sessionSecrets(merchant, LoginService::kSessionLifetime))
        proven = sameText(s, secret) || proven;
    if (!proven)
        return std::nullopt;
    const int category = tail.mid(9).toInt();
    const auto shop = m_store.merchant(merchant);
    CircleAd ad;
    ad.merchant = merchant;
    ad.category = category;
    ad.img = f[1];
    ad.url = f[2];
    ad.txt = f[3];
    ad.mon = f[4];
    ad.clr = kPublishedColour;
    // Stricter than row(): an ad needs a real category from 1 to 15. Text and mon are measured in
    // ANSI bytes because row() sends them in that encoding.
    const bool fits = category >= 1 && category <= 15 && !ad.txt.isEmpty() &&
                      ansi::fromUnicode(ad.txt).size() <= 60 && formAddress(ad.img) && formAddress(ad.url) &&
                      !ad.mon.isEmpty() && ansi::fromUnicode(ad.mon).size() <= 6;
    // From here on the sender has proven its login, so a refusal is answered with "0" instead of
    // silence.
    if (!shop || !shop->certified || !fits)
        return DatagramReply{8, QByteArrayLiteral("0")};
    const qint64 id = m_ads.publish(ad);
    return DatagramReply{8, id ? QByteArray::number(id) : QByteArrayLiteral("0")};
}

std::optional<DatagramReply> AdService::report(const DatagramRequest &request) {
    // id "}" txt "}" img "}" url "}" category "{" CrcText(report text + key)
    const int split = request.payload.lastIndexOf('{');
    if (split < 0)
        return std::nullopt;
    const QByteArray body = request.payload.left(split);
    const QString check = QString::fromLatin1(request.payload.mid(split + 1));
    // The check covers the raw bytes as received, before decoding, with the key text appended. A
    // changed byte in the body is meant to show up here, ahead of any parsing.
    if (!sameText(CrcText(body + reportKey().toLatin1()), check))
        return std::nullopt;
    const QString text = ansi::toUnicode(body);
    const QString id = text.section(QLatin1Char('}'), 0, 0);
    if (!isDigits(id, 1, 6) || hasControl(text))
        return std::nullopt;
    // One report per shop, and only from a live login's socket: addresses cost an attacker nothing.
    if (const qint64 merchant = sessionMerchant(request))
        m_ads.addReport(id.toLongLong(), QString::number(merchant), text.left(500));
    return std::nullopt;
}
