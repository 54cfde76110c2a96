// Kills the shop's logic with SIGKILL at random moments while it edits products, orders and
// suppliers, posts, reverses and syncs (uploads, then downloads of every set with records another
// workstation added), and after every kill starts the workspace as the program does and checks that
// nothing is broken, nothing that was reported done is lost and nothing is doubled.

#include "crash/crashshared.h"
#include "shell/startup.h"
#include "shell/syncformat.h"
#include "shop/catalogue.h"
#include "shop/docstore.h"
#include "storage/blockdb.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <csignal>

namespace {

// One record of stock.db as readDocuments decodes it. verify needs no more than these four fields:
// the key to look for postings, kind and status to recognise reversals, and the lines to work out
// the expected stock.
struct Document {
    QString key;
    int kind = 0;
    int status = 0;
    QStringList lines;
};

// Walks stock.db block by block on its own, so the check does not trust the code under test.
QString readDocuments(const QString &path, QList<Document> &docs) {
    // Returns an empty string on success and a description of the first damage otherwise;
    // documents read before the damage stay in docs.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("stock.db cannot be read");
    const QByteArray bytes = f.readAll();
    // Whole blocks matter for the loop below: as the position moves in steps of 1024, at least
    // 1024 bytes remain at each record start, so the header fields up to offset 322 can be read
    // before the count is checked.
    if (bytes.size() % 1024 != 0)
        return QStringLiteral("stock.db is %1 bytes, not whole blocks").arg(bytes.size());
    const auto *raw = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype at = 0; at < bytes.size();) {
        // Offsets within a record, little-endian: block count at 0, status byte at 4, 8-byte key
        // at 5, kind byte at 13, text length at 318, text from 322. Several of them are unaligned,
        // which qFromLittleEndian copes with.
        const quint32 count = qFromLittleEndian<quint32>(raw + at);
        const quint32 size = qFromLittleEndian<quint32>(raw + at + 318);
        // A count of zero would keep the loop at the same place for good, so it is refused here.
        // The upper limits agree with each other: 322 + 10240 = 10562 bytes of header and text,
        // which needs 11 blocks of 1024.
        if (count < 1 || count > 11 || size > 10240 || at + qsizetype(count) * 1024 > bytes.size() ||
            qFromLittleEndian<quint32>(raw + at + 14) > 46 || qFromLittleEndian<quint32>(raw + at + 64) > 250)
            return QStringLiteral("damaged record at byte %1").arg(at);
        Document d;
        d.status = raw[at + 4];
        d.key = QString::number(qFromLittleEndian<qint64>(raw + at + 5));
        d.kind = raw[at + 13];
        d.lines = splitLines(decodeText(bytes.mid(at + 322, size)));
        docs << d;
        // The next record starts after all blocks of this one, so a count of 2 moves on by 2048
        // bytes.
        at += qsizetype(count) * 1024;
    }
    return {};
}

// A line passes if it starts with 9, if cloudsync takes it for a product change, or if it starts
// with 3 to 8 and has at least nine characters, that is the digit and eight more. A line cut short
// by a kill, such as "4000", is reported with its text.
QString checkChangeFile(const QString &path) {
    QStringList lines;
    if (!loadTextFile(path, lines))
        return path + QStringLiteral(" cannot be read");
    for (const QString &line : lines)
        if (!line.startsWith(u'9') && !cloudsync::isProductChangeLine(line) &&
            !(line.size() >= 9 && line.at(0) >= u'3' && line.at(0) <= u'8'))
            return path + QStringLiteral(" holds a broken line: ") + line;
    return {};
}

// The records of a list by their 8-character key; empty when a key is listed twice.
QMap<QString, QString> byKey(const QStringList &records, QString *doubled) {
    // When a key repeats, the later record replaces the earlier one and the key goes to *doubled.
    // Without a repeat *doubled is left alone, so the caller has to start with an empty string and
    // test it afterwards.
    QMap<QString, QString> out;
    for (const QString &r : records) {
        if (out.contains(r.left(8)))
            *doubled = r.left(8);
        out.insert(r.left(8), r);
    }
    return out;
}

// Every key the child reported done holds what it reported; no other key but another workstation's.
QString compareRecords(const char *what, const QMap<QString, QString> &expected,
                       const QMap<QString, QString> &actual) {
    // A key missing from actual reads as an empty string, so an expected "" is met by a record
    // that is gone, while any other expected text demands that exact record.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (actual.value(it.key()) != it.value())
            return QStringLiteral("%1 %2 should be \"%3\", is \"%4\"")
                .arg(QLatin1String(what), it.key(), it.value(), actual.value(it.key()));
    // The reverse direction catches records nobody reported. Keys that crash::isForeign accepts
    // are let through, because the syncs bring in records the child did not create.
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        if (!expected.contains(it.key()) && !crash::isForeign(it.key()))
            return QStringLiteral("%1 %2 came from nowhere").arg(QLatin1String(what), it.key());
    return {};
}

} // namespace

