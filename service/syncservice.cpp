#include "syncservice.h"

#include "budgets.h"
#include "textchecks.h"

#include "loginservice.h"
#include "store.h"

#include "storage/ansi.h"
#include "storage/changeline.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QtEndian>

namespace {

using textchecks::isDigits;

// Upper case only. An empty text passes, so the caller checks the length first, as start does for
// the token.
bool isHex(QStringView t) {
    for (QChar c : t)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

// Stops at 12 so that the prefix always fits a qint64. A text that does not begin with a digit
// gives 0, and the loop in start then tries nothing.
int leadingDigits(const QString &t) {
    int n = 0;
    while (n < t.size() && n < 12 && t.at(n) >= u'0' && t.at(n) <= u'9')
        ++n;
    return n;
}

// The shop's sets other than a, b and c: "a,b,c,d," gives just d, as the empty part after the last
// comma is dropped.
QStringList productSetsOf(const Merchant &m) {
    QStringList out;
    for (const QString &n : m.cloudSets.split(u','))
        if (!n.isEmpty() && n != u"a" && n != u"b" && n != u"c")
            out << n;
    return out;
}

} // namespace

SyncService::SyncService(Store &store, const QString &publicBase)
    : m_store(store), m_sets(store), m_leftOut(store), m_base(publicBase) {}

void SyncService::install(DatagramEndpoint &service, DatagramEndpoint &upload, QHttpServer &http) {
    service.setHandler(4, [this](const DatagramRequest &r) { return check(r); });
    upload.setHandler(2, [this](const DatagramRequest &r) { return start(r); });
    upload.setHandler(3, [this](const DatagramRequest &r) { return line(r); });
    http.route(QStringLiteral("/cloud/<arg>/<arg>"), [this](const QString &token, const QString &fileName) {
        const auto body =
            fileName.endsWith(QLatin1String(".left")) ? leftOut(token, fileName) : snapshot(token, fileName);
        if (!body)
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
        return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=GBK"), *body);
    });
}

std::optional<DatagramReply> SyncService::check(const DatagramRequest &request) {
    // merchant + "a,b,c,d,": the names are the shop's own, so the reply lists the shop's sets. The
    // check carries no secret of its own: it is answered only to the socket a live login of the shop
    // came from, so the download token goes to that workstation alone.
    const QString text = QString::fromLatin1(request.payload);
    // Sessions come newest first, so the first match answers with the token of the latest login
    // from that address and port.
    for (const auto &[number, token] :
         m_store.sessionsFrom(request.source(), LoginService::kSessionLifetime)) {
        if (!text.startsWith(QString::number(number)))
            continue;
        const auto merchant = m_store.merchant(number);
        if (!merchant)
            continue;
        // With sets "a,d" and stamps 100 and 105, the text after the bar is "a-100,d-105,".
        QString reply = prefix(token) + u'|';
        for (const QString &name : merchant->cloudSets.split(u','))
            if (!name.isEmpty())
                reply += name + u'-' + m_sets.stamp(merchant->number, name) + u',';
        return DatagramReply{4, ansi::fromUnicode(reply)};
    }
    return std::nullopt;
}

// Finished and unfinished uploads have separate limits: the first wait only for a repeated last
// line, the second for their next line.
void SyncService::expireIdle() {
    const qint64 now = Store::now();
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        const qint64 limit = it->applied ? kFinishedLingerSeconds : kSlotIdleSeconds;
        if (now - it->lastSeen > limit)
            it = m_uploads.erase(it);
        else
            ++it;
    }
}

int SyncService::activeUploads() const {
    int n = 0;
    for (const Upload &u : m_uploads)
        n += u.applied ? 0 : 1;
    return n;
}

// u is not yet in m_uploads when this is asked, hence the strict comparisons: the upload that just
// reaches a limit is still admitted.
bool SyncService::withinShare(const Upload &u) const {
    int session = 0, merchant = 0;
    for (const Upload &o : m_uploads) {
        if (o.applied || o.merchant != u.merchant)
            continue;
        ++merchant;
        if (o.secret == u.secret)
            ++session;
    }
    return session < kUploadsPerSession && merchant < kUploadsPerMerchant;
}

