/*
 * Reads a table file of products and works out what importing it would do, without changing the
 * catalogue. The bytes are decoded and split into titles and rows, the titles are matched to
 * product fields, and planImport sends each row through a Planner that sorts it into accepted,
 * refused or unchanged. The Planner remembers the rows it accepted, so rows must be planned in
 * file order for later ones to be tested against earlier ones. Description pages for new products
 * are written in a separate step from the finished plan.
 */
#include "shop/productimport.h"

#include "pages/pagedocument.h"
#include "shop/catalogue.h"
#include "shop/productedit.h"
#include "shop/reservedchars.h"
#include "storage/ansi.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

// The array is indexed by the enumerator's value, so its order has to follow ImportField, and a
// new field needs its title at the same place.
QString importFieldTitle(ImportField field) {
    static const char16_t *const titles[kImportFieldCount] = {u"不导入", u"货号", u"名称",     u"单件进价",
                                                              u"售价",   u"分类", u"网页地址", u"供货",
                                                              u"备注",   u"库存", u"扫描码",   u"描述"};
    return QString::fromUtf16(titles[int(field)]);
}

namespace {

// Titles that name a field exactly, then words a title may contain; the platform's own titles are
// among them.
struct FieldTitles {
    ImportField field;
    QStringList exact;
    QStringList words;
};

// The order of the entries matters: guessColumns gives a title to the first field that matches and
// is still free. Latin titles must be in lower case here, because the title is lowered before it
// is compared.
const QList<FieldTitles> &fieldTitles() {
    static const QList<FieldTitles> table{
        {ImportField::ItemNo, {"货号", "商家编码", "item no"}, {"货号", "编码"}},
        {ImportField::Name, {"名称", "商品名称", "宝贝名称", "标题", "name", "title"}, {"名称", "标题"}},
        {ImportField::PurchasePrice,
         {"进价", "单件进价", "成本", "成本价", "采购价"},
         {"进价", "成本", "采购"}},
        {ImportField::SalePrice, {"售价", "价格", "宝贝价格", "销售价", "price"}, {"售价", "价格"}},
        {ImportField::Category, {"分类", "商品分类", "category"}, {"分类"}},
        {ImportField::WebAddress, {"网址", "网页地址", "链接", "url"}, {"网址", "地址", "链接"}},
        {ImportField::Supplier, {"供货", "供货商", "供应商", "supplier"}, {"供货", "供应"}},
        {ImportField::Remark, {"备注", "remark"}, {"备注"}},
        {ImportField::Stock, {"库存", "数量", "宝贝数量", "stock"}, {"库存"}},
        {ImportField::ScanCode, {"扫描码", "条码", "条形码"}, {"扫描码", "条码"}},
        {ImportField::Description, {"描述", "宝贝描述", "description"}, {"描述"}},
    };
    return table;
}

// Every run of 8 upper-case hexadecimal digits in the catalogue's text, as a number: an item number
// "occurs in a record" exactly when it is one of these, so the duplicate test of a new product costs
// one lookup instead of a scan of every record.
class HexWindows {
public:
    // Slides a window over the text: each digit shifts the value by 4 bits, and the 32-bit type
    // drops the oldest one. "123456789" therefore stores 0x12345678 and 0x23456789. A character
    // that is no digit, including a lower-case a to f, ends the run.
    void add(const QString &text) {
        quint32 value = 0;
        int run = 0;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const int digit = u >= u'0' && u <= u'9' ? u - u'0' : u >= u'A' && u <= u'F' ? u - u'A' + 10 : -1;
            if (digit < 0) {
                // Only the run is reset. The old digits left in value are shifted out by the time
                // eight new ones have been read.
                run = 0;
                continue;
            }
            value = (value << 4) | quint32(digit);
            if (++run >= 8)
                m_windows.insert(value);
        }
    }
    // toUInt gives 0 for text that is not hexadecimal, so this needs a real item number; the
    // planner refuses kNoItemNumber before asking.
    bool contains(const QString &itemNo) const { return m_windows.contains(itemNo.toUInt(nullptr, 16)); }

private:
    QSet<quint32> m_windows;
};