// Each round runs runAndKill, then account, then verify, all on the same workspace. account turns
// the child's output into the expected state in the maps and sets, which grow over all lives;
// verify compares that with the files and the model. The order matters: verify relies on
// m_inFlight from the latest life and writes the outcome of that operation back into the maps,
// where the next round expects it.
class TestCrashKill : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandomLosesNothing();

private:
    // One life of the child, killed after a random time; returns its output.
    QStringList runAndKill(quint32 seed);
    // Reads the child's report: "B " begins an operation and "D " reports it done, followed by
    // tab-separated fields for operation, key and record.
    void account(const QStringList &output);
    // Returns an empty string when all holds, else the first mismatch. It also changes the
    // workspace, since it runs the start-up and the product rebuild, and the next life of the
    // child begins from that state.
    QString verify();

    // Ends with a slash, because file names are appended to it directly.
    QString m_folder;
    QRandomGenerator m_random;
    QMap<QString, QString> m_products;            // item -> record reported done ("" = deleted)
    QMap<QString, QString> m_orders, m_suppliers; // key -> record reported done ("" = deleted)
    // Document keys as they appear in stock.db; entries stay for the whole run, so an old posting
    // lost by a later kill is noticed too.
    QSet<QString> m_posted, m_reversed;
    QString m_inFlight; // the operation begun and not reported done when the kill came
    int m_done = 0, m_posts = 0, m_syncs = 0;
    // Filled when QM_CRASH_KEEP is set, and written to lives.log when a check fails.
    QStringList m_log;
};

QStringList TestCrashKill::runAndKill(quint32 seed) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(QM_CRASH_CHILD), {m_folder, QString::number(seed)});
    if (!child.waitForStarted())
        return {QStringLiteral("NOSTART")};
    // Output is gathered over several reads, so READY is searched for in the whole buffer and is
    // found even if two reads split it.
    QByteArray out;
    // Some kills land in the start-up itself (finishing a posting, the rebuild), most in the work.
    if (m_random.bounded(6) != 0) {
        // Five lives in six wait here for READY, for 10 seconds at most or until the child ends;
        // the sixth goes straight to the random delay.
        QElapsedTimer t;
        t.start();
        while (!out.contains("READY") && t.elapsed() < 10000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
        }
    }
    // The unit is microseconds and the upper bound is exclusive, so the delay runs from 0 to just
    // under 150 ms.
    QThread::usleep(m_random.bounded(0, 150000));
    ::kill(pid_t(child.processId()), SIGKILL);
    // What the child wrote before it died is still in the pipe. Without this last read a final "D
    // " line would be missed, and a finished operation would pass for one in flight.
    child.waitForFinished();
    out += child.readAllStandardOutput();
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

void TestCrashKill::account(const QStringList &output) {
    // The operation interrupted in the previous life was settled by verify, so it must not carry
    // over into this one.
    m_inFlight.clear();
    for (const QString &line : output) {
        const QStringList f = line.mid(2).split(u'\t');
        // A begin is remembered until the next "D " line clears it. After the loop m_inFlight is
        // therefore empty unless the last operation begun was not reported done.
        if (line.startsWith(QLatin1String("B "))) {
            m_inFlight = line.mid(2);
            continue;
        }
        if (!line.startsWith(QLatin1String("D ")))
            continue;
        m_inFlight.clear();
        ++m_done;
        // Deletions are kept as empty entries rather than removed, so that verify can insist the
        // record stays gone. value() gives an empty string for a missing field, which puts the
        // same mark on an order or supplier line without a record.
        if (f[0] == u"ADD" || f[0] == u"MOD")
            m_products[f.value(1)] = f.value(2);
        else if (f[0] == u"DEL")
            m_products[f.value(1)] = QString();
        else if (f[0] == u"ORD" || f[0] == u"ODEL")
            m_orders[f.value(1)] = f.value(2);
        else if (f[0] == u"SUP" || f[0] == u"SDEL")
            m_suppliers[f.value(1)] = f.value(2);
        else if (f[0] == u"POST")
            m_posted.insert(f.value(1)), ++m_posts;
        else if (f[0] == u"REV")
            m_reversed.insert(f.value(1));
        else if (f[0] == u"SYNC")
            ++m_syncs;
    }
}