// Slots run from 1 to 255 and wrap past 0, because 0 is the refusal in the reply to a start. Going
// round instead of taking the lowest free number delays the reuse of a slot that late datagrams
// may still name.
quint8 SyncService::freeSlot() {
    for (int tries = 0; tries < 255; ++tries) {
        const quint8 slot = m_nextSlot;
        m_nextSlot = m_nextSlot == 255 ? 1 : m_nextSlot + 1;
        if (!m_uploads.contains(slot))
            return slot;
    }
    // All 255 slots are taken: the finished upload idle the longest gives way. If none is
    // finished, oldest stays 0, nothing is removed and start refuses.
    quint8 oldest = 0;
    for (auto it = m_uploads.cbegin(); it != m_uploads.cend(); ++it)
        if (it->applied && (oldest == 0 || it->lastSeen < m_uploads.value(oldest).lastSeen))
            oldest = it.key();
    m_uploads.remove(oldest);
    return oldest;
}

std::optional<DatagramReply> SyncService::start(const DatagramRequest &request) {
    // merchant + session secret (8) + transfer token (8) + line total; nothing marks where the merchant
    // number ends, so each length is tried against the merchant's live session secrets.
    expireIdle();
    const QString text = QString::fromLatin1(request.payload);
    const DatagramReply refused{2, QByteArray(1, '\0')};
    if (text.size() > 64)
        return std::nullopt;
    Upload u;
    QList<qint64> named;
    bool silenced = false;
    const QString from = request.from.toString();
    for (int n = leadingDigits(text); n > 0 && u.merchant == 0; --n) {
        const QString secret = text.mid(n, 8), token = text.mid(n + 8, 8), total = text.mid(n + 16);
        if (secret.size() != 8 || token.size() != 8 || !isHex(token) || !isDigits(total) || total.size() > 5)
            continue;
        const qint64 merchant = text.left(n).toLongLong();
        if (startsSilenced(request, merchant)) {
            silenced = true;
            continue;
        }
        named << merchant;
        // Delete and stock lines carry nothing sealed: the secret counts only from its login's address.
        if (!m_store.sessionSecrets(merchant, LoginService::kSessionLifetime, from).contains(secret))
            continue;
        u.merchant = merchant;
        u.merchantText = text.left(n);
        u.secret = secret;
        u.token = token;
        u.total = total.toInt();
    }
    const auto refuse = [&](const char *why) {
        qWarning("shopservice: upload refused (%s): merchant %s from %s", why,
                 qPrintable(u.merchant ? u.merchantText : text.left(leadingDigits(text))),
                 qPrintable(request.source()));
        return refused;
    };
    if (u.merchant == 0) {
        if (refusedStart(request, named) || silenced)
            return std::nullopt;
        return refuse("no live session from this address holds that secret");
    }
    if (u.total <= 0 || u.total > 0xFFFF)
        return refuse("line count out of range");
    const auto merchant = m_store.merchant(u.merchant);
    if (!merchant)
        return refuse("unknown merchant");
    u.dataKey = merchant->dataKey.toLatin1();
    u.productSets = productSetsOf(*merchant);
    u.expected = u.total;
    u.peer = request.from;
    u.peerPort = request.fromPort;
    u.lastSeen = Store::now();
    // The same transfer token again: the workstation gave the earlier attempt up and sends everything
    // anew, so an unfinished attempt of that token is dropped (a resent start whose grant was lost
    // keeps its slot).
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        const Upload &o = *it;
        if (o.applied || o.merchant != u.merchant || o.token != u.token) {
            ++it;
            continue;
        }
        if (o.changes.isEmpty() && o.expected == o.total && o.peer == u.peer && o.peerPort == u.peerPort) {
            *it = u;
            return DatagramReply{2, QByteArray(1, static_cast<char>(it.key()))};
        }
        it = m_uploads.erase(it);
    }
    if (!withinShare(u))
        return refuse("session or shop holds its share of uploads");
    const quint8 slot = freeSlot();
    if (slot == 0)
        return refuse("every upload slot is busy");
    m_uploads.insert(slot, u);
    return DatagramReply{2, QByteArray(1, static_cast<char>(slot))};
}

bool SyncService::refusedStart(const DatagramRequest &request, const QList<qint64> &merchants) {
    if (!m_budgets)
        return false;
    bool locked = false;
    for (qint64 merchant : merchants) {
        const QString key = QString::number(merchant);
        if (m_budgets->refusedStarts.fail(key, ServiceBudgets::nowMs())) {
            qint64 held = 0;
            if (m_budgets->log.allow(ServiceBudgets::nowMs(), &held))
                qWarning("upload: too many refused starts for merchant %s, the last from %s; starts from "
                         "addresses without its login go unanswered for a while (%lld more such warnings "
                         "held back)",
                         qPrintable(key), qPrintable(request.source()), qlonglong(held));
            locked = true;
        }
    }
    return locked;
}