// Accepts ASCII digits with at most one dot: "12", ".5" and "5." pass, while "", ".", "-1" and
// "1.2.3" do not.
bool isPrice(const QString &text) {
    int dots = 0, digits = 0;
    for (const QChar c : text) {
        if (c == u'.')
            ++dots;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return false;
    }
    return digits > 0 && dots <= 1;
}

// Decides rows one after another against the catalogue as it was at the start, plus the rows
// accepted so far. It holds references to the options and the context, so both must outlive it.
class Planner {
public:
    Planner(const ImportOptions &options, const ImportContext &context)
        : m_options(options), m_context(context), m_products(*context.products) {
        for (const QString &record : m_products)
            m_windows.add(record);
    }

    // Puts the row into exactly one place: the unchanged count, the products or the refusals. An
    // empty reason is the sign of success, so each refusal needs a text. A row counts as unchanged
    // only if it updates a product, brings no new stock and yields the very record already stored;
    // the lookup cannot miss, because check found the same item in the same list.
    void row(const QStringList &cells, int rowNumber, ImportPlan &plan) {
        QString reason;
        ImportedProduct product;
        product.row = rowNumber;
        if (check(cells, product, reason) && product.update && !product.hasStock &&
            product.record == m_products.at(Catalogue(m_products).find(product.itemNo).index))
            ++plan.unchanged;
        else if (reason.isEmpty())
            plan.products << product;
        else
            plan.refused << ImportRefusal{rowNumber, reason};
    }

private:
    QString cell(const QStringList &cells, ImportField field) const {
        // A field without a column, a row that is too short and a blank cell all give the same
        // empty text, which callers treat as "not given". If a field is mapped twice, the first
        // column is used.
        const qsizetype column = m_options.columns.indexOf(field);
        return column >= 0 ? cells.value(column).trimmed() : QString();
    }
    bool mapped(ImportField field) const { return m_options.columns.contains(field); }

    // The category entry a cell names: the whole entry, its id or its name.
    QString categoryEntry(const QString &text) const {
        // The first matching entry wins. The name is everything after the first "|", so "3|Shoes"
        // is also found by "Shoes".
        for (const QString &entry : m_context.categories)
            if (entry == text || categoryIdOf(entry) == text || entry.section(u'|', 1) == text)
                return entry;
        return {};
    }

