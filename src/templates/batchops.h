#pragma once
// Batch operations over the page files data/<item no>/0.txt of the products of a category: rename a
// template, an item or a CSV group reference, change text, images or values in a template's sections,
// add or remove an item, or rebuild the listing files. The work runs on the caller's thread in short
// slices so the window keeps painting; each page file is replaced atomically (write, then rename).

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class RenderBatch;
class TemplateEngine;

namespace batch {

enum Operation {
    None = 0,
    RenameTemplate,
    TemplateText,
    TemplateImage,
    ItemName,
    ItemValue,
    RenameCsv,
    AddItem,
    RemoveItem,
    CsvUpdate,
};

struct Params {
    int operation = None;
    QString name;     // template name T (CSV group for 6 and 9)
    QString oldValue; // O
    QString newValue; // N
};

// The page after one of the operations 1 to 8.
QStringList apply(const QStringList &page, const Params &params);

enum class Check { Ok, Silent, NoProducts };
// The tests before operations 1 to 8 that do not need the selection; catalogueEmpty gives NoProducts.
Check validate(const Params &params, int scopeIndex, bool catalogueEmpty);
// The tests before "CSV 更新".
bool validateCsv(const Params &params, int scopeIndex);

// The scope list's entries after "选择操作的商品分类": "所有分类" and the category entries.
QStringList scopeEntries(const QStringList &categories);
// Indexes of the selected product records, in catalogue order; scopeIndex counts the full scope list
// (0 none, 1 all, 2 the first category entry, ...).
QList<qsizetype> select(const QStringList &records, const QStringList &categories, int scopeIndex);

struct Product {
    QString itemNo, name, price;
};

// Runs one batch over products in slices of about sliceMs on the thread's event loop.
class Runner : public QObject {
    Q_OBJECT
public:
    Runner(QString workspace, QObject *parent = nullptr);
    ~Runner() override;
    bool isRunning() const { return m_running; }
    // False when a batch is already running (nothing started).
    bool start(const Params &params, const QList<Product> &products, const TemplateEngine *engine);
    // Runs to the end without the event loop (benchmarks, tests of the file results).
    void runAll();
    int sliceMs = 15;

signals:
    void progress(qsizetype done, qsizetype total);
    // counted: CSV update products whose group file exists; failed: page and listing files that could
    // not be written.
    void finished(qsizetype counted, const QStringList &failed);

private:
    void step();
    void finish();
    bool processOne(const Product &product);
    bool writeListing(const Product &product, const QStringList &page);

    QString m_workspace;
    Params m_params;
    QList<Product> m_products;
    const TemplateEngine *m_engine = nullptr;
    // Template files are checked once for the whole run rather than once per product.
    std::unique_ptr<RenderBatch> m_batch;
    qsizetype m_next = 0;
    qsizetype m_counted = 0;
    QStringList m_failed;
    bool m_running = false;
    bool m_groupExists = false;
};

} // namespace batch