bool SyncService::startsSilenced(const DatagramRequest &request, qint64 merchant) const {
    return m_budgets && !m_budgets->live.holds(request.from, merchant, Store::now()) &&
           m_budgets->refusedStarts.locked(QString::number(merchant), ServiceBudgets::nowMs());
}

bool SyncService::holdsSlot(const DatagramRequest &request) const {
    if (request.type != 3 || request.payload.isEmpty())
        return false;
    const auto it = m_uploads.constFind(static_cast<quint8>(request.payload.at(0)));
    return it != m_uploads.constEnd() && it->peer == request.from && it->peerPort == request.fromPort;
}

DatagramReply SyncService::ack(int remaining) {
    QByteArray p(2, '\0');
    qToLittleEndian<quint16>(static_cast<quint16>(remaining), p.data());
    return {3, p};
}

bool SyncService::parseChange(const QString &line, const QByteArray &dataKey, CloudChange *out) const {
    const std::optional<ChangeLine> c = ChangeLine::parse(line);
    if (!c)
        return false;
    out->code = c->code;
    out->key = c->key;
    if (c->kind() == ChangeLine::Kind::Stock) {
        out->record = c->record;
        return true;
    }
    if (c->isDelete())
        return true;
    if (c->record.isEmpty())
        return false;
    try {
        out->record = ansi::toUnicode(OpenData(dataKey, c->record.toLatin1()));
    } catch (const ConversionError &) {
        return false;
    }
    // A record is one line; a line break would split the snapshot.
    return !out->record.contains(u'\r') && !out->record.contains(u'\n');
}

std::optional<DatagramReply> SyncService::line(const DatagramRequest &request) {
    // Slot, remaining count (2), then merchant + token [+ secret on the last line] + the line.
    if (request.payload.size() < 3)
        return std::nullopt;
    const auto slot = static_cast<quint8>(request.payload.at(0));
    const int r = qFromLittleEndian<quint16>(request.payload.constData() + 1);
    const auto it = m_uploads.find(slot);
    if (it == m_uploads.end())
        return std::nullopt;
    Upload &u = *it;
    if (request.from != u.peer || request.fromPort != u.peerPort)
        return std::nullopt;
    // A line already taken whose acknowledgement was lost: acknowledge it again.
    if (r == u.expected + 1 && r <= u.total)
        return ack(r - 1);
    // Lines are taken strictly in order, so a gap or an older repeat gets no answer and changes
    // nothing.
    if (r != u.expected || r < 1)
        return std::nullopt;

    const QString text = ansi::toUnicode(request.payload.mid(3));
    // The head is rebuilt from what start accepted, so every line must repeat the same merchant
    // and token, and the last one must prove the secret again.
    QString head = u.merchantText + u.token;
    if (r == 1)
        head += u.secret;
    if (!text.startsWith(head))
        return std::nullopt;
    u.lastSeen = Store::now();
    CloudChange change;
    if (parseChange(text.mid(head.size()), u.dataKey, &change))
        u.changes.append(change);
    else
        rejectLine(slot, u, text.mid(head.size()));
    if (r == 1 && !finish(slot, u))
        return std::nullopt;
    u.expected = r - 1;
    return ack(r - 1);
}

void SyncService::rejectLine(quint8 slot, const Upload &u, const QString &line) {
    // Acknowledged and left out, so that one damaged line cannot hold back every later upload of the
    // workstation; logged and counted so that it is not lost unseen.
    qWarning("shopservice: change line refused: merchant %lld from %s, slot %d, it does not parse: %s",
             u.merchant, qPrintable(u.peer.toString() + u':' + QString::number(u.peerPort)), int(slot),
             qPrintable(line.left(120)));
    if (!m_store.countRejectedLine(u.merchant, line))
        qWarning("shopservice: the rejected line could not be counted: %s", qPrintable(m_store.lastError()));
    recordLeftOut(u, LeftOutStore::Reason::Refused, line);
}

void SyncService::recordLeftOut(const Upload &u, LeftOutStore::Reason reason, const QString &line) {
    QString error;
    if (!m_leftOut.add(u.merchant, u.token, {reason, line.left(9)}, &error))
        qWarning("shopservice: a line left out could not be kept for its workstation: %s", qPrintable(error));
}