    // Starts from the stored product or from the defaults, lays the row's cells over it, validates
    // the result and only then settles the item number. The row is remembered at the very end, so
    // a refused row never makes a later one a duplicate.
    bool check(const QStringList &cells, ImportedProduct &out, QString &reason) {
        const QString givenItem = cell(cells, ImportField::ItemNo).toUpper();
        qsizetype existing = -1;
        // The given item number only serves to find a product to update. If updating is off or the
        // number is not found, the row counts as a new product and gets a number worked out from
        // its name and category.
        if (m_options.updateExisting && isScanCode(givenItem)) {
            const Catalogue::Position at = Catalogue(m_products).find(givenItem);
            existing = at.found ? at.index : -1;
        }
        ProductInput in;
        if (existing >= 0) {
            // The stored record has just the category id, so an entry with an empty name is made
            // from it; recordFor takes only the id out again.
            const ProductFields old = parseProduct(m_products.at(existing));
            in = {old.categoryId + u'|', old.itemNo,   old.name,    old.purchasePrice, old.salePrice,
                  old.webAddress,        old.scanCode, old.creator, old.supplier,      old.remark};
        } else {
            // These values stand until a cell replaces them. The name and the sale price have no
            // default, so a new product must bring both.
            in.categoryEntry = m_options.targetCategory;
            in.creator = m_context.rights.workAccount;
            in.supplier = m_context.shopName;
            in.remark = QStringLiteral("正常");
            in.purchasePrice = m_options.defaultPurchasePrice;
            in.webAddress = m_options.defaultWebAddress;
        }
        // A cell left empty keeps what the product (or the default) has.
        const auto take = [&](ImportField field, QString &target) {
            const QString text = cell(cells, field);
            if (!text.isEmpty())
                target = text;
        };
        take(ImportField::Name, in.name);
        take(ImportField::PurchasePrice, in.purchasePrice);
        take(ImportField::SalePrice, in.salePrice);
        take(ImportField::WebAddress, in.webAddress);
        take(ImportField::Supplier, in.supplier);
        take(ImportField::Remark, in.remark);
        if (const QString code = cell(cells, ImportField::ScanCode); !code.isEmpty())
            in.scanCode = normalizeScanCode(code);
        const QString category = cell(cells, ImportField::Category);
        // A changed product may name its category by the bare id the export wrote for an old category.
        if (!category.isEmpty() && !(existing >= 0 && category == categoryIdOf(in.categoryEntry))) {
            // Unlike other fields, a category that is given but unknown refuses the row instead of
            // falling back to the default.
            in.categoryEntry = categoryEntry(category);
            if (in.categoryEntry.isEmpty())
                return refuse(reason, QStringLiteral("没有这个分类：") + category);
        }

        // cell() trims only the ends, so a line break inside a cell still gets this far.
        for (const QString *field : {&in.name, &in.purchasePrice, &in.salePrice, &in.webAddress, &in.supplier,
                                     &in.remark, &in.scanCode})
            if (field->contains(u'\n'))
                return refuse(reason, QStringLiteral("含有换行"));
        // hasReservedChars asks for texts by control name, and this map answers with the row's
        // values. A control that is not listed reads as empty.
        const QHash<QString, const QString *> byControl{
            {QStringLiteral("Edit3"), &in.name},         {QStringLiteral("Edit4"), &in.purchasePrice},
            {QStringLiteral("Edit6"), &in.salePrice},    {QStringLiteral("Edit5"), &in.webAddress},
            {QStringLiteral("ComboBox5"), &in.supplier}, {QStringLiteral("ComboBox4"), &in.remark}};
        if (hasReservedChars([&](const QString &control) {
                const QString *text = byControl.value(control);
                return text ? *text : QString();
            }))
            return refuse(reason, QStringLiteral("含有保留字符（} | /）"));
        if (ProductEditor::missingRequired(in))
            return refuse(reason, QStringLiteral("缺少") + missingNames(in));
        if (!isPrice(in.purchasePrice))
            return refuse(reason, QStringLiteral("单件进价不是数字：") + in.purchasePrice);
        if (!isPrice(in.salePrice))
            return refuse(reason, QStringLiteral("售价不是数字：") + in.salePrice);
        // The message loses its last character because the other reasons in the refusal list carry
        // no closing mark.
        if (const ProductOutcome longer = ProductEditor::checkLengths(in); longer != ProductOutcome::Done)
            return refuse(reason, productMessage(longer).chopped(1));
        // An empty cell leaves hasStock false, so the stock is not touched. Whole numbers only:
        // "-3" is read, "2.5" and "1,000" are refused.
        if (const QString stock = cell(cells, ImportField::Stock); !stock.isEmpty()) {
            bool ok = false;
            out.stock = stock.toLongLong(&ok);
            if (!ok)
                return refuse(reason, QStringLiteral("库存不是整数：") + stock);
            out.hasStock = true;
        }

        if (existing >= 0) {
            if (!m_context.rights.mayChange(in.creator))
                return refuse(reason, QStringLiteral("只能修改自己添加的商品"));
            // value() gives 0 for an item not seen yet. That cannot be mistaken for a row, because
            // data rows are numbered from 2 at the lowest.
            if (const int earlier = m_seen.value(in.itemNo))
                return refuse(reason, QStringLiteral("与第%1行的货号相同").arg(earlier));
            out.update = true;
        } else {
            // Entries containing "+" take no new products, but products already in such a category
            // can still be updated, as this branch is for new ones only.
            if (in.categoryEntry.contains(u'+'))
                return refuse(reason, QStringLiteral("此分类不能添加商品"));
            if (ansi::byteLength(in.name) > kMaxNameBytes)
                return refuse(reason, QStringLiteral("标题过长（超过%1字节）").arg(kMaxNameBytes));
            // The number is worked out from name and category, which is why two rows with the same
            // pair collide and are reported as such below.
            in.itemNo = ItemNumber(in.name, in.categoryEntry);
            if (in.itemNo == QLatin1String(kNoItemNumber))
                return refuse(reason, QStringLiteral("货号无效"));
            // Must come before the test of the windows: a new product accepted earlier has its
            // record in there too, and would be reported as already in the catalogue instead of by
            // its row number.
            if (const int earlier = m_seen.value(in.itemNo))
                return refuse(reason, QStringLiteral("与第%1行同名同分类").arg(earlier));
            if (m_windows.contains(in.itemNo))
                return refuse(reason, QStringLiteral("同名商品已存在"));
        }
        // A quantity the item already has is no change (an exported catalogue read back).
        if (out.hasStock && m_context.stockOf && m_context.stockOf(in.itemNo) == QString::number(out.stock))
            out.hasStock = false;
        out.itemNo = in.itemNo;
        out.creator = in.creator;
        out.record = ProductEditor::recordFor(in, in.creator);
        out.description = cell(cells, ImportField::Description);
        m_seen.insert(in.itemNo, out.row);
        // An updated product's item number has been in the windows since the constructor read the
        // catalogue; only a new one has to be added.
        if (!out.update)
            m_windows.add(out.record);
        return true;
    }

