#pragma once
// A catalogue for tests: item number -> web address, from lines "ITEMNO|address".

#include "templates/productlookup.h"

#include <QHash>
#include <QStringList>

class MapLookup : public ProductLookup {
public:
    explicit MapLookup(const QStringList &lines = {}) {
        for (const QString &line : lines) {
            const qsizetype bar = line.indexOf(u'|');
            if (bar > 0)
                add(line.left(bar), line.mid(bar + 1));
        }
    }
    void add(const QString &item, const QString &address) { products_.insert(item, {{}, {}, address}); }
    std::optional<ProductFacts> findProduct(const QString &itemNo) const override {
        const auto it = products_.constFind(itemNo);
        if (it == products_.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    QHash<QString, ProductFacts> products_;
};
