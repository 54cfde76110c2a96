/*
 * Splits product records into fields and joins them again, derives item numbers, and searches the
 * sorted product list. The lookups by item number go through findIn, whose lower bound is both the
 * place of a hit and the place where a new record belongs. insert and setRecords keep the order
 * and the uniqueness that this search relies on. The list belongs to someone else and is edited in
 * place through a reference.
 */
#include "shop/catalogue.h"

#include "shop/recordfields.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <algorithm>

// Each takeField cuts the front off rest, so the calls must stay in record order.
// "12|0A1B2C3D}Pen}2/5}w}[89ABCDEF]amy/Bob}x}y" gives category 12, prices 2 and 5, creator amy and
// supplier Bob; the remark takes whatever is left, so "x}y" keeps its brace.
ProductFields parseProduct(const QString &record, bool withCategory) {
    ProductFields f;
    QStringView rest(record);
    if (withCategory)
        f.categoryId = takeField(rest, u'|');
    f.itemNo = takeField(rest, u'}');
    f.name = takeField(rest, u'}');
    const QString priceText = takeField(rest, u'}');
    QStringView priceRest(priceText);
    f.purchasePrice = takeField(priceRest, u'/');
    f.salePrice = priceRest.toString();
    f.webAddress = takeField(rest, u'}');
    const QString section = takeField(rest, u'}');
    QStringView sectionRest(section);
    if (sectionRest.startsWith(u'[')) {
        f.scanCode = sectionRest.mid(1, 8).toString();
        // The two brackets and the 8 characters between them make 10, so the creator starts at
        // position 10.
        sectionRest = sectionRest.mid(10);
    }
    f.creator = takeField(sectionRest, u'/');
    f.supplier = sectionRest.toString();
    f.remark = rest.toString();
    return f;
}

QString buildProduct(const ProductFields &f) {
    const QString scan = isScanCode(f.scanCode) ? u'[' + f.scanCode + u']' : QString();
    return f.categoryId + u'|' + f.itemNo + u'}' + f.name + u'}' + f.purchasePrice + u'/' + f.salePrice +
           u'}' + f.webAddress + u'}' + scan + f.creator + u'/' + f.supplier + u'}' + f.remark;
}

QString ItemNumber(const QString &name, const QString &categoryEntry) {
    return CrcText(ansi::fromUnicode(name + categoryEntry));
}

bool isScanCode(const QString &text) {
    return isItemNumber(text);
}

QString normalizeScanCode(const QString &text) {
    if (text.isEmpty() || isScanCode(text))
        return text;
    return CrcText(ansi::fromUnicode(text));
}

QString categoryIdOf(const QString &categoryEntry) {
    return categoryEntry.section(u'|', 0, 0);
}

QStringList categoryEntries(const QStringList &shopCategories) {
    QStringList entries{QStringLiteral("0|未分类商品")};
    // Whole entries are compared: an exact repeat is dropped, while two entries that share an id
    // but differ in text both stay.
    for (const QString &entry : shopCategories)
        if (!entries.contains(entry))
            entries.append(entry);
    return entries;
}

QString Catalogue::itemNoOf(const QString &record) {
    // Without a bar indexOf gives -1, so the key is then the first 8 characters of the record.
    const qsizetype bar = record.indexOf(u'|');
    return record.mid(bar + 1, 8);
}

Catalogue::Position Catalogue::find(const QString &itemNo) const {
    return findIn(m_records, itemNo);
}

Catalogue::Position Catalogue::findIn(const QStringList &records, const QString &itemNo) {
    const QStringView key(itemNo);
    qsizetype lo = 0, hi = records.size();
    // Everything before lo is smaller than the key and everything from hi on is not. With keys A,
    // C, E and the search for D, mid 1 moves lo to 2, mid 2 moves hi to 2, and the result is "not
    // found, index 2", between C and E.
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        const QString &r = records.at(mid);
        const QStringView midKey = QStringView(r).mid(r.indexOf(u'|') + 1, 8);
        if (midKey.compare(key, Qt::CaseSensitive) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals the size when the list is empty or each key is smaller, so the bound is tested
    // before the record is read.
    const bool found =
        lo < records.size() && QStringView(itemNoOf(records.at(lo))).compare(key, Qt::CaseSensitive) == 0;
    return {found, lo};
}

bool Catalogue::insert(const QString &record) {
    const Position at = find(itemNoOf(record));
    if (at.found)
        return false;
    m_records.insert(at.index, record);
    return true;
}

void Catalogue::setRecords(const QStringList &records) {
    QStringList sorted = records;
    // The sort has to be stable because std::unique keeps the front one of equal neighbours;
    // otherwise the survivor would be arbitrary.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QStringView(itemNoOf(a)).compare(QStringView(itemNoOf(b)), Qt::CaseSensitive) < 0;
    });
    // One record per item number: the first one given wins.
    auto last = std::unique(sorted.begin(), sorted.end(),
                            [](const QString &a, const QString &b) { return itemNoOf(a) == itemNoOf(b); });
    sorted.erase(last, sorted.end());
    // This replaces the owner's list itself. A CategoryIndex over it needs reset, since by itself
    // it notices only a changed size.
    m_records = sorted;
}

bool Catalogue::textOccurs(const QString &text) const {
    return std::any_of(m_records.begin(), m_records.end(),
                       [&](const QString &r) { return r.contains(text, Qt::CaseSensitive); });
}

QString Catalogue::resolveLink(const QString &attribute) const {
    // The 6 characters of href=", an 8-character number and the closing quote make 15; text of
    // another length is returned unchanged.
    if (attribute.size() != 15)
        return attribute;
    // Upper-cased because find compares case-sensitively: 0a1b2c3d is looked up as 0A1B2C3D.
    const Position at = find(attribute.mid(6, 8).toUpper());
    if (!at.found)
        return attribute;
    return QStringLiteral("href=\"") + parseProduct(m_records.at(at.index)).webAddress + u'"';
}

std::optional<ProductFacts> Catalogue::findProduct(const QString &itemNo) const {
    const Position at = find(itemNo);
    if (!at.found)
        return std::nullopt;
    const ProductFields f = parseProduct(m_records.at(at.index));
    return ProductFacts{f.name, f.salePrice, f.webAddress};
}
