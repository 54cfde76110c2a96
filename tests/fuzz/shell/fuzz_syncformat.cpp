// The desktop's side of cloud sync. The first byte picks what the rest is: change lines applied to the
// lists, snapshot and stock bodies read back, or a cloud check reply followed by download bodies that
// go through the sync controller into a throw-away program folder.

#include "fuzz/fuzzcheck.h"
#include "shell/snapshotreader.h"
#include "shell/synccontroller.h"
#include "shell/syncformat.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray kKey("0123456789ABCDEF0123456789ABCDEF");
const QString kMerchant = QStringLiteral("10001");

QString itemNo(const QString &record) {
    const qsizetype bar = record.indexOf(u'|');
    return bar < 0 ? QString() : record.mid(bar + 1, 8);
}

bool sorted(const QStringList &products) {
    for (qsizetype i = 1; i < products.size(); ++i)
        if (itemNo(products.at(i)) < itemNo(products.at(i - 1)))
            return false;
    return true;
}

// A product line whose record carries another item number than its key may move the record out of
// order; the lists stay sorted for every other line.
bool keepsOrder(const QString &line) {
    if (line.size() < 9 || (line.at(0) != u'0' && line.at(0) != u'1'))
        return true;
    const qsizetype amp = line.indexOf(u'&');
    return itemNo(amp < 0 ? QString() : line.mid(amp + 1)) == line.mid(1, 8);
}

void changeLines(const QStringList &lines) {
    QStringList products{QStringLiteral("x|00000010|a"), QStringLiteral("x|00000020|b")};
    QStringList orders{QStringLiteral("00000001|o")}, suppliers{QStringLiteral("00000001|s")};
    // A rebuild applies all lines in one merge; it must leave what one by one leaves.
    QStringList batchProducts = products, batchOrders = orders, batchSuppliers = suppliers;
    const qsizetype batchRefused =
        cloudsync::applyChangeLines(lines, batchProducts, batchOrders, batchSuppliers);
    qsizetype refused = 0;
    bool ordered = true;
    for (const QString &line : lines) {
        const qsizetype p = products.size(), o = orders.size(), s = suppliers.size();
        if (line.size() >= 9 && !cloudsync::applyChangeLine(line, products, orders, suppliers))
            ++refused;
        ordered = ordered && keepsOrder(line);
        if (ordered)
            CHECK(sorted(products));
        const QChar code = line.size() >= 9 ? line.at(0) : QChar();
        CHECK(products.size() - p == (code == u'0'   ? 1
                                      : code == u'2' ? -1
                                                     : 0) ||
              (products.size() == p && (code == u'0' || code == u'2')));
        CHECK(orders.size() - o == (code == u'3'   ? 1
                                    : code == u'5' ? -1
                                                   : 0) ||
              (orders.size() == o && code == u'5'));
        CHECK(suppliers.size() - s == (code == u'6'   ? 1
                                       : code == u'8' ? -1
                                                      : 0) ||
              (suppliers.size() == s && code == u'8'));

        // A sealed line opens to the line it was made from.
        const QString sealed = cloudsync::sealedLine(line, kKey);
        const qsizetype cut = line.isEmpty() ? -1
                              : line.at(0) >= u'0' && line.at(0) <= u'2'
                                  ? line.indexOf(u'&', 9) + 1 // the account follows the 8-character key
                                  : (line.at(0) >= u'3' && line.at(0) <= u'8' && line.size() > 9 ? 9 : -1);
        if (cut > 0 && cut < line.size()) {
            CHECK(sealed.left(cut) == line.left(cut));
            CHECK(ansi::toUnicode(OpenData(kKey, sealed.mid(cut).toLatin1())) ==
                  ansi::toUnicode(ansi::fromUnicode(line.mid(cut))));
        } else {
            CHECK(sealed == line);
        }
    }
    CHECK(batchRefused == refused);
    CHECK(batchProducts == products && batchOrders == orders && batchSuppliers == suppliers);
    // A rebuild inserts snapshot records in one merge; it must order them as one by one would.
    QStringList one = products, all = products;
    for (const QString &line : lines)
        cloudsync::insertSorted(one, line);
    cloudsync::insertAllSorted(all, lines);
    if (sorted(products))
        CHECK(one == all);
}

