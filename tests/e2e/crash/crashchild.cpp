// The shop's logic without windows, for the kill test: edits, postings, reversals and a sync (upload,
// download, rebuild) in a random order, on the workspace given as the first argument. Before each
// operation it prints "B <op>", after each one reported done "D <op>" (fields split by tabs), and flushes
// at once, so whoever kills it knows what was reported done.

#include "shell/synccontroller.h"
#include "shell/syncformat.h"
#include "shop/catalogue.h"
#include "shop/docstore.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/codecs.h"
#include "storage/textfile.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>
#include <cstdio>

#include "crash/crashshared.h"

namespace {

// Standard output to a pipe is normally block-buffered, so without the flush a kill would swallow
// lines for work that was already complete.
void say(const QString &line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Owns the model, the sync controller and the random source, and performs one operation per
// step(). Each operation prints its B line before it touches the model and its D line after
// success, so a B without a D means refused, failed or interrupted. The model is kept across
// steps, so later operations build on what earlier ones stored.
class Child {
public:
    Child(const QString &folder, quint32 seed) : m_model(folder), m_random(seed) {
        crash::setUpSession(m_model.session());
        // The index and lists are loaded before the controller is created, because syncLists() is
        // handed the model at that point.
        m_model.loadDocumentIndex();
        m_model.loadLists();
        m_sync = new SyncController(folder, &m_model.session(), crash::syncLists(m_model), &m_model);
        // The fetcher does nothing: sync() hands over the downloaded body itself. The link
        // callbacks below likewise report success without sending anything.
        m_sync->setFetcher([](const QString &) {});
        m_sync->upload()->setLink(
            {[](const QString &) { return true; }, [](const QString &, quint8, quint16) { return true; }});
        m_sync->Button16Click();
        m_model.listsReplaced();
    }

    void step() {
        // Out of 100 picks, on average 40 edit, 35 post, 10 reverse and 15 sync.
        const int pick = int(m_random.bounded(100));
        if (pick < 40)
            edit();
        else if (pick < 75)
            post();
        else if (pick < 85)
            reverse();
        else
            sync();
    }

private:
    ProductInput input(int n, int price) const {
        ProductInput in;
        in.categoryEntry = QString::fromLatin1(crash::kCategory);
        in.name = crash::productName(n);
        // The item number is worked out from name and category, the same way post() does it, so n
        // alone decides which product is meant and price only changes its values.
        in.itemNo = ItemNumber(in.name, in.categoryEntry);
        in.purchasePrice = QString::number(price);
        in.salePrice = QString::number(price + 1);
        in.webAddress = QStringLiteral("http://shop/") + QString::number(n);
        in.creator = QStringLiteral("alice");
        in.supplier = QStringLiteral("供货商");
        in.remark = QStringLiteral("正常");
        return in;
    }

    void edit() {
        const ProductInput in = input(int(m_random.bounded(crash::kProducts)), int(m_random.bounded(1, 999)));
        // An absent product is added; a present one is deleted one time in three and modified
        // otherwise. The small set of products makes the same ones come round again.
        const qsizetype at = m_model.productIndex(in.itemNo);
        if (at < 0) {
            say("B ADD\t" + in.itemNo);
            // The D line carries the product line read back from the model after the change, so
            // the stored text can be compared with it. The index is looked up afresh because the
            // product had none before.
            if (m_model.addProduct(in) == ProductOutcome::Done)
                say("D ADD\t" + in.itemNo + u'\t' + m_model.products().at(m_model.productIndex(in.itemNo)));
        } else if (m_random.bounded(3) == 0) {
            say("B DEL\t" + in.itemNo);
            if (m_model.removeProduct(in) == ProductOutcome::Done)
                say("D DEL\t" + in.itemNo);
        } else {
            say("B MOD\t" + in.itemNo);
            if (m_model.modifyProduct(in) == ProductOutcome::Done)
                say("D MOD\t" + in.itemNo + u'\t' + m_model.products().at(m_model.productIndex(in.itemNo)));
        }
    }

    void post() {
        stockdocs::DocumentStore::Posting p;
        p.kind = m_random.bounded(2) ? stockdocs::Purchase : stockdocs::Sale;
        QStringList moves;
        // The upper bound is exclusive: one to four rows, and below a stock value from -50 to 499,
        // so negative stock is exercised too.
        const int rows = int(m_random.bounded(1, 5));
        for (int r = 0; r < rows; ++r) {
            const QString item = ItemNumber(crash::productName(int(m_random.bounded(crash::kProducts))),
                                            QString::fromLatin1(crash::kCategory));
            const QString now = QString::number(int(m_random.bounded(-50, 500)));
            p.rows.append({item, QStringLiteral("货"), QStringLiteral("1"), QStringLiteral("0"),
                           QStringLiteral("1"), now});
            // Collects item=value pairs in row order for the D line. A product may be drawn twice
            // in one posting, and then both pairs are listed.
            moves << item + u'=' + now;
        }
        p.amount = QString::number(rows);
        p.remark = QStringLiteral("备注");
        // One posting a second is the rule; the test posts faster, so its clock runs ahead.
        p.when = crash::nextPostingTime(m_model.documentIndex());
        // The key is the posting time down to the second, so two postings in the same second would
        // share one.
        const QString key = p.when.toString(QStringLiteral("yyMMddHHmmss"));
        say("B POST\t" + key);
        if (m_model.postDocument(p, nullptr) == stockdocs::PostOutcome::Done)
            say("D POST\t" + key + u'\t' + moves.join(u','));
    }

    void reverse() {
        QStringList live;
        // Gathers the documents that can still be reversed: first field "1", kind 1 or 2, and a
        // key this process has not reversed yet.
        for (const QString &line : m_model.documentIndex()) {
            const QString kind = stockdocs::indexField(line, 4);
            if (stockdocs::indexField(line, 0) == u"1" && (kind == u"1" || kind == u"2") &&
                !m_reversed.contains(stockdocs::indexField(line, 2)))
                live << line;
        }
        if (live.isEmpty())
            return;
        const QString line = live.at(m_random.bounded(live.size()));
        const QString key = stockdocs::indexField(line, 2);
        // The reversal's kind is the original's plus two: 1 becomes 3 and 2 becomes 4.
        const int kind = stockdocs::indexField(line, 4).toInt() + 2;
        say("B REV\t" + key);
        // The document must be read before it can be reversed. If either call fails, the B line
        // stays without its D and the key may be drawn again.
        if (!m_model.readDocument(key, nullptr, nullptr) || !m_model.reverseDocument(key, kind))
            return;
        m_reversed.insert(key); // the index in memory keeps the kind it was read with
        say("D REV\t" + key);
    }

    void sync() {
        say(QStringLiteral("B SYNC"));
        SyncUpload *up = m_sync->upload();
        up->Button8Click();
        // With nothing pending there is no upload to answer. Otherwise the service's part is
        // played here: one grant, then acknowledgements from the last line down to 0, each a
        // two-byte little-endian number. Three lines are acknowledged as 2, 1, 0, and the loop
        // ends early if the upload stops running.
        if (!m_model.pending().isEmpty()) {
            up->grant(QByteArray(1, char(7)));
            for (int r = up->lineTotal() - 1; up->running() && r >= 0; --r) {
                uchar ack[2];
                qToLittleEndian<quint16>(quint16(r), ack);
                up->acknowledge(QByteArray(reinterpret_cast<const char *>(ack), 2));
            }
        }
        // The service's copy of the set now equals the rebuilt list: download it as a new snapshot.
        const QString stamp = crash::nextStamp(m_model.programFolder());
        m_sync->checkReply(("http://h/cloud/|d-" + stamp + u',').toLatin1());
        // Delivers the body in the same call, built from the model's current products under the
        // stamp just announced. The model is then told that its lists were replaced, as after the
        // start in the constructor.
        m_sync->requestDone(true, crash::snapshotBody(m_model.products(), stamp));
        m_model.listsReplaced();
        say(QStringLiteral("D SYNC"));
    }

    ShopModel m_model;
    SyncController *m_sync = nullptr;
    QRandomGenerator m_random;
    QSet<QString> m_reversed;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Needs the folder and a seed; a seed that is not a number counts as 0.
    if (argc < 3)
        return 2;
    Child child(QString::fromLocal8Bit(argv[1]), quint32(QByteArray(argv[2]).toUInt()));
    // Printed once the constructor has finished, so a kill after this line hits the operations and
    // not the setup. The loop has no exit: the process runs until it is ended from outside.
    say(QStringLiteral("READY"));
    for (;;)
        child.step();
}
