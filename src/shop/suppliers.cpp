/*
 * Keeps the supplier list as one text record per supplier and guards each change to it. save and
 * checkDelete take an entry number from the selection list, where 0 stands for a new supplier and
 * n for record n - 1. They go through the refusals first, and only when none applies do save and
 * remove add a line to the pending changes and then alter the records. The outcome they return is
 * turned into the user's message by supplierMessage.
 */
#include "shop/suppliers.h"

#include "shop/changelines.h"
#include "shop/textlimits.h"
#include "storage/ansi.h"
#include "storage/codecs.h"

#include <algorithm>
#include <tuple>

namespace {

// An empty text passes, so number and categories may both be left blank.
bool onlyOf(const QString &text, QStringView allowed) {
    return std::all_of(text.begin(), text.end(), [allowed](QChar c) { return allowed.contains(c); });
}

} // namespace

bool isSupplierNumber(const QString &text) {
    return onlyOf(text, u"0123456789");
}

bool isCategoryNumbers(const QString &text) {
    return onlyOf(text, u"0123456789 ");
}

// A record with fewer fields gives empty strings for the missing ones, so older or shortened lines
// still parse. A remark such as "a}b" is joined again and comes back unchanged.
SupplierFields parseSupplier(const QString &record) {
    const QStringList parts = record.split(u'}');
    const auto at = [&](qsizetype i) { return i < parts.size() ? parts.at(i) : QString(); };
    // The remark is the last field: whatever follows the seventh "}".
    return {at(0), at(1), at(2), at(3),
            at(4), at(5), at(6), parts.size() > 7 ? parts.mid(7).join(u'}') : QString()};
}

// The field order has to match parseSupplier, which goes by position alone.
QString buildSupplier(const SupplierFields &f) {
    return QStringList{f.id, f.creator, f.name, f.number, f.categories, f.webAddress, f.contact, f.remark}
        .join(u'}');
}

QString supplierMessage(SupplierOutcome outcome) {
    switch (outcome) {
    case SupplierOutcome::Uploading:
        return QString::fromUtf16(kUploadingMessage);
    case SupplierOutcome::NoRight:
        return QString::fromUtf16(kNoProductRightMessage);
    case SupplierOutcome::LineBreak:
        return QString::fromUtf16(changelines::kLineBreakMessage);
    case SupplierOutcome::BadNumber:
        return QStringLiteral("“编号”只能填写数字！");
    case SupplierOutcome::BadCategories:
        return QStringLiteral("“类号”只能填写分类编号（数字），多个编号之间用空格隔开！");
    case SupplierOutcome::NameTooLong:
        return textlimits::tooLongMessage(QStringLiteral("名称"), textlimits::kShortTextBytes);
    case SupplierOutcome::NumberTooLong:
        return textlimits::tooLongMessage(QStringLiteral("编号"), textlimits::kShortTextBytes);
    case SupplierOutcome::CategoriesTooLong:
        return textlimits::tooLongMessage(QStringLiteral("类号"), textlimits::kRemarkBytes);
    case SupplierOutcome::AddressTooLong:
        return textlimits::tooLongMessage(QStringLiteral("网址"), textlimits::kWebAddressBytes);
    case SupplierOutcome::ContactTooLong:
        return textlimits::tooLongMessage(QStringLiteral("联系"), textlimits::kShortTextBytes);
    case SupplierOutcome::RemarkTooLong:
        return textlimits::tooLongMessage(QStringLiteral("备注"), textlimits::kRemarkBytes);
    case SupplierOutcome::TooMany:
        return QStringLiteral("供货商数量过多，导致服务器更新变慢，请删除部份无用的供货商再进行操作！");
    // Done and Ignored have no text of their own, so a caller gets an empty message for them.
    default:
        return {};
    }
}

QStringList SupplierList::selectionEntries() const {
    // This first entry shifts the records by one, which is why save and checkDelete read record
    // entry - 1.
    QStringList out{QStringLiteral("新增供货商")};
    for (const QString &r : m_records)
        out.append(parseSupplier(r).name);
    return out;
}

QStringList SupplierList::choicesFor(const QString &categoryId, const QString &shopName) const {
    QStringList out{shopName};
    // The spaces on both sides make whole numbers match: category 1 is found in "3 1" but not in
    // "12 3".
    const QString word = u' ' + categoryId + u' ';
    for (const QString &r : m_records) {
        const SupplierFields f = parseSupplier(r);
        if ((u' ' + f.categories + u' ').contains(word))
            out.append(f.name);
    }
    return out;
}