void bodies(const QStringList &lines, const QString &text) {
    // Records sealed into a snapshot read back, apart from those too short to count.
    QStringList snapshot{QStringLiteral("1215100919")}, expected;
    for (const QString &line : lines) {
        const QString wire = line.left(8).leftJustified(8, u'0') +
                             QString::fromLatin1(SealData(kKey, ansi::fromUnicode(line)));
        snapshot << wire;
        if (wire.size() > 18)
            expected << ansi::toUnicode(ansi::fromUnicode(line));
    }
    CHECK(cloudsync::snapshotRecords(snapshot, kKey) == expected);
    cloudsync::snapshotRecords(lines, kKey);

    // The rebuild's reader, line by line on worker threads, gives what the file's lines give.
    QTemporaryDir dir(QStringLiteral("/dev/shm/fuzz_syncformat_XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("s.dt"));
    QFile file(path);
    CHECK(file.open(QIODevice::WriteOnly));
    file.write(ansi::fromUnicode(text));
    file.close();
    const QStringList fileLines = readTextLines(path);
    const cloudsync::Snapshot read = cloudsync::readSnapshot(path, kKey);
    CHECK(read.stamp == fileLines.value(0));
    CHECK(read.records == cloudsync::snapshotRecords(fileLines, kKey));

    // The stock text goes up in pieces and comes down as entries: nothing lost or moved.
    const QStringList pieces = cloudsync::stockChangeLines(text);
    QString joined;
    for (const QString &p : pieces) {
        CHECK(p.startsWith(u'9') && p.size() <= cloudsync::kStockPieceSize + 1);
        joined += p.mid(1);
    }
    CHECK(joined == text);
    const QStringList stock = cloudsync::stockFromBody(lines, QStringLiteral("1215100919"));
    CHECK(stock.first() == QStringLiteral("000000001215100919"));
    const QString body = lines.join(QString());
    CHECK(cloudsync::stockText(stock) == body.left(body.lastIndexOf(u'|') + 1));
    CHECK(cloudsync::snapshotFromBody(lines, QStringLiteral("s")).size() ==
          std::max<qsizetype>(1, lines.size()));
}

// Every file the controller writes stays in the program folder's own places.
void checkFolder(const QString &folder) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = it.next().mid(folder.size());
        // stock.base: the stock as last downloaded, which the next upload's merge is counted from.
        CHECK(rel == u"stock.data" || rel == u"stock.base" || rel == u"update.upd" ||
              ((rel.startsWith(u"cloud/") || rel.startsWith(u"bf/")) && rel.count(u'/') == 1));
    }
}

void downloads(const QStringList &parts) {
    if (parts.isEmpty())
        return;
    QTemporaryDir dir(QStringLiteral("/dev/shm/fuzz_syncformat_XXXXXX"));
    const QString folder = dir.path() + u'/';
    QDir(folder).mkpath(QStringLiteral("cloud"));
    QDir(folder).mkpath(QStringLiteral("bf"));

    ShopModel shop(folder);
    Session &session = shop.session();
    session.merchant = kMerchant;
    session.workAccount = QStringLiteral("A");
    session.rights = {1, 1, 1, 1};
    session.dataKey = QString::fromLatin1(kKey);
    session.cloudFileNames = QStringLiteral("a,b,c,d,");
    SyncController sync(&shop);
    const QStringList &queue = sync.downloadQueue();
    QStringList fetched;
    sync.setFetcher([&](const QString &url) { fetched << url; });
    sync.Button16Click();

    const QByteArray reply = ansi::fromUnicode(parts.first());
    sync.checkReply(reply);
    const cloudsync::CheckPlan plan =
        cloudsync::planDownloads(ansi::toUnicode(reply), sync.localVersions(), kMerchant);
    CHECK(queue == plan.queue);
    for (const QString &url : plan.queue)
        CHECK(url.endsWith(QStringLiteral(".txt?new")) && url.contains(kMerchant + u'_'));
    for (qsizetype i = 1; i < parts.size() && sync.downloading(); ++i) {
        const qsizetype before = queue.size();
        sync.requestDone(true, ansi::fromUnicode(parts.at(i)).replace('\x01', "\r\n"));
        CHECK(queue.isEmpty() || queue.size() == before - 1);
    }
    if (!queue.isEmpty())
        sync.requestDone(false, {});
    CHECK(!sync.downloading());
    CHECK(fetched.size() <= plan.queue.size());
    checkFolder(folder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    const QString text = ansi::toUnicode(bytes);
    const QStringList lines = splitLines(text);
    switch (data[0] % 3) {
    case 0:
        changeLines(lines);
        break;
    case 1:
        bodies(lines, text);
        break;
    default:
        downloads(lines.mid(0, 8));
        break;
    }
    return 0;
}
