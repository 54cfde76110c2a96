// The service's upload port, cloud check and snapshot route over a throw-away database. An odd first
// byte makes the rest change lines that go up as the desktop sends them: every line must be
// acknowledged in turn, and what the desktop then reads back (check reply, snapshots, stock) must be
// what the service holds. An even first byte makes the rest hand-made requests of any shape.

#include "datagramendpoint.h"
#include "fuzz/fuzzcheck.h"
#include "store.h"
#include "syncservice.h"

#include "shell/syncformat.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const QString kSets = QStringLiteral("a,b,c,d,e,");
const QString kSecret = QStringLiteral("5EC2E701");
const QString kToken = QStringLiteral("0A1B2C3D");
// The login's download token; the login came from the loopback socket on port 40000, which alone gets
// cloud check replies.
const QString kDownloadToken = QStringLiteral("00112233445566778899AABBCCDDEEFF");
const QString kLoginPeer = QStringLiteral("127.0.0.1:40000");

struct World {
    QTemporaryDir dir{QStringLiteral("/dev/shm/fuzz_upload_XXXXXX")};
    Store store;
    Session session;
    qint64 merchant = 0;
    QByteArray dataKey;
    World() {
        ServiceSettings s;
        s.database = dir.filePath(QStringLiteral("fuzz.db"));
        QString error;
        if (!store.open(s, true, &error) || !store.createSchema(&error))
            qFatal("%s", qPrintable(error));
        merchant = store.addMerchant(QStringLiteral("小店"), false);
        store.setCloudSets(merchant, kSets);
        store.addSession(merchant, QStringLiteral("A"), kSecret, kDownloadToken, kLoginPeer);
        SyncService probe(store, QString());
        if (!probe.prepare(&error))
            qFatal("%s", qPrintable(error));
        dataKey = store.merchant(merchant)->dataKey.toLatin1();
        session.merchant = QString::number(merchant);
        session.sessionSecret = kSecret;
        session.dataKey = QString::fromLatin1(dataKey);
        session.cloudFileNames = kSets;
    }
    // Each input starts from an empty cloud, so that a crash replays from its input alone.
    void clear() {
        QSqlQuery q(QSqlDatabase::database(store.connectionName()));
        for (const char *table : {"cloud_records", "cloud_stamps", "cloud_stock", "cloud_uploads"})
            q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }
};

World *world = nullptr;

DatagramRequest request(int type, const QByteArray &payload, quint16 port = 40000) {
    return {1, type, payload, QHostAddress(QHostAddress::LocalHost), port};
}

QByteArray linePayload(quint8 slot, quint16 remaining, const QByteArray &text) {
    QByteArray p(3, '\0');
    p[0] = static_cast<char>(slot);
    qToLittleEndian<quint16>(remaining, p.data() + 1);
    return p + text;
}

// What a text is after a trip through GBK (characters it cannot hold become '?').
QString viaGbk(const QString &text) {
    return ansi::toUnicode(ansi::fromUnicode(text));
}

void checkReadBack(SyncService &sync) {
    const QString m = world->session.merchant;
    SyncStore &sets = sync.sets();

    // The check reply, planned by the desktop with nothing local: one download per set, each with
    // the set's own stamp.
    const auto reply = sync.check(request(4, (m + kSets).toLatin1()));
    CHECK(reply && reply->type == 4);
    const cloudsync::CheckPlan plan = cloudsync::planDownloads(ansi::toUnicode(reply->payload), {}, m);
    const QStringList names = cloudsync::setNames(kSets);
    CHECK(plan.queue.size() == names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        CHECK(cloudsync::nameOfAddress(plan.queue.at(i)) == names.at(i));
        CHECK(cloudsync::stampFor(names.at(i), plan.list) == sets.stamp(world->merchant, names.at(i)));
    }

    for (const QString &name : names) {
        const auto body = sync.snapshot(kDownloadToken, m + u'_' + name + QStringLiteral(".txt"));
        CHECK(body);
        const QStringList lines = cloudsync::bodyLines(*body);
        if (name == u"c") {
            // As the desktop reads the text's bytes: GBK, whatever they start with.
            const QStringList expected =
                ansi::toUnicode(ansi::fromUnicode(sets.stockText(world->merchant))).split(u'|', Qt::SkipEmptyParts);
            CHECK(cloudsync::stockFromBody(lines, QStringLiteral("0000000000")).mid(1) == expected);
            continue;
        }
        CHECK(!lines.isEmpty() && lines.first() == sets.stamp(world->merchant, name));
        // The desktop's reader skips lines of 18 characters or fewer: records too short to seal.
        QStringList expected;
        for (const auto &[key, record] : sets.records(world->merchant, name)) {
            const QString wire =
                viaGbk(key + QString::fromLatin1(SealData(world->dataKey, ansi::fromUnicode(record))));
            if (wire.size() > 18)
                expected << viaGbk(record);
        }
        CHECK(cloudsync::snapshotRecords(lines, world->dataKey) == expected);
    }
}