QString TestCrashKill::verify() {
    // Start as the program does: this finishes a posting the kill interrupted.
    ShopModel model(m_folder);
    crash::setUpSession(model.session());
    model.loadDocumentIndex();
    model.loadLists();
    if (model.localDbDamaged())
        return QStringLiteral("stock.db reads as damaged");
    // Checked after the model has started, since the start is what completes an interrupted
    // posting; a journal still there means it did not.
    if (QFile::exists(m_folder + QStringLiteral("stock.db.jnl")))
        return QStringLiteral("an unfinished posting was left unfinished");

    QList<Document> docs;
    if (const QString e = readDocuments(m_folder + QStringLiteral("stock.db"), docs); !e.isEmpty())
        return e;
    if (docs.size() != model.documentIndex().size())
        return QStringLiteral("the index lists %1 documents, the file holds %2")
            .arg(model.documentIndex().size())
            .arg(docs.size());
    // The stock that the documents add up to. Each line gives the item before the first brace and
    // the value after the fifth, so "A}b}c}d}e}7" sets A to 7. Later documents overwrite earlier
    // ones, which makes the order in the file count.
    QMap<QString, QString> expected;
    QSet<QString> keys, reversed;
    for (const Document &d : docs) {
        keys.insert(d.key);
        // A document counts as reversed when its status is 1 and its kind is 3 or 4; a reported
        // reversal must be found among these.
        if (d.status == 1 && (d.kind == 3 || d.kind == 4))
            reversed.insert(d.key);
        for (const QString &line : d.lines)
            expected[line.section(u'}', 0, 0)] = line.section(u'}', 5);
    }
    for (const QString &key : m_posted)
        if (!keys.contains(key))
            return QStringLiteral("posting %1 was reported done and is missing").arg(key);
    for (const QString &key : m_reversed)
        if (!reversed.contains(key))
            return QStringLiteral("reversal of %1 was reported done and is missing").arg(key);

    QStringList stockLines;
    // The first line is "00000000" and the stamp of the stock last downloaded.
    if (!loadTextFile(m_folder + QStringLiteral("stock.data"), stockLines) ||
        !QRegularExpression(QStringLiteral("^00000000\\d{10}$")).match(stockLines.value(0)).hasMatch())
        return QStringLiteral("stock.data does not parse");
    QMap<QString, QString> stock;
    // Starts after the header line. Keys must rise strictly, which rules out duplicates as well as
    // disorder, and the first item is not compared with the header. "0000001A-3" is split into the
    // key 0000001A and the value -3.
    for (qsizetype i = 1; i < stockLines.size(); ++i) {
        const QString &l = stockLines.at(i);
        if (!QRegularExpression(QStringLiteral("^[0-9A-F]{8}-?\\d+$")).match(l).hasMatch() ||
            (i > 1 && stockLines.at(i - 1).left(8) >= l.left(8)))
            return QStringLiteral("stock.data line %1 is broken: %2").arg(i).arg(l);
        stock[l.left(8)] = l.mid(8);
    }
    if (stock != expected) {
        // Both key sets are searched, because an item may be missing on either side. With several
        // differences the message names one of them, in no fixed order.
        QString item;
        for (const QString &k : QSet<QString>(stock.keyBegin(), stock.keyEnd()) +
                                    QSet<QString>(expected.keyBegin(), expected.keyEnd()))
            if (stock.value(k) != expected.value(k))
                item = k;
        return QStringLiteral("stock.data does not match the %1 posted documents: %2 is %3, posted %4")
            .arg(docs.size())
            .arg(item, stock.value(item), expected.value(item));
    }

    for (const char *name : {"up.upd", "update.upd"})
        if (const QString e = checkChangeFile(m_folder + QLatin1String(name)); !e.isEmpty())
            return e;
    const QString snapshot = crash::snapshotPath(m_folder);
    // The snapshot may be absent. If present, no line may be lost in decoding: five lines are the
    // ten-digit stamp and four records, and both the decoded list and the product list must then
    // count four.
    if (QFile::exists(snapshot)) {
        QStringList lines;
        if (!loadTextFile(snapshot, lines) ||
            !QRegularExpression(QStringLiteral("^\\d{10}$")).match(lines.value(0)).hasMatch())
            return QStringLiteral("the snapshot does not parse");
        const QStringList records = cloudsync::snapshotRecords(lines, QByteArray(crash::kDataKey));
        if (records.size() != lines.size() - 1 || cloudsync::productRecords(records).size() != records.size())
            return QStringLiteral("the snapshot holds broken records");
    }

    // The products as the next start rebuilds them.
    SyncController sync(&model);
    // Has to run before the products are read below, as it rebuilds the list they come from.
    sync.Button16Click();
    QMap<QString, QString> actual;
    for (const QString &record : model.products())
        actual[Catalogue::itemNoOf(record)] = record;
    // The operation the kill interrupted may have been done or not: both are right.
    const QString op = m_inFlight.section(u'\t', 0, 0), uncertain = m_inFlight.section(u'\t', 1, 1);
    // One variable serves both lists, so a single test after the two calls covers orders and
    // suppliers.
    QString doubled;
    const QMap<QString, QString> orders = byKey(model.orders(), &doubled);
    const QMap<QString, QString> suppliers = byKey(model.suppliers(), &doubled);
    if (!doubled.isEmpty())
        return QStringLiteral("%1 is listed twice").arg(doubled);
    // Whatever is found becomes the expected value from now on, and an absent item becomes "", the
    // mark for deleted. An interrupted posting, reversal or sync needs no branch: it is missing
    // from the reported sets, and the stock has already been compared with the documents.
    if (op == u"ADD" || op == u"MOD" || op == u"DEL")
        m_products[uncertain] = actual.value(uncertain);
    if (op == u"ORD" || op == u"ODEL")
        m_orders[uncertain] = orders.value(uncertain);
    if (op == u"SUP" || op == u"SDEL")
        m_suppliers[uncertain] = suppliers.value(uncertain);
    for (auto it = m_products.cbegin(); it != m_products.cend(); ++it)
        if (actual.value(it.key()) != it.value())
            return QStringLiteral("product %1 should be \"%2\", is \"%3\"")
                .arg(it.key(), it.value(), actual.value(it.key()));
    // Unlike orders and suppliers, products have no exception for foreign keys. A deleted item
    // that came back is caught by the loop above, since its empty entry is still in the map.
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        if (!m_products.contains(it.key()))
            return QStringLiteral("product %1 came from nowhere").arg(it.key());
    // Deleted records that are really gone are left out. One that is still listed stays in with
    // its expected "", so compareRecords reports it.
    QMap<QString, QString> liveOrders, liveSuppliers;
    for (auto it = m_orders.cbegin(); it != m_orders.cend(); ++it)
        if (!it.value().isEmpty() || orders.contains(it.key()))
            liveOrders.insert(it.key(), it.value());
    for (auto it = m_suppliers.cbegin(); it != m_suppliers.cend(); ++it)
        if (!it.value().isEmpty() || suppliers.contains(it.key()))
            liveSuppliers.insert(it.key(), it.value());
    if (const QString e = compareRecords("order", liveOrders, orders); !e.isEmpty())
        return e;
    if (const QString e = compareRecords("supplier", liveSuppliers, suppliers); !e.isEmpty())
        return e;
    return {};
}