bool SyncService::finish(quint8 slot, Upload &u) {
    QString error;
    int skipped = 0;
    QStringList leftOut;
    if (!m_sets.apply(u.merchant, u.token, u.productSets, u.changes, &error, &skipped, &leftOut)) {
        // Not acknowledged: the client times out and keeps its lines for the next upload.
        if (!u.changes.isEmpty())
            u.changes.removeLast();
        qWarning("shopservice: upload refused (not applied): merchant %lld from %s: %s", u.merchant,
                 qPrintable(u.peer.toString() + u':' + QString::number(u.peerPort)), qPrintable(error));
        return false;
    }
    if (skipped > 0)
        qInfo("shopservice: merchant %lld, slot %d: %d lines sent again under transfer token %s, not applied"
              " twice",
              u.merchant, int(slot), skipped, qPrintable(u.token));
    // A change to a record deleted elsewhere has nothing to apply to: counted with the lines left out.
    for (const QString &line : leftOut) {
        if (!m_store.countRejectedLine(u.merchant, line + QStringLiteral(" (record deleted)")))
            qWarning("shopservice: a change left out could not be counted: %s",
                     qPrintable(m_store.lastError()));
        recordLeftOut(u, LeftOutStore::Reason::Deleted, line);
    }
    u.applied = true;
    u.changes.clear();
    return true;
}

std::optional<QByteArray> SyncService::snapshot(const QString &token, const QString &fileName) const {
    // <merchant>_<name>.txt
    const qsizetype under = fileName.indexOf(u'_');
    if (under <= 0 || !fileName.endsWith(QLatin1String(".txt")))
        return std::nullopt;
    const QString merchantText = fileName.left(under);
    // The 5 is the underscore plus ".txt": "12_a.txt" has 8 characters and the underscore at 2,
    // which leaves 1 for the name.
    const QString name = fileName.mid(under + 1, fileName.size() - under - 5);
    // The empty name has to go here, because splitting an empty or comma-ended set list yields an
    // empty part that would match it.
    if (!isDigits(merchantText) || merchantText.size() > 12 || name.isEmpty())
        return std::nullopt;
    const auto merchant = m_store.merchant(merchantText.toLongLong());
    // The token is checked against the merchant in the file name, so a session of one shop does
    // not open another shop's sets.
    if (!merchant || !merchant->cloudSets.split(u',').contains(name) ||
        !m_store.sessionTokenValid(merchant->number, token, LoginService::kSessionLifetime))
        return std::nullopt;
    QStringList lines{m_sets.stamp(merchant->number, name)};
    // Set c is stock text, not sealed records: "x|y|" becomes the lines "x|" and "y|", and mid(1)
    // drops the stamp that heads the other sets.
    if (name == u"c") {
        for (const QString &entry : m_sets.stockText(merchant->number).split(u'|', Qt::SkipEmptyParts))
            lines << entry + u'|';
        return encodeLines(lines.mid(1));
    }
    // Each line is the record key in clear followed by the record, sealed with the same data key
    // that opens uploaded changes.
    const QByteArray key = merchant->dataKey.toLatin1();
    for (const auto &[recKey, record] : m_sets.records(merchant->number, name))
        lines << recKey + QString::fromLatin1(SealData(key, ansi::fromUnicode(record)));
    return encodeLines(lines);
}

std::optional<QByteArray> SyncService::leftOut(const QString &token, const QString &fileName) const {
    // <merchant>_<transfer token>.left
    const qsizetype under = fileName.indexOf(u'_');
    const QString merchantText = fileName.left(under);
    const QString transfer = fileName.mid(under + 1, fileName.size() - under - 6);
    if (under <= 0 || !isDigits(merchantText) || merchantText.size() > 12 || transfer.size() != 8 ||
        !isHex(transfer))
        return std::nullopt;
    const qint64 merchant = merchantText.toLongLong();
    if (!m_store.sessionTokenValid(merchant, token, LoginService::kSessionLifetime))
        return std::nullopt;
    QString error;
    QStringList lines;
    for (const LeftOutStore::Entry &e : m_leftOut.of(merchant, transfer, &error))
        lines << QChar::fromLatin1(char(e.reason)) + e.head;
    if (!error.isEmpty())
        return std::nullopt;
    return encodeLines(lines);
}