// Change lines sent as the desktop sends them.
void desktopUpload(SyncService &sync, const QByteArray &bytes) {
    QStringList lines = splitLines(ansi::toUnicode(bytes)).mid(0, 64);
    if (lines.isEmpty())
        return;
    const Session &s = world->session;
    const auto grant = sync.start(request(2, cloudsync::uploadStartText(s, kToken, lines.size()).toLatin1()));
    CHECK(grant && grant->type == 2 && grant->payload.size() == 1 && grant->payload.at(0) != 0);
    const auto slot = static_cast<quint8>(grant->payload.at(0));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto r = static_cast<quint16>(lines.size() - i);
        const QString sealed = cloudsync::sealedLine(lines.at(i), world->dataKey);
        const QString text = cloudsync::uploadLineText(s, kToken, sealed, r == 1);
        const auto ack = sync.line(request(3, linePayload(slot, r, ansi::fromUnicode(text))));
        CHECK(ack && ack->type == 3 && ack->payload.size() == 2);
        CHECK(qFromLittleEndian<quint16>(ack->payload.constData()) == r - 1);
    }
    checkReadBack(sync);
}

// Requests as anyone may send them: kind, length, payload. Kind bit 3 puts the merchant (and for a
// start the session secret) in front, so that the fuzzer gets past the lookups.
void handMade(SyncService &sync, const uint8_t *data, size_t size) {
    const QByteArray m = world->session.merchant.toLatin1();
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t kind = data[at];
        const size_t len = std::min<size_t>(data[at + 1], size - at - 2);
        QByteArray payload(reinterpret_cast<const char *>(data + at + 2), static_cast<qsizetype>(len));
        at += 2 + len;
        const bool helped = kind & 8;
        const quint16 port = kind & 4 ? 40001 : 40000;
        switch (kind & 3) {
        case 0: {
            if (helped)
                payload = m + kSecret.toLatin1() + payload;
            // A start longer than any real one goes unanswered; every other one gets a slot or 0.
            const auto reply = sync.start(request(2, payload, port));
            CHECK(payload.size() > 64 || (reply && reply->type == 2 && reply->payload.size() == 1));
            break;
        }
        case 1: {
            if (helped)
                payload = payload.left(3) + m + payload.mid(3);
            if (const auto reply = sync.line(request(3, payload, port)))
                CHECK(reply->type == 3 && reply->payload.size() == 2);
            break;
        }
        case 2:
            // Only the login's own socket is answered, and only with its own token.
            if (const auto reply = sync.check(request(4, helped ? m + payload : payload, port)))
                CHECK(port == 40000 && reply->type == 4 &&
                      ansi::toUnicode(reply->payload).startsWith(sync.prefix(kDownloadToken) + u'|'));
            break;
        default:
            if (const auto body = sync.snapshot(kDownloadToken,
                                                QString::fromLatin1(helped ? m + '_' + payload : payload))) {
                const QStringList lines = cloudsync::bodyLines(*body);
                // A stamp line first, or for the stock set its first entry.
                CHECK(lines.isEmpty() || lines.first().size() == 10 || lines.first().endsWith(u'|'));
            }
            break;
        }
        CHECK(sync.activeUploads() <= 255);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    world = new World;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    world->clear();
    SyncService sync(world->store, QStringLiteral("http://127.0.0.1:1"));
    if (data[0] & 1)
        desktopUpload(sync,
                      QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)));
    else
        handMade(sync, data + 1, size - 1);
    return 0;
}