    // Lists the fields that ProductEditor::missingRequired tests. The two must stay alike, or a
    // refusal could name no field at all. With supplier and remark empty the result is "供货、备注".
    static QString missingNames(const ProductInput &in) {
        QStringList names;
        const QList<std::pair<ImportField, const QString *>> fields{
            {ImportField::Name, &in.name},           {ImportField::PurchasePrice, &in.purchasePrice},
            {ImportField::SalePrice, &in.salePrice}, {ImportField::WebAddress, &in.webAddress},
            {ImportField::Supplier, &in.supplier},   {ImportField::Remark, &in.remark}};
        for (const auto &[field, text] : fields)
            if (text->isEmpty())
                names << importFieldTitle(field);
        return names.join(u'、');
    }

    // Returns false so that check can set the reason and leave in one statement.
    static bool refuse(QString &reason, const QString &why) {
        reason = why;
        return false;
    }

    const ImportOptions &m_options;
    const ImportContext &m_context;
    QStringList m_products; // a shared copy: the planner only reads it
    HexWindows m_windows;
    QHash<QString, int> m_seen; // item number -> row that took it
};

} // namespace

int ImportPlan::updates() const {
    return int(
        std::count_if(products.begin(), products.end(), [](const ImportedProduct &p) { return p.update; }));
}

// Input without rows gives a table with no titles and no rows, which readImportTable reports as an
// error.
ImportTable importTable(const QByteArray &bytes) {
    ImportTable table;
    const QString text = tabletext::decode(bytes, &table.encoding);
    table.separator = tabletext::guessSeparator(text);
    QList<QStringList> rows = tabletext::parse(text, table.separator);
    // The platform's export: a version row and a row of field keys above the titles.
    int titleRow = 0;
    // Both conditions are needed: the title in the third row alone could also be a data cell under
    // an ordinary title row that contains it.
    if (rows.size() >= 3 && rows.at(2).contains(QStringLiteral("宝贝名称")) &&
        !rows.at(0).contains(QStringLiteral("宝贝名称"))) {
        titleRow = 2;
        table.platformExport = true;
    }
    if (rows.size() > titleRow) {
        table.titles = rows.at(titleRow);
        table.rows = rows.mid(titleRow + 1);
    }
    // Rows are numbered from 1 as in a spreadsheet, and data begins right below the titles: 2 for
    // a plain table, 4 for the platform's export.
    table.firstRow = titleRow + 2;
    return table;
}

// The error text is optional. When the file opens but has no data rows, the result is false
// although the table has been filled.
bool readImportTable(const QString &path, ImportTable &table, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("文件读取失败：") + QDir::toNativeSeparators(path);
        return false;
    }
    table = importTable(file.readAll());
    if (table.rows.isEmpty()) {
        if (error)
            *error = QStringLiteral("文件中没有可导入的商品行！");
        return false;
    }
    return true;
}

