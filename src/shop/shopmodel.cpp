/*
 * Loads the shop's lists, carries out edits on them one at a time and keeps indexes, listeners and
 * pending lines in step. An edit hands its list and m_pending to a short-lived helper, which
 * changes them in place and returns an outcome; only Done leads on to a signal and savePending().
 * For a product, the search index is told of the row first, and the signal then brings the
 * category index along. Stock documents go through DocumentStore instead, and a posting left
 * unfinished is completed before another is posted or one is reversed.
 */
#include "shop/shopmodel.h"

#include "platform/heap.h"
#include "shop/catalogue.h"
#include "shop/categoryindex.h"
#include "shop/productsearch.h"
#include "shop/searchindexer.h"
#include "shop/stockbase.h"
#include "shop/stockfile.h"
#include "storage/filebatch.h"
#include "storage/textfile.h"

#include <QFileInfo>

// The initialisers rely on the order of the members in the class: m_products comes before
// m_search, and m_search before m_indexer, which takes a reference to it.
ShopModel::ShopModel(const QString &programFolder, QObject *parent)
    : QObject(parent), m_folder(programFolder), m_search(std::make_unique<ProductSearch>(m_products)),
      m_indexer(new SearchIndexer(*m_search, this)),
      m_categoryIndex(std::make_unique<CategoryIndex>(m_products)) {
    m_db.SetDbFile(workspace().stockDb());
    // A list's load and its index leave much freed scratch behind (records decoded, blocks joined).
    connect(m_indexer, &SearchIndexer::built, this, [] { heap::returnFreed(); });
    // Kept current from the announcements, whoever makes them.
    connect(this, &ShopModel::productsReset, this, [this] { m_categoryIndex->reset(); });
    // Qt calls slots in the order they were connected, and nobody outside can connect before the
    // constructor ends. A window that calls productsIn() from its own slot therefore finds the
    // category index already told of the change.
    connect(this, &ShopModel::productInserted, this, [this](qsizetype i) { m_categoryIndex->inserted(i); });
    connect(this, &ShopModel::productChanged, this, [this](qsizetype i) { m_categoryIndex->changed(i); });
    connect(this, &ShopModel::productRemoved, this, [this](qsizetype i) { m_categoryIndex->removed(i); });
}

QList<qsizetype> ShopModel::productsIn(const CategoryFilter &filter) const {
    return m_categoryIndex->members(filter);
}

// The indexer goes first: it tells the search it is gone, and the search is a member.
ShopModel::~ShopModel() {
    // Left to QObject, a child would be deleted only in the base destructor, after m_search is
    // gone, yet ~SearchIndexer() still calls setBeforeSearch() on it. Deleting it here also takes
    // it off the parent's list of children, so it is not deleted twice.
    delete m_indexer;
}

bool ShopModel::searchIndexBuilding() const {
    return m_indexer->isBuilding();
}

// A new list: its search index is kept where it still fits, else built again: at once after a load or
// with indexNow, otherwise off the event loop.
void ShopModel::productsReplaced(std::vector<SearchIndex::Block> loaded, bool indexNow) {
    // Done before the signal, so that a slot that searches on productsReset does not meet the
    // index of the list before.
    m_indexer->restart(std::move(loaded), indexNow);
    emit productsReset();
}

void ShopModel::loadDocumentIndex() {
    // Runs before the read, so that the index is taken from the store as recovery left it. A
    // failure is not acted on here: postDocument() and reverseDocument() try again before they
    // write.
    finishUnfinishedPosting();
    m_documentIndex.clear();
    // A good read does not clear an earlier mark; only setLocalDbDamaged(false) does.
    if (m_db.ReadAllRecords(m_documentIndex) == BlockDatabase::ReadResult::Damaged)
        m_damaged = true;
}

void ShopModel::loadLists() {
    // A sync that stopped half-way between its files is finished first.
    if (!FileBatch::recover(m_folder))
        emit saveFailed(FileBatch::journalPath(m_folder));
    // Read after the recovery above, which may still write the files. Loading goes on after a
    // failure, and no list signal is emitted here, so whoever shows these lists has to read them
    // afterwards.
    m_stock = readTextLines(workspace().stockFile());
    if (!stockbase::ensure(m_folder, m_stock))
        emit saveFailed(workspace().stockBaseFile());
    const QString calc = workspace().priceRulesFile();
    m_calc = QFileInfo::exists(calc) ? readTextLines(calc) : QStringList();
    m_pending = readTextLines(workspace().pendingFile());
}

