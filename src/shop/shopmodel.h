#pragma once
// The shop's state for the whole run: products, stock, suppliers, orders, the pending change lines
// (up.upd), the document index and block database, the session and the upload state. Every edit goes
// through here and is announced by a signal naming what changed, so windows and grids follow the state
// instead of holding copies of it.

#include "shop/catalogue.h"
#include "shop/docstore.h"
#include "shop/editrights.h"
#include "shop/orders.h"
#include "shop/productedit.h"
#include "shop/productimport.h"
#include "shop/session.h"
#include "shop/suppliers.h"
#include "storage/blockdb.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class ProductSearch;
class SearchIndexer;

class ShopModel : public QObject {
    Q_OBJECT
public:
    explicit ShopModel(const QString &programFolder, QObject *parent = nullptr);
    ~ShopModel() override;

    QString programFolder() const { return m_folder; }

    // Start-up, in the create phase's order: the document index from stock.db (damage remembered), and
    // later stock.data, the pricing rule and up.upd. Missing files give empty lists.
    void loadDocumentIndex();
    void loadLists();

    const QStringList &products() const { return m_products; }
    const QStringList &orders() const { return m_orders; }
    const QStringList &suppliers() const { return m_suppliers; }
    const QStringList &stock() const { return m_stock; }
    const QStringList &pending() const { return m_pending; }
    const QStringList &documentIndex() const { return m_documentIndex; }
    const QStringList &calc() const { return m_calc; }
    BlockDatabase &db() { return m_db; }
    bool localDbDamaged() const { return m_damaged; }
    void setLocalDbDamaged(bool damaged) { m_damaged = damaged; }

    // Whole-list replacements (a rebuild, a reload, tests); each announces a reset.
    void setProducts(const QStringList &records);
    void setOrders(const QStringList &records);
    void setSuppliers(const QStringList &records);
    void setStock(const QStringList &lines);
    void setPending(const QStringList &lines);
    void setCalc(const QStringList &lines);

    // Category entries from the shop's configuration ("id|name"), in the order they came.
    const QStringList &categories() const { return m_categories; }
    void addCategory(const QString &entry);
    // Update and upload may be asked for (after an online login).
    bool syncAvailable() const { return m_syncAvailable; }
    void setSyncAvailable(bool available);

    Session &session() { return m_session; }
    const Session &session() const { return m_session; }
    // True while an upload runs: every change of products, orders and suppliers is refused.
    bool uploadInProgress() const { return m_uploading || (m_uploadProbe && m_uploadProbe()); }
    void setUploadInProgress(bool running);
    // The sync's own view of its upload.
    void setUploadProbe(std::function<bool()> running) { m_uploadProbe = std::move(running); }
    EditRights rights() const;
    // The name the product panel offers as the first supplier: "供货商" in local mode.
    QString shopName() const;

    // The search over the product list. Its index is built in slices whenever the list is loaded or
    // replaced, and told of every edit, so every search costs the same.
    const ProductSearch &productSearch() const { return *m_search; }
    bool searchIndexBuilding() const;

    // The products as the template engine looks them up (links naming an item number).
    const ProductLookup &productLookup() const { return m_catalogue; }

    // The stock text of an item ("0" when it has none).
    QString stockOf(const QString &itemNo) const;
    // Index of the product with this item number, or -1.
    qsizetype productIndex(const QString &itemNo) const;

    // ---- Edits. Each changes the lists and the pending lines, then saves up.upd (savePending). ----
    ProductOutcome addProduct(const ProductInput &input);
    ProductOutcome modifyProduct(const ProductInput &input);
    ProductOutcome removeProduct(const ProductInput &input);
    // An import in one step: its products, their change lines (up.upd) and their stock (stock.data)
    // are written together, or nothing is.
    ImportOutcome importProducts(const ImportPlan &plan);
    // What the import planner needs to know of the shop.
    ImportContext importContext() const;
    OrderOutcome submitOrder(const OrderFields &fields, int code);
    OrderOutcome removeOrder(const QString &key, const QString &creator);
    SupplierOutcome saveSupplier(qsizetype entry, const SupplierFields &typed);
    SupplierOutcome removeSupplier(qsizetype entry);
    stockdocs::StoreAccess storeAccess() const;
    stockdocs::PostOutcome postDocument(const stockdocs::DocumentStore::Posting &posting, QString *indexLine);
    bool readDocument(const QString &key, QList<stockdocs::Row> *rows, QString *indexLine);
    bool reverseDocument(const QString &key, int newKind);

    // Finishes a posting that an earlier run left between stock.db and stock.data; false when that
    // failed (posting and reversal then refuse).
    bool finishUnfinishedPosting();
    QString stockPath() const { return m_folder + QStringLiteral("stock.data"); }

    // Writes up.upd; false (the lines stay in memory) when it cannot be written.
    bool savePending();
    QString pendingPath() const { return m_folder + QStringLiteral("up.upd"); }

    // For the sync, which rebuilds the lists in place: the lists to work on, and the announcement
    // afterwards that they were replaced.
    QStringList *productsForSync() { return &m_products; }
    QStringList *ordersForSync() { return &m_orders; }
    QStringList *suppliersForSync() { return &m_suppliers; }
    QStringList *stockForSync() { return &m_stock; }
    QStringList *pendingForSync() { return &m_pending; }
    QStringList *downloadQueueForSync() { return &m_downloadQueue; }
    // Before the sync rebuilds the lists: the products as shown, so that a rebuild that changed only
    // some records is announced row by row (a reset makes the grid and the search index start over).
    void beginListRebuild() { m_beforeRebuild = m_products; }
    void listsReplaced();
    // For organising, which compacts the document store and drops the index lines it cut.
    QStringList *documentIndexForTidy() { return &m_documentIndex; }
    void documentIndexReplaced() { emit documentIndexChanged(); }
    void productsReplaced();
    void stockReplaced();
    void pendingReplaced();

signals:
    void productsReset();
    void productInserted(qsizetype index);
    void productChanged(qsizetype index);
    void productRemoved(qsizetype index);
    void ordersChanged();
    void suppliersChanged();
    void stockChanged();
    void calcChanged();
    void pendingChanged(qsizetype count);
    void documentIndexChanged();
    void uploadStateChanged(bool running);
    void categoryAdded(const QString &entry);
    void syncAvailabilityChanged(bool available);
    // up.upd could not be written; the change is kept in memory.
    void saveFailed(const QString &path);

private:
    void settle(void (ShopModel::*changed)());
    // Announces the rows that differ from before when the item numbers stand as they did and few
    // changed; false when a reset is due.
    bool announceChangedRows(const QStringList &before);

    QString m_folder;
    QStringList m_products, m_orders, m_suppliers, m_stock, m_pending, m_documentIndex, m_calc;
    BlockDatabase m_db;
    bool m_damaged = false;
    Session m_session;
    bool m_uploading = false;
    QStringList m_categories;
    bool m_syncAvailable = false;
    std::function<bool()> m_uploadProbe;
    QStringList m_downloadQueue;
    QStringList m_beforeRebuild;
    Catalogue m_catalogue{m_products};
    std::unique_ptr<ProductSearch> m_search;
    SearchIndexer *m_indexer;
};
