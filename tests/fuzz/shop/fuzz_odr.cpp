// Arbitrary bytes as an .odr file, read as the document panel reads one. Every row has its six cells,
// one row per non-empty line after the head; and a document written back and read again keeps its
// kind, amount, remark and every cell but the worked-out stocks, and is stable from then on.

#include "fuzz/fuzzcheck.h"
#include "shop/stockdocs.h"
#include "shop/stockfile.h"
#include "storage/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using stockdocs::Imported;

QStringList exported(const Imported &doc) {
    return stockdocs::exportLines(doc.kind == stockdocs::Sale, doc.amount, doc.remark, doc.rows);
}

bool sameDocument(const Imported &a, const Imported &b) {
    return a.kind == b.kind && a.amount == b.amount && a.remark == b.remark && a.rows == b.rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QStringList stockLines{QString::fromLatin1(StockFile::kSentinel), QStringLiteral("0A1B2C3D12"),
                           QStringLiteral("1A2B3C4D-3")};
    const StockFile stock(stockLines);
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = splitLines(decodeText(bytes));

    const Imported doc = stockdocs::importLines(lines, stock);
    // A row whose first cell is neither an item number nor an order row refuses the whole file.
    if (doc.badLine > 0) {
        CHECK(doc.rows.isEmpty());
        CHECK(doc.badLine >= 2 && doc.badLine <= lines.size());
        return 0;
    }
    qsizetype filled = 0;
    for (qsizetype i = 1; i < lines.size(); ++i)
        filled += lines.at(i).isEmpty() ? 0 : 1;
    CHECK(doc.rows.size() == filled);
    for (const stockdocs::Row &row : doc.rows)
        CHECK(row.size() == 6);
    CHECK(doc.kind == stockdocs::Purchase || doc.kind == stockdocs::Sale);

    const Imported again = stockdocs::importLines(exported(doc), stock);
    CHECK(again.kind == doc.kind && again.amount == doc.amount && again.remark == doc.remark);
    CHECK(again.rows.size() == doc.rows.size());
    for (qsizetype i = 0; i < doc.rows.size(); ++i) {
        const stockdocs::Row &a = doc.rows.at(i), &b = again.rows.at(i);
        if (stockdocs::isProductRow(a))
            CHECK(a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[4] == b[4]);
        else
            CHECK(a == b);
    }
    CHECK(sameDocument(stockdocs::importLines(exported(again), stock), again));

    // What the document panel computes over the rows must not fail on anything read.
    QList<stockdocs::Row> rows = doc.rows;
    stockdocs::recompute(rows, doc.kind == stockdocs::Purchase);
    stockdocs::firstNotWholeRow(doc.rows);
    return 0;
}