void ShopModel::setProducts(const QStringList &records) {
    m_products = records;
    productsReplaced();
}

void ShopModel::setOrders(const QStringList &records) {
    m_orders = records;
    emit ordersChanged();
}

void ShopModel::setSuppliers(const QStringList &records) {
    m_suppliers = records;
    emit suppliersChanged();
}

void ShopModel::setStock(const QStringList &lines) {
    m_stock = lines;
    emit stockChanged();
}

void ShopModel::setPending(const QStringList &lines) {
    m_pending = lines;
    emit pendingChanged(m_pending.size());
}

void ShopModel::setCalc(const QStringList &lines) {
    m_calc = lines;
    emit calcChanged();
}

void ShopModel::setUploadInProgress(bool running) {
    // Covers the model's own flag only: uploadInProgress() also asks the upload probe, whose
    // changes emit no signal.
    if (m_uploading == running)
        return;
    m_uploading = running;
    emit uploadStateChanged(running);
}

void ShopModel::addCategory(const QString &entry) {
    m_categories << entry;
    emit categoryAdded(entry);
}

void ShopModel::setSyncAvailable(bool available) {
    if (m_syncAvailable == available)
        return;
    m_syncAvailable = available;
    emit syncAvailabilityChanged(available);
}

// Put together anew at each call, so a login or an upload that began since the last edit counts at
// once.
EditRights ShopModel::rights() const {
    return EditRights{m_session.right(Session::Products), m_session.right(Session::Suppliers),
                      m_session.workAccount, uploadInProgress()};
}

QString ShopModel::shopName() const {
    return m_session.localMode ? QStringLiteral("供货商") : m_session.shopName;
}

QString ShopModel::stockOf(const QString &itemNo) const {
    return StockFile::stockIn(m_stock, itemNo);
}

qsizetype ShopModel::productIndex(const QString &itemNo) const {
    const Catalogue::Position at = Catalogue::findIn(m_products, itemNo);
    return at.found ? at.index : -1;
}

// A change went through: tell who shows that list, then keep the pending lines on disk.
void ShopModel::settle(void (ShopModel::*changed)()) {
    // changed points to one of the signals, and emit expands to nothing, so this is a plain call
    // through a member pointer.
    emit(this->*changed)();
    savePending();
}

bool ShopModel::savePending() {
    // Announced before the write, because the count follows the lines in memory, which stay even
    // when the file cannot be written.
    emit pendingChanged(m_pending.size());
    if (saveTextFile(workspace().pendingFile(), m_pending))
        return true;
    emit saveFailed(workspace().pendingFile());
    return false;
}

ProductOutcome ShopModel::addProduct(const ProductInput &input) {
    Catalogue catalogue(m_products);
    const ProductOutcome outcome = ProductEditor(catalogue, m_pending).add(input, rights());
    if (outcome != ProductOutcome::Done)
        return outcome;
    // The row is looked up after the edit, since the new record has no index before it. Should the
    // number not be found, no single row can be named and the whole list is announced as replaced.
    const qsizetype index = productIndex(input.itemNo);
    if (index >= 0) {
        m_search->recordInserted(index);
        emit productInserted(index);
    } else {
        productsReplaced();
    }
    savePending();
    return outcome;
}

ProductOutcome ShopModel::modifyProduct(const ProductInput &input) {
    Catalogue catalogue(m_products);
    const ProductOutcome outcome = ProductEditor(catalogue, m_pending).modify(input, rights());
    if (outcome != ProductOutcome::Done)
        return outcome;
    const qsizetype index = productIndex(input.itemNo);
    if (index >= 0) {
        m_search->recordChanged(index);
        emit productChanged(index);
    }
    savePending();
    return outcome;
}

