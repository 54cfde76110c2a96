/*
 * Works out which of this workstation's uploaded changes did not survive, and words the result for
 * the seller. There are two sources: find compares the last uploaded line of each record with the
 * lists as they stand after a download, and leftOut reads the service's own answer about lines it
 * did not take. Both yield Conflict entries, which message sorts into groups. Nothing is kept
 * between calls, and find needs lists that are already rebuilt.
 */
#include "shell/syncconflicts.h"

#include "shop/catalogue.h"
#include "shop/orders.h"
#include "shop/suppliers.h"
#include "storage/changeline.h"

#include <QMap>

namespace syncconflicts {

namespace {

using Kind = Conflict::Kind;

// Stock lines would come out as Supplier here, so both callers drop them first: find by their
// kind, leftOut by accepting only the codes 0 to 8.
Kind kindOf(const ChangeLine &c) {
    return c.kind() == ChangeLine::Kind::Product ? Kind::Product
           : c.kind() == ChangeLine::Kind::Order ? Kind::Order
                                                 : Kind::Supplier;
}

// Products match on the whole item number, orders and suppliers on a record that begins with the
// key. The first match wins, and an empty result means the record is not in the list.
QString current(Kind kind, const QString &key, const QStringList &products, const QStringList &orders,
                const QStringList &suppliers) {
    const QStringList &list = kind == Kind::Product ? products : kind == Kind::Order ? orders : suppliers;
    for (const QString &record : list) {
        const bool match =
            kind == Kind::Product ? Catalogue::itemNoOf(record) == key : record.startsWith(key);
        if (match)
            return record;
    }
    return {};
}

QString labelOf(Kind kind, const QString &key, const QString &record) {
    switch (kind) {
    case Kind::Product:
        return key + u' ' + parseProduct(record).name;
    case Kind::Order: {
        const OrderFields f = parseOrder(record);
        return f.number + u' ' + f.buyer;
    }
    default:
        return parseSupplier(record).name;
    }
}

QString noun(Kind kind) {
    return kind == Kind::Product ? QStringLiteral("商品")
           : kind == Kind::Order ? QStringLiteral("订单")
                                 : QStringLiteral("供货商");
}

} // namespace

QList<Conflict> find(const QStringList &uploaded, const QStringList &pending, const QStringList &products,
                     const QStringList &orders, const QStringList &suppliers) {
    // The last uploaded line of each record is what this workstation left it as.
    QMap<QPair<int, QString>, QString> last;
    // QMap sorts by key, so this list keeps the order in which the records were first uploaded,
    // and the conflicts come out in that order.
    QList<QPair<int, QString>> order;
    for (const QString &line : uploaded) {
        const std::optional<ChangeLine> c = ChangeLine::parse(line);
        if (!c || c->kind() == ChangeLine::Kind::Stock)
            continue;
        const QPair<int, QString> id{int(kindOf(*c)), c->key};
        if (!last.contains(id))
            order << id;
        // A delete is stored as an empty string, which the loop below skips: a deleted record that
        // is back is not reported.
        last[id] = c->isDelete() ? QString() : c->record;
    }
    for (const QString &line : pending) {
        const std::optional<ChangeLine> c = ChangeLine::parse(line);
        if (c && c->kind() != ChangeLine::Kind::Stock)
            last.remove({int(kindOf(*c)), c->key});
    }
    QList<Conflict> out;
    for (const auto &id : order) {
        const auto it = last.constFind(id);
        if (it == last.cend() || it->isEmpty())
            continue;
        const Kind kind = Kind(id.first);
        const QString now = current(kind, id.second, products, orders, suppliers);
        // Equal text means the upload survived. Uploads v1 and then v2 of one record leave v2
        // here: v2 in the list is no conflict, v3 is a changed record, and no record at all is a
        // gone one, labelled from v2.
        if (now == *it)
            continue;
        out.append({kind, id.second, labelOf(kind, id.second, now.isEmpty() ? *it : now), now.isEmpty()});
    }
    return out;
}

QList<Conflict> leftOut(const QStringList &answer, const QStringList &uploaded, const QStringList &products,
                        const QStringList &orders, const QStringList &suppliers) {
    QList<Conflict> out;
    for (const QString &entry : answer) {
        // The answer names a line by its code and key only.
        if (entry.size() != 1 + ChangeLine::kPrefix || (entry.front() != u'D' && entry.front() != u'R') ||
            entry.at(1) < u'0' || entry.at(1) > u'8')
            continue;
        const QChar reason = entry.front();
        const ChangeLine head{entry.at(1), entry.mid(2), {}, {}};
        const Kind kind = kindOf(head);
        QString record = current(kind, head.key, products, orders, suppliers);
        // Searched from the newest line back, so the label comes from the last record sent. The
        // loop does not run when the list still holds the record.
        for (auto it = uploaded.crbegin(); record.isEmpty() && it != uploaded.crend(); ++it) {
            const std::optional<ChangeLine> sent = ChangeLine::parse(*it);
            if (sent && sent->key == head.key && kindOf(*sent) == kind && !sent->isDelete())
                record = sent->record;
        }
        out.append({kind, head.key, record.isEmpty() ? head.key : labelOf(kind, head.key, record), true,
                    reason == u'R'});
    }
    return out;
}

QString message(const QList<Conflict> &conflicts, int shown) {
    QStringList parts;
    auto group = [&](bool gone, bool refused, Kind kind) {
        QStringList names;
        for (const Conflict &c : conflicts)
            if (c.gone == gone && c.refused == refused && c.kind == kind)
                names << c.label;
        if (names.isEmpty())
            return;
        // With shown = 5 and 7 names, more is 2 and 5 names stay; the heading adds the two up to 7
        // again.
        const qsizetype more = shown < 0 ? 0 : qMax<qsizetype>(0, names.size() - shown);
        if (more > 0)
            names = names.mid(0, shown);
        QString text = refused ? QStringLiteral("以下 %1 个%2的修改未被接受（服务器无法读取该修改）：\n")
                       : gone ? QStringLiteral("以下 %1 个%2的修改未被接受（%2已被删除）：\n")
                              : QStringLiteral("以下 %1 个%2已被其他工作站修改，您的修改未保留：\n");
        // The labels are joined on after both arg calls, so a "%1" inside a name stays as it is.
        text = text.arg(names.size() + more).arg(noun(kind)) + names.join(u'\n');
        if (more > 0)
            text += QStringLiteral("\n……另有 %1 个").arg(more);
        parts << text;
    };
    for (const auto &[gone, refused] : {std::pair{false, false}, {true, false}, {true, true}})
        for (Kind kind : {Kind::Product, Kind::Order, Kind::Supplier})
            group(gone, refused, kind);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace syncconflicts
