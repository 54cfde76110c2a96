/*
 * Posts stock documents into a block database, reads them back and changes their kind, using the
 * posting time as the key. post prepares everything on copies, writes a redo copy, then the
 * record, then the stock file, and updates the caller's lists only after the record is stored. The
 * database remembers a start block between calls, so reverse has to follow a read or post of the
 * same document.
 */
#include "shop/docstore.h"

#include "storage/ansi.h"
#include "storage/stamps.h"
#include "storage/textfile.h"

namespace stockdocs {

namespace {

// Empty text, fractions and numbers beyond 64 bits fail.
bool isWhole(const QString &text) {
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

} // namespace

QString postMessage(PostOutcome outcome) {
    switch (outcome) {
    case PostOutcome::Damaged:
        return QStringLiteral("本地数据库错误，不能进行过帐！");
    case PostOutcome::NoRight:
        return QStringLiteral("无权限！当前帐号没有库存权限，不能过账或红字反冲。");
    case PostOutcome::Refused:
        return QStringLiteral("过账失败！");
    case PostOutcome::StockNotSaved:
        return QStringLiteral("单据已过账，但库存文件 stock.data 保存失败，请检查磁盘后重试！");
    case PostOutcome::StoreNotRecovered:
        return QStringLiteral("上次过账未完成，补写 stock.db 或 stock.data 失败，请检查磁盘后重试！");
    case PostOutcome::Done:
        return QStringLiteral("过账完成！");
    // Ignored ends here and yields an empty text.
    default:
        return {};
    }
}

// Example: in "1|2|K|50/amy|0|a|b|0" the first five fields are cut at their bars. The rest begins
// at "a" and the last bar stands before the final 0, so field 5 is "a|b" and field 6 is "0".
QString indexField(const QString &line, int field) {
    if (field < 5)
        return line.section(u'|', field, field);
    const qsizetype start = [&] {
        qsizetype at = -1;
        for (int i = 0; i < 5; ++i) {
            at = line.indexOf(u'|', at + 1);
            if (at < 0)
                return qsizetype(-1);
        }
        return at + 1;
    }();
    if (start < 0)
        return {};
    const qsizetype last = line.lastIndexOf(u'|');
    // With no bar after the fifth, last lies before start: the whole rest is then the remark and
    // field 6 is empty.
    if (field == 5)
        return last >= start ? line.mid(start, last - start) : line.mid(start);
    return last >= start ? line.mid(last + 1) : QString();
}

PostOutcome DocumentStore::checkPost(const StoreAccess &access, const QList<Row> &rows, bool posted,
                                     const QString &amount) {
    if (access.damaged)
        return PostOutcome::Damaged;
    if (access.stockRight == 0)
        return PostOutcome::NoRight;
    if (rows.isEmpty() || posted || amount.isEmpty())
        return PostOutcome::Ignored;
    // Done means here that the posting may go ahead; nothing has been stored yet.
    return PostOutcome::Done;
}

PostOutcome DocumentStore::post(const Posting &p, const StoreAccess &access, QStringList &stockLines,
                                const QString &stockPath, QStringList &pending, QString *indexLine) {
    QStringList lines;
    for (const Row &row : p.rows) {
        // One empty cell among the first six refuses the whole document, before anything is
        // written.
        for (int c = 0; c < 6; ++c)
            if (row.value(c).isEmpty())
                return PostOutcome::Ignored;
        // Stock is counted in whole pieces; anything else would corrupt stock.data.
        if (isProductRow(row) && (!isWhole(row[4]) || !isWhole(row[5])))
            return PostOutcome::Ignored;
        lines << row.mid(0, 6).join(u'}');
    }
    if (lines.isEmpty())
        return PostOutcome::Ignored;

    const QString key = longStamp(p.when);
    for (const QString &line : m_index)
        if (line.contains(key))
            return PostOutcome::Ignored; // one posting per second

    const QString name = p.amount + u'/' + access.workerName;
    QString found;
    m_db.StartBlockOf(m_index, int(m_index.size()) - 1, QString(), found);
    const BlockDatabase::Prepared record = m_db.PrepareRecord(
        uint8_t(p.kind), ansi::fromUnicode(name), ansi::fromUnicode(p.remark), lines, key.toLongLong());
    if (record.blocks <= 0)
        return PostOutcome::Refused;

    // The new stocks are worked out on a copy, so a refusal further down leaves the caller's lines
    // as they were.
    QStringList newStock = stockLines;
    StockFile stock(newStock);
    for (const Row &row : p.rows)
        if (isProductRow(row))
            stock.set(row[0], row[5].toLongLong()); // later rows of the same item win
    // Encoded once, so the redo copy and the stock file receive the same bytes.
    const QByteArray stockBytes = encodeLines(newStock);

    // The redo copy first, then the record (synced), then the stock file: whatever stops us on the way,
    // the next start finds both files agreeing.
    const PostingJournal journal(m_db, stockPath);
    if (!journal.write(record, stockBytes))
        return PostOutcome::Refused;
    if (!m_db.WriteRecordAt(record.end, record.record)) {
        // The record was not stored, so its redo copy must go too, or a later recovery could act
        // on a refused document.
        journal.finish();
        return PostOutcome::Refused;
    }

    // The field order has to match indexField: status, blocks, key, amount/worker, kind, remark,
    // size.
    const QString entry = QStringLiteral("1|") + QString::number(record.blocks) + u'|' + key + u'|' + name +
                          u'|' + QString::number(p.kind) + u'|' + p.remark + QStringLiteral("|0");
    m_index.append(entry);
    if (indexLine)
        *indexLine = entry;
    // Every workstation's movements are merged by the service, so every posting queues the stock.
    if (!pending.contains(QStringLiteral("9")))
        pending.append(QStringLiteral("9"));

    // Set before the file is written, so memory holds the new stocks even when StockNotSaved is
    // returned.
    stockLines = newStock;
    // When stock.data cannot be written the copy stays: the next posting or start writes it.
    if (!saveBytesFile(stockPath, stockBytes))
        return PostOutcome::StockNotSaved;
    journal.finish();
    return PostOutcome::Done;
}

PostingJournal::Recovery DocumentStore::recover(QStringList &stockLines, const QString &stockPath) {
    return PostingJournal(m_db, stockPath).recover(stockLines);
}

bool DocumentStore::read(const QString &key, QList<Row> *rows, QString *indexLine) {
    QString found;
    // Has to come before ReadRecordText, which is given just the number; it also fills found with
    // the index line.
    m_db.StartBlockOf(m_index, 0, key, found);
    QStringList lines;
    bool ok = false;
    const qint64 number = key.toLongLong(&ok);
    if (!ok || !m_db.ReadRecordText(lines, number))
        return false;
    if (indexLine)
        *indexLine = found;
    if (rows) {
        rows->clear();
        for (const QString &line : lines) {
            const QStringList parts = line.split(u'}');
            Row row = emptyRow();
            for (int c = 0; c < 5 && c < parts.size(); ++c)
                row[c] = parts.at(c);
            // Further braces belong to the last cell: "a}b}c}d}e}f}g" puts "f}g" into cell 5. A
            // line with fewer parts keeps the cells of emptyRow and gets an empty last cell.
            row[5] = parts.size() > 5 ? parts.mid(5).join(u'}') : QString();
            rows->append(row);
        }
    }
    return true;
}

bool DocumentStore::reverse(const QString &key, int newKind) {
    bool ok = false;
    const qint64 number = key.toLongLong(&ok);
    // The kind is stored in one byte, so newKind must lie within 0 to 255.
    return ok && m_db.SetRecordKind(uint8_t(newKind), number);
}

} // namespace stockdocs
