// The shop model's sync operations: every file the sync changes is written here.

#include "shop/catalogue.h"
#include "shop/postjournal.h"
#include "shop/productsearch.h"
#include "shop/shopmodel.h"
#include "shop/stockbase.h"
#include "storage/filebatch.h"
#include "storage/stamps.h"
#include "storage/textfile.h"

#include <QFile>

namespace {

// The file about to be replaced goes to bf/ first; when that copy cannot be made the file is not
// replaced either.
bool backUp(const QString &from, const QString &to) {
    if (!QFile::exists(from))
        return true;
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

QStringList ShopModel::uploadedLines() const {
    return readTextLines(workspace().uploadedFile());
}

bool ShopModel::announceChangedRows(const QStringList &before) {
    if (before.size() != m_products.size())
        return false;
    // Past this share a reset is cheaper than row after row.
    const qsizetype most = qMax<qsizetype>(16, m_products.size() / 8);
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        if (before.at(i) == m_products.at(i))
            continue;
        if (Catalogue::itemNoOf(before.at(i)) != Catalogue::itemNoOf(m_products.at(i)) ||
            changed.size() == most)
            return false;
        changed << i;
    }
    for (const qsizetype i : changed) {
        m_search->recordChanged(i);
        emit productChanged(i);
    }
    return true;
}

void ShopModel::replaceSyncedLists(QStringList products, QStringList orders, QStringList suppliers,
                                   std::vector<SearchIndex::Block> index) {
    QStringList before = std::exchange(m_products, std::move(products));
    m_orders = std::move(orders);
    m_suppliers = std::move(suppliers);
    if (before.isEmpty() || !announceChangedRows(before))
        productsReplaced(std::move(index));
    emit pendingChanged(m_pending.size()); // a rebuild may finish an interrupted upload
    emit ordersChanged();
    emit suppliersChanged();
    emit stockChanged();
}

bool ShopModel::applyDownload(const QList<QPair<QString, QStringList>> &snapshots,
                              const QStringList &downloadedStock) {
    // The snapshots, the stock and the emptied update.upd are one step: a stop half-way would replay
    // the uploaded lines over snapshots that already hold them.
    const QString time = fullStamp();
    FileBatch batch(m_folder);
    for (const auto &[name, lines] : snapshots) {
        const QString backup = workspace().backupFile(
            QString(name).remove(0, 6).replace(QStringLiteral(".dt"), u'_' + time + ".dt"));
        if (!backUp(workspace().file(name), backup))
            return false;
        batch.add(name, lines);
    }
    QStringList rebased;
    if (!downloadedStock.isEmpty()) {
        const QString path = workspace().stockFile();
        // A posting still to be finished would later write its own stock.data over the downloaded one.
        QStringList finished;
        if (PostingJournal(m_db, path).recover(finished) == PostingJournal::Recovery::Failed ||
            !backUp(path, workspace().backupFile(QStringLiteral("stock_") + time + QStringLiteral(".data"))))
            return false;
        // This workstation's own movements since its base stay on top of the downloaded stock; the
        // download is the new base.
        QStringList local;
        if (!loadTextFile(path, local))
            local = m_stock;
        rebased = stockbase::rebased(downloadedStock, local, stockbase::load(m_folder, local));
        batch.add(workspace().stockFile(), rebased);
        batch.add(workspace().stockBaseFile(),
                  stockbase::linesOf({downloadedStock.value(0).mid(8), downloadedStock.mid(1)}));
    }
    // The fresh snapshots already hold what update.upd lists.
    batch.add(workspace().uploadedFile(), {});
    if (!batch.commit())
        return false;
    if (!downloadedStock.isEmpty()) {
        m_stock = std::move(rebased);
        emit stockChanged();
    }
    return true;
}

bool ShopModel::replacePendingStock(const QStringList &lines) {
    m_pending = lines;
    emit pendingChanged(m_pending.size());
    return saveTextFile(workspace().pendingFile(), m_pending);
}

bool ShopModel::confirmUploaded(int count, const QString &token, const QString &nextToken) {
    const QStringList sent = m_pending.mid(0, count);
    bool saved = saveTextFile(
        workspace().backupFile(QStringLiteral("up_") + fullStamp() + QStringLiteral(".upd")), sent);
    // update.upd gathers every upload since the last download, so a restart rebuilds all of them; it
    // grows by what was sent instead of being written again whole. The change files, the token and the
    // stock base move together: a stop half-way must neither drop an edit nor send one twice.
    FileBatch batch(m_folder);
    batch.append(workspace().uploadedFile(), sent);
    batch.add(workspace().pendingFile(), m_pending.mid(count));
    batch.add(workspace().uploadTokenFile(), {nextToken});
    if (const stockbase::Base base = stockbase::sentBy(sent, token); !base.id.isEmpty())
        batch.add(workspace().stockBaseFile(), stockbase::linesOf(base));
    saved = batch.commit() && saved;
    m_pending.remove(0, count);
    emit pendingChanged(m_pending.size());
    return saved;
}

bool ShopModel::keepTransferToken(const QString &token) {
    const QString path = workspace().uploadTokenFile();
    return readTextLines(path).value(0) == token || saveTextFile(path, {token});
}
