#include "shell/syncconflicts.h"

#include "shop/catalogue.h"
#include "shop/orders.h"
#include "shop/suppliers.h"

#include <QMap>

namespace syncconflicts {

namespace {

using Kind = Conflict::Kind;

// The kind a change line's code belongs to.
Kind kindOf(QChar code) {
    return code <= u'2' ? Kind::Product : code <= u'5' ? Kind::Order : Kind::Supplier;
}

bool isDelete(QChar code) {
    return code == u'2' || code == u'5' || code == u'8';
}

QString recordOf(const QString &line) {
    if (kindOf(line.at(0)) != Kind::Product)
        return line.mid(9);
    const qsizetype amp = line.indexOf(u'&');
    return amp < 0 ? QString() : line.mid(amp + 1);
}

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
    QList<QPair<int, QString>> order;
    for (const QString &line : uploaded) {
        if (line.size() < 9 || line.at(0) < u'0' || line.at(0) > u'8')
            continue;
        const QPair<int, QString> id{int(kindOf(line.at(0))), line.mid(1, 8)};
        if (!last.contains(id))
            order << id;
        last[id] = isDelete(line.at(0)) ? QString() : recordOf(line);
    }
    for (const QString &line : pending)
        if (line.size() >= 9 && line.at(0) >= u'0' && line.at(0) <= u'8')
            last.remove({int(kindOf(line.at(0))), line.mid(1, 8)});
    QList<Conflict> out;
    for (const auto &id : order) {
        const auto it = last.constFind(id);
        if (it == last.cend() || it->isEmpty())
            continue;
        const Kind kind = Kind(id.first);
        const QString now = current(kind, id.second, products, orders, suppliers);
        if (now == *it)
            continue;
        out.append({kind, id.second, labelOf(kind, id.second, now.isEmpty() ? *it : now), now.isEmpty()});
    }
    return out;
}

QString message(const QList<Conflict> &conflicts, int shown) {
    QStringList parts;
    auto group = [&](bool gone, Kind kind) {
        QStringList names;
        for (const Conflict &c : conflicts)
            if (c.gone == gone && c.kind == kind)
                names << c.label;
        if (names.isEmpty())
            return;
        const qsizetype more = shown < 0 ? 0 : qMax<qsizetype>(0, names.size() - shown);
        if (more > 0)
            names = names.mid(0, shown);
        QString text = gone ? QStringLiteral("以下 %1 个%2的修改未被接受（%2已被删除）：\n")
                            : QStringLiteral("以下 %1 个%2已被其他工作站修改，您的修改未保留：\n");
        text = text.arg(names.size() + more).arg(noun(kind)) + names.join(u'\n');
        if (more > 0)
            text += QStringLiteral("\n……另有 %1 个").arg(more);
        parts << text;
    };
    for (bool gone : {false, true})
        for (Kind kind : {Kind::Product, Kind::Order, Kind::Supplier})
            group(gone, kind);
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace syncconflicts