ProductOutcome ShopModel::removeProduct(const ProductInput &input) {
    // Looked up before the edit, as the number may no longer be found after it. With 7 here and -1
    // afterwards, row 7 is announced as removed; if the number is still found, the row that went
    // is uncertain and the list counts as replaced.
    const qsizetype index = productIndex(input.itemNo);
    Catalogue catalogue(m_products);
    const ProductOutcome outcome = ProductEditor(catalogue, m_pending).remove(input, rights());
    if (outcome != ProductOutcome::Done)
        return outcome;
    if (index >= 0 && productIndex(input.itemNo) < 0) {
        m_search->recordRemoved(index);
        emit productRemoved(index);
    } else {
        productsReplaced();
    }
    savePending();
    return outcome;
}

OrderOutcome ShopModel::submitOrder(const OrderFields &fields, SubmitCode code) {
    const OrderOutcome outcome = OrderBook(m_orders, m_pending).submit(fields, code, rights());
    if (outcome == OrderOutcome::Done)
        settle(&ShopModel::ordersChanged);
    return outcome;
}

OrderOutcome ShopModel::removeOrder(const QString &key, const QString &creator) {
    const OrderOutcome outcome = OrderBook(m_orders, m_pending).remove(key, creator, rights());
    if (outcome == OrderOutcome::Done)
        settle(&ShopModel::ordersChanged);
    return outcome;
}

SupplierOutcome ShopModel::saveSupplier(qsizetype entry, const SupplierFields &typed) {
    const SupplierOutcome outcome = SupplierList(m_suppliers).save(entry, typed, rights(), m_pending);
    if (outcome == SupplierOutcome::Done)
        settle(&ShopModel::suppliersChanged);
    return outcome;
}

SupplierOutcome ShopModel::removeSupplier(qsizetype entry) {
    const SupplierOutcome outcome = SupplierList(m_suppliers).remove(entry, rights(), m_pending);
    if (outcome == SupplierOutcome::Done)
        settle(&ShopModel::suppliersChanged);
    return outcome;
}

stockdocs::StoreAccess ShopModel::storeAccess() const {
    return {m_damaged, m_session.right(Session::Stock),
            m_session.workerName.isEmpty() ? QStringLiteral("guest") : m_session.workerName,
            m_session.workAccount};
}

bool ShopModel::finishUnfinishedPosting() {
    using Recovery = PostingJournal::Recovery;
    // Any result but Failed lets the caller go on; only Finished is announced as a stock change.
    const Recovery done =
        stockdocs::DocumentStore(m_db, m_documentIndex).recover(m_stock, workspace().stockFile());
    if (done == Recovery::Finished)
        emit stockChanged();
    return done != Recovery::Failed;
}

stockdocs::PostOutcome ShopModel::postDocument(const stockdocs::DocumentStore::Posting &posting,
                                               QString *indexLine) {
    if (!finishUnfinishedPosting())
        return stockdocs::PostOutcome::StoreNotRecovered;
    // Tells whether the posting added pending lines: with 3 before and 4 after, up.upd is written;
    // with 3 and 3 it is left alone.
    const qsizetype pendingBefore = m_pending.size();
    stockdocs::DocumentStore store(m_db, m_documentIndex);
    const stockdocs::PostOutcome outcome =
        store.post(posting, storeAccess(), m_stock, workspace().stockFile(), m_pending, indexLine);
    // These outcomes end without a signal. Every other one, not just success, is announced, so
    // that views read the index and stock again.
    if (outcome == stockdocs::PostOutcome::Ignored || outcome == stockdocs::PostOutcome::Refused ||
        outcome == stockdocs::PostOutcome::StoreNotRecovered)
        return outcome;
    emit documentIndexChanged();
    emit stockChanged();
    if (m_pending.size() != pendingBefore)
        savePending();
    return outcome;
}

bool ShopModel::readDocument(const QString &key, QList<stockdocs::Row> *rows, QString *indexLine) {
    return stockdocs::DocumentStore(m_db, m_documentIndex).read(key, rows, indexLine);
}

bool ShopModel::reverseDocument(const QString &key, int newKind) {
    // The || stops at a failed recovery, so the reversal is then not tried. A recovery that
    // finishes may already have emitted stockChanged, even if the reversal itself returns false.
    if (!finishUnfinishedPosting() || !stockdocs::DocumentStore(m_db, m_documentIndex).reverse(key, newKind))
        return false;
    emit documentIndexChanged();
    return true;
}
