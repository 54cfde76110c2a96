/*
 * Edits product pages, held as lists of lines, and rebuilds the listings that depend on them.
 * validate, validateCsv and select settle what may run and on which records, and belong before a
 * run because neither apply nor Runner repeats their tests. apply makes the edit purely in memory,
 * while Runner does the file work. start resets the shared counters and queues step; step and
 * runAll both move m_next through the products by way of processOne, and finish ends the run.
 */
#include "templates/batchops.h"

#include "storage/codecs.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "templates/engine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

namespace batch {

namespace {

// Calls f(i) for every line inside a section of the template: after a header line beginning with
// "{" + T, up to the next line starting with "{" or the end of the file.
template <typename F> void forSectionLines(const QStringList &page, const QString &name, F f) {
    const QString header = u'{' + name;
    bool inside = false;
    for (qsizetype i = 0; i < page.size(); ++i) {
        const QString &line = page.at(i);
        if (line.startsWith(u'{')) {
            inside = line.startsWith(header);
            continue;
        }
        if (inside)
            f(i);
    }
}

// An empty from would match at 0 and put to in front of the line; validate refuses empty old
// values for the operations that search for one.
void replaceFirst(QString &line, const QString &from, const QString &to) {
    const qsizetype at = line.indexOf(from);
    if (at >= 0)
        line.replace(at, from.size(), to);
}

} // namespace

QStringList apply(const QStringList &page, const Params &p) {
    QStringList out = page;
    const QString &t = p.name, &o = p.oldValue, &n = p.newValue;
    switch (p.operation) {
    case RenameTemplate:
        // Opening and closing lines change together, or the section would lose its match: "{top}"
        // becomes "{head}" and "{/top}" becomes "{/head}".
        for (QString &line : out)
            if (line.startsWith(u'{' + t) || line.startsWith(QStringLiteral("{/") + t))
                replaceFirst(line, t, n);
        break;
    case TemplateText:
    case TemplateImage:
        forSectionLines(page, t, [&](qsizetype i) { replaceFirst(out[i], o, n); });
        break;
    case ItemName:
        forSectionLines(page, t, [&](qsizetype i) {
            if (out[i].startsWith(u'[' + o + u']'))
                replaceFirst(out[i], o, n);
        });
        break;
    case ItemValue:
        forSectionLines(page, t, [&](qsizetype i) {
            if (out[i].startsWith(u'[' + o + u']'))
                out[i] = u'[' + o + u']' + n;
        });
        break;
    case RenameCsv:
        // The first line of a page names its CSV group, and it must equal the old name in full.
        if (!out.isEmpty() && out.first() == t)
            out.first() = n;
        break;
    // The new item goes in without a value, just before each closing line; a section with no
    // closing line gets none. A second list is built because inserting while looping would shift
    // the lines.
    case AddItem: {
        QStringList added;
        const QString closing = QStringLiteral("{/") + t;
        for (const QString &line : page) {
            if (line.startsWith(closing))
                added.append(u'[' + n + u']');
            added.append(line);
        }
        out = added;
        break;
    }
    case RemoveItem: {
        // Lines are marked first and left out afterwards, since removing them during the walk
        // would shift the indexes. The item's name comes from newValue, not oldValue.
        QList<bool> drop(page.size(), false);
        forSectionLines(page, t, [&](qsizetype i) { drop[i] = page.at(i).startsWith(u'[' + n + u']'); });
        out.clear();
        for (qsizetype i = 0; i < page.size(); ++i)
            if (!drop.at(i))
                out.append(page.at(i));
        break;
    }
    default:
        break;
    }
    return out;
}

// The order decides the answer: missing input stays silent even with an empty catalogue, while the
// empty catalogue is reported ahead of the tests on the form of the values. The range comparisons
// rely on the order of the Operation values.
Check validate(const Params &p, int scopeIndex, bool catalogueEmpty) {
    if (p.operation < RenameTemplate || p.operation > RemoveItem || scopeIndex < 1 || p.name.isEmpty())
        return Check::Silent;
    if (p.newValue.isEmpty())
        return Check::Silent;
    if (p.operation >= TemplateText && p.operation <= ItemValue && p.oldValue.isEmpty())
        return Check::Silent;
    if (catalogueEmpty)
        return Check::NoProducts;
    if (p.name.contains(u'*'))
        return Check::Silent;
    if (p.operation == TemplateImage &&
        !(p.oldValue.startsWith(QStringLiteral("i=")) && p.newValue.startsWith(QStringLiteral("i=")) &&
          p.oldValue.contains(u'.') && p.newValue.contains(u'.')))
        return Check::Silent;
    // A line starting with "{" is read as a section boundary, so a value with that character could
    // break up the page.
    if (p.name.contains(u'{') || p.oldValue.contains(u'{') || p.newValue.contains(u'{'))
        return Check::Silent;
    return Check::Ok;
}

bool validateCsv(const Params &p, int scopeIndex) {
    return scopeIndex >= 1 && !p.name.isEmpty() && p.name != QStringLiteral("CSV") && !p.name.contains(u'*');
}

QStringList scopeEntries(const QStringList &categories) {
    return QStringList{QStringLiteral("所有分类")} + categories;
}

// The first category also takes records whose id belongs to no other category. With categories
// "1|A", "2|B", "3|C" and records "2|x", "9|y", "1|z", scope 2 gives indexes 1 and 2, and scope 3
// gives index 0. An index outside the list gives an empty result.
QList<qsizetype> select(const QStringList &records, const QStringList &categories, int scopeIndex) {
    QList<qsizetype> chosen;
    if (scopeIndex < 1 || scopeIndex > categories.size() + 1)
        return chosen;
    const auto idOf = [](const QString &text) {
        const qsizetype bar = text.indexOf(u'|');
        return bar < 0 ? QString() : text.left(bar + 1);
    };
    QStringList others;
    for (qsizetype i = 1; i < categories.size(); ++i)
        others.append(idOf(categories.at(i)));
    const QString wanted = scopeIndex >= 2 ? idOf(categories.at(scopeIndex - 2)) : QString();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString id = idOf(records.at(i));
        bool take = true;
        if (scopeIndex == 2)
            take = !others.contains(id);
        else if (scopeIndex > 2)
            take = id == wanted;
        if (take)
            chosen.append(i);
    }
    return chosen;
}