void TestCrashKill::killedAtRandomLosesNothing() {
    QTemporaryDir dir;
    // QM_CRASH_KEEP keeps the workspace of a failed run for a look.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("QM_CRASH_KEEP"));
    m_folder = dir.path() + u'/';
    QString error;
    QVERIFY2(startup::createWorkspace(m_folder, &error), qPrintable(error));
    // The seed drives the draws in this process and, with the number of the life added, the child:
    // with seed 1000 the third life gets 1002. The exact point a kill hits still depends on the
    // system's timing.
    const quint32 seed = qEnvironmentVariableIsSet("QM_CRASH_SEED")
                             ? qEnvironmentVariableIntValue("QM_CRASH_SEED")
                             : QRandomGenerator::global()->generate();
    const int kills =
        qEnvironmentVariableIsSet("QM_CRASH_KILLS") ? qEnvironmentVariableIntValue("QM_CRASH_KILLS") : 200;
    qInfo("seed %u (QM_CRASH_SEED repeats it), %d kills", seed, kills);
    m_random.seed(seed);
    for (int k = 0; k < kills; ++k) {
        const QStringList output = runAndKill(seed + quint32(k));
        // Checked before account, which would skip this marker as an unknown line.
        QVERIFY2(!output.contains(QStringLiteral("NOSTART")), "the child did not start");
        account(output);
        if (qEnvironmentVariableIsSet("QM_CRASH_KEEP"))
            m_log << QStringLiteral("--- life %1").arg(k + 1) << output;
        const QString failure = verify();
        if (!failure.isEmpty() && !m_log.isEmpty())
            saveTextFile(m_folder + QStringLiteral("lives.log"), m_log);
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("after kill %1 (in flight: %2) in %3: %4")
                                                   .arg(k + 1)
                                                   .arg(m_inFlight, m_folder, failure)));
    }
    qInfo("%d kills, %d operations reported done (%d postings, %d syncs, %lld orders, %lld suppliers)", kills,
          m_done, m_posts, m_syncs, m_orders.size(), m_suppliers.size());
    // The kills must have landed in real work, not only in start-ups.
    QVERIFY(m_posts >= kills / 8);
    // With the default 200 kills the run needs at least 25 postings and 5 syncs. The divisions
    // round down, so a run of 7 kills demands neither.
    QVERIFY(m_syncs >= kills / 40);
}

QTEST_GUILESS_MAIN(TestCrashKill)
#include "tst_crash_kill.moc"