// Reports only the first problem found, with permitted characters checked before lengths. The
// limits count bytes, so a text of Chinese characters reaches them sooner than its character count
// suggests.
SupplierOutcome SupplierList::checkFields(const SupplierFields &f) {
    if (!isSupplierNumber(f.number))
        return SupplierOutcome::BadNumber;
    if (!isCategoryNumbers(f.categories))
        return SupplierOutcome::BadCategories;
    using namespace textlimits;
    // The tuples refer to the fields of f without copying them, which holds because the list does
    // not outlive this call.
    const std::initializer_list<std::tuple<const QString &, int, SupplierOutcome>> limits{
        {f.name, kShortTextBytes, SupplierOutcome::NameTooLong},
        {f.number, kShortTextBytes, SupplierOutcome::NumberTooLong},
        {f.categories, kRemarkBytes, SupplierOutcome::CategoriesTooLong},
        {f.webAddress, kWebAddressBytes, SupplierOutcome::AddressTooLong},
        {f.contact, kShortTextBytes, SupplierOutcome::ContactTooLong},
        {f.remark, kRemarkBytes, SupplierOutcome::RemarkTooLong}};
    for (const auto &[text, maxBytes, outcome] : limits)
        if (!fits(text, maxBytes))
            return outcome;
    return SupplierOutcome::Done;
}

SupplierOutcome SupplierList::save(qsizetype entry, const SupplierFields &typed, const EditRights &rights,
                                   QStringList &pending) {
    if (rights.uploading)
        return SupplierOutcome::Uploading;
    if (m_records.size() >= kMaxSuppliers)
        return SupplierOutcome::TooMany;
    // An entry equal to the record count is valid, as it names the last record.
    if (entry < 0 || entry > m_records.size())
        return SupplierOutcome::Ignored;
    const bool adding = entry == 0;
    SupplierFields f = typed;
    if (adding) {
        // The id is computed from the name only when the supplier is added. A later rename keeps
        // the stored id, so the change still refers to the same supplier.
        f.id = CrcText(ansi::fromUnicode(typed.name));
        f.creator = rights.workAccount;
    } else {
        // Id and creator come from the stored record, whatever the typed fields hold, so the right
        // to change is judged by the recorded creator.
        const SupplierFields loaded = parseSupplier(m_records.at(entry - 1));
        f.id = loaded.id;
        f.creator = loaded.creator;
    }
    if (!rights.mayWrite())
        return SupplierOutcome::NoRight;
    if (!adding && !rights.mayChange(f.creator))
        return SupplierOutcome::Ignored;
    if (typed.name.isEmpty() || typed.contact.isEmpty())
        return SupplierOutcome::Ignored;
    if (const SupplierOutcome bad = checkFields(typed); bad != SupplierOutcome::Done)
        return bad;
    const QString record = buildSupplier(f);
    // Checked on the finished record, so a break in any field is caught before anything is queued.
    if (changelines::holdsLineBreak(record))
        return SupplierOutcome::LineBreak;
    // The pending line carries '6' for a new supplier and '7' for a changed one. No refusal
    // follows this point, so the queue and the list change together.
    changelines::supplierSaved(pending, adding ? u'6' : u'7', f.id, record);
    for (QString &r : m_records) {
        if (r.startsWith(f.id)) {
            r = record;
            return SupplierOutcome::Done;
        }
    }
    m_records.append(record);
    return SupplierOutcome::Done;
}

// Changes nothing, so it can be asked ahead of the deletion itself. Entry 0 is refused because it
// stands for no record.
SupplierOutcome SupplierList::checkDelete(qsizetype entry, const EditRights &rights) const {
    if (rights.uploading)
        return SupplierOutcome::Uploading;
    if (m_records.isEmpty() || entry < 1 || entry > m_records.size())
        return SupplierOutcome::Ignored;
    if (!rights.mayWrite())
        return SupplierOutcome::NoRight;
    if (!rights.mayChange(parseSupplier(m_records.at(entry - 1)).creator))
        return SupplierOutcome::Ignored;
    return SupplierOutcome::Done;
}

SupplierOutcome SupplierList::remove(qsizetype entry, const EditRights &rights, QStringList &pending) {
    // The check is repeated here, so remove does not depend on the caller having made it, and the
    // index used below is known to be valid.
    const SupplierOutcome check = checkDelete(entry, rights);
    if (check != SupplierOutcome::Done)
        return check;
    const QString id = parseSupplier(m_records.at(entry - 1)).id;
    changelines::supplierDeleted(pending, id);
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        // The record whose id field is the id; another record may merely mention it in its text.
        if (m_records.at(i).startsWith(id + u'}')) {
            m_records.removeAt(i);
            // Stops at once, since removing a record shifts the ones behind it.
            break;
        }
    }
    return SupplierOutcome::Done;
}