Runner::Runner(QString workspace, QObject *parent) : QObject(parent), m_workspace(std::move(workspace)) {
    if (!m_workspace.endsWith(u'/'))
        m_workspace += u'/';
}

// Defined here because the unique_ptr member needs the full RenderBatch type to delete it, and the
// header only declares that type.
Runner::~Runner() = default;

// The products are copied, but only the engine's pointer is kept, so the engine must outlive the
// run. A null engine is accepted; no listings are written then.
bool Runner::start(const Params &params, const QList<Product> &products, const TemplateEngine *engine) {
    if (m_running)
        return false;
    m_params = params;
    m_products = products;
    m_engine = engine;
    m_next = 0;
    m_counted = 0;
    m_failed.clear();
    m_running = true;
    if (engine)
        m_batch = std::make_unique<RenderBatch>(*engine);
    m_groupExists =
        params.operation == CsvUpdate && QFileInfo(Workspace(m_workspace).csvGroupFile(params.name)).isFile();
    // The first slice waits for the event loop, so the caller gets control back before any file is
    // touched.
    QTimer::singleShot(0, this, &Runner::step);
    return true;
}

// Works only after start, and emits no progress. The step that start queued later finds m_running
// false and returns.
void Runner::runAll() {
    while (m_running && m_next < m_products.size())
        processOne(m_products.at(m_next++));
    if (m_running)
        finish();
}

void Runner::step() {
    if (!m_running)
        return;
    QElapsedTimer clock;
    clock.start();
    // At least one product a slice, however short the slice.
    do {
        // With no products this does nothing, and the run still reports progress and finishes.
        // Time is checked after each product: at 6 ms each and a limit of 15, a slice takes three.
        if (m_next < m_products.size())
            processOne(m_products.at(m_next++));
    } while (m_next < m_products.size() && clock.elapsed() < sliceMs);
    emit progress(m_next, m_products.size());
    if (m_next < m_products.size()) {
        QTimer::singleShot(0, this, &Runner::step);
        return;
    }
    finish();
}

void Runner::finish() {
    // Pages were replaced unsynced: one sync of the file system costs less than one per page.
    syncFileSystem(Workspace(m_workspace).dataFolder());
    m_batch.reset();
    // Cleared before the signal, so that a slot on finished can start the next batch.
    m_running = false;
    emit finished(m_counted, m_failed);
}

// The result tells whether a page was loaded; step and runAll ignore it, and failures are carried
// in m_failed.
bool Runner::processOne(const Product &product) {
    // Item numbers name folders: anything else is not a product folder.
    if (!isItemNumber(product.itemNo))
        return false;
    const QString pageFile = Workspace(m_workspace).pageFile(product.itemNo);
    QStringList page;
    TextEncoding encoding = TextEncoding::Ansi;
    // Read first, asked about after: most pages exist, and a missing one is no failure.
    if (!loadTextFile(pageFile, page, &encoding)) {
        if (QFileInfo(pageFile).isFile())
            m_failed.append(pageFile);
        return false;
    }
    if (m_params.operation == CsvUpdate) {
        // A listing without a name would be refused by the platform: none is written.
        if (page.isEmpty() || page.first() != m_params.name || product.name.isEmpty())
            return true;
        // A listing whose group file is missing is still written, but not counted.
        if (writeListing(product, page) && m_groupExists)
            ++m_counted;
        return true;
    }
    const QStringList changed = apply(page, m_params);
    // The encoding found on load is passed back, so a page keeps its byte-order mark.
    if (!replaceFileUnsynced(pageFile, encodeLines(changed, encoding))) {
        m_failed.append(pageFile);
        return true;
    }
    // A changed page gets its listing rebuilt now, as a save in the page editor does, so an export
    // right after ships the new text.
    const QString group = changed.value(0);
    // A first line with "{" is a section header, so the page names no group. An empty page comes
    // out of apply empty and equal, so writeListing, which reads the first line, gets at least one
    // line.
    if (changed != page && !product.name.isEmpty() && !group.contains(u'{') && group != QStringLiteral("CSV"))
        writeListing(product, changed);
    return true;
}

bool Runner::writeListing(const Product &product, const QStringList &page) {
    if (!m_engine)
        return false;
    const Workspace workspace(m_workspace);
    // A missing image list reads as an empty one and does not stop the listing.
    const QStringList images = readTextLines(workspace.imageListFile(product.itemNo));
    if (m_engine->WriteListingFile(product.itemNo, page.first(), product.name, product.price, page, images))
        return true;
    m_failed.append(workspace.listingFile(product.itemNo));
    return false;
}

} // namespace batch