// Returns one field for each title, with Ignore where nothing fits. A field is given to one column
// at most.
QList<ImportField> guessColumns(const QStringList &titles) {
    QList<ImportField> columns(titles.size(), ImportField::Ignore);
    QSet<ImportField> taken;
    // Exact titles first, so "商品名称" is the name even when another title holds "名称".
    for (int pass = 0; pass < 2; ++pass) {
        // With "名称备注" and "商品名称", the first pass gives the name to the second column. In the
        // second pass the first column finds the name taken and goes on to match "备注".
        for (qsizetype c = 0; c < titles.size(); ++c) {
            if (columns[c] != ImportField::Ignore)
                continue;
            const QString title = titles.at(c).trimmed().toLower();
            for (const FieldTitles &f : fieldTitles()) {
                if (taken.contains(f.field))
                    continue;
                const bool hit = pass == 0 ? f.exact.contains(title)
                                           : std::any_of(f.words.begin(), f.words.end(),
                                                         [&](const QString &w) { return title.contains(w); });
                if (hit) {
                    columns[c] = f.field;
                    taken.insert(f.field);
                    break;
                }
            }
        }
    }
    return columns;
}

// progress is optional and is called for rows 0, 256, 512 and so on. When it returns false, the
// plan comes back marked as cancelled, holding only the rows handled until then.
ImportPlan planImport(const ImportTable &table, const ImportOptions &options, const ImportContext &context,
                      const std::function<bool(qsizetype)> &progress) {
    ImportPlan plan;
    Planner planner(options, context);
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        if (progress && i % 256 == 0 && !progress(i)) {
            plan.cancelled = true;
            return plan;
        }
        planner.row(table.rows.at(i), table.firstRow + int(i), plan);
    }
    return plan;
}

// Writes pages for new products only and returns how many failed; one failure does not stop the
// rest. progress is told the position in the plan, counting skipped products too.
int writeDescriptionPages(const QString &workspace, const ImportPlan &plan, const QString &stamp,
                          const std::function<void(qsizetype)> &progress) {
    int failed = 0;
    // Set once a page has been written, so a run without new pages needs no sync. If the sync
    // fails, none of the pages can be relied on to be on disk, and the whole number of planned
    // products is returned as failed.
    bool wrote = false;
    for (qsizetype i = 0; i < plan.products.size(); ++i) {
        const ImportedProduct &p = plan.products.at(i);
        if (progress && i % 256 == 0)
            progress(i);
        if (p.update || p.description.isEmpty())
            continue;
        const QString folder = Workspace(workspace).productFolder(p.itemNo);
        // A page the seller already has (a product deleted and imported again) stays as it is.
        if (QFileInfo::exists(Workspace(workspace).pageFile(p.itemNo)))
            continue;
        PageDocument page;
        page.open({});
        const int section = page.addSection({}, nullptr, 0, stamp);
        const QString name = page.chooser().value(section);
        // The steps depend on each other and stop at the first failure: the section must exist
        // before its text is committed, and the folder before the file is written.
        if (section < 0 ||
            page.commitFreeCode(name, splitLines(p.description)) != PageDocument::Commit::Done ||
            !QDir().mkpath(folder) ||
            !replaceFileUnsynced(Workspace(workspace).pageFile(p.itemNo), encodeLines(page.page())))
            ++failed;
        else
            wrote = true;
    }
    // A sync per page would cost more than the pages themselves.
    if (wrote && !syncFileSystem(Workspace(workspace).dataFolder()))
        return int(plan.products.size());
    return failed;
}

// Done has no message. Without a default case, a compiler can warn when a new outcome is not
// handled here.
QString importMessage(ImportOutcome outcome) {
    switch (outcome) {
    case ImportOutcome::Uploading:
        return QString::fromUtf16(kUploadingMessage);
    case ImportOutcome::NoRight:
        return QStringLiteral("当前帐户没有修改商品的权限，不能导入！");
    case ImportOutcome::Changed:
        return QStringLiteral("商品数据在检查之后有了变化，请重新导入！");
    case ImportOutcome::SaveFailed:
        return QStringLiteral("无法写入商品数据文件，导入没有进行，商品数据保持原样！");
    case ImportOutcome::Done:
        break;
    }
    return {};
}
