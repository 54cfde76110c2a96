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
#include "shop/searchindex.h"
#include "shop/session.h"
#include "shop/suppliers.h"
#include "storage/blockdb.h"
#include "storage/workspacefiles.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>

class CategoryFilter;
class CategoryIndex;
class ProductSearch;
class SearchIndexer;

class ShopModel : public QObject {
    Q_OBJECT
public:
    explicit ShopModel(const QString &programFolder, QObject *parent = nullptr);
    ~ShopModel() override;

    QString programFolder() const { return m_folder; }
    Workspace workspace() const { return Workspace(m_folder); }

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

    // Indices of the products in a category, in list order (kept as an index, see CategoryIndex).
    QList<qsizetype> productsIn(const CategoryFilter &filter) const;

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
    OrderOutcome submitOrder(const OrderFields &fields, SubmitCode code);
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

    // Writes up.upd; false (the lines stay in memory) when it cannot be written.
    bool savePending();

    // ---- Sync. The sync reads the lists and works out what changes; the model alone writes up.upd,
    // update.upd, stock.data and stock.base, and announces each change. ----
    // The lines uploaded since the last download (update.upd).
    QStringList uploadedLines() const;
    // A rebuild's lists replace products, orders and suppliers. When the item numbers stand as they did
    // and few records changed, those rows are announced (a reset makes grid and search index start over).
    // index: search index blocks built for the products as they loaded, if any.
    void replaceSyncedLists(QStringList products, QStringList orders, QStringList suppliers,
                            std::vector<SearchIndex::Block> index = {});
    // A download in one step: the snapshots (path under the folder, lines; the old ones kept in bf/),
    // the downloaded stock with this workstation's own movements on top (when there is one), and an
    // empty update.upd. False when nothing was written.
    bool applyDownload(const QList<QPair<QString, QStringList>> &snapshots,
                       const QStringList &downloadedStock);
    // The pending lines with their stock lines brought up to date by the sync, kept on disk too; false
    // when up.upd could not be written (the caller tells the user; the lines stay in memory).
    bool replacePendingStock(const QStringList &lines);
    // The transfer token of the pending lines, kept until an upload of them finishes: a restart that
    // sends them again under the same token lets the service leave out what it already applied.
    bool keepTransferToken(const QString &token);
    // The first count pending lines went through under token: they move to update.upd, token file and
    // stock base move on to nextToken, all in one step. False when the files could not be written (the
    // lines leave the pending list all the same; they reached the service).
    bool confirmUploaded(int count, const QString &token, const QString &nextToken);
    // For organising, which compacts the document store and drops the index lines it cut.
    QStringList *documentIndexForTidy() { return &m_documentIndex; }
    void documentIndexReplaced() { emit documentIndexChanged(); }
    // The product list was replaced; loaded: search index blocks built for it as it loaded, if any.
    void productsReplaced(std::vector<SearchIndex::Block> loaded = {}, bool indexNow = false);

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
    Catalogue m_catalogue{m_products};
    std::unique_ptr<ProductSearch> m_search;
    SearchIndexer *m_indexer;
    std::unique_ptr<CategoryIndex> m_categoryIndex; // built at the first category listing
};
