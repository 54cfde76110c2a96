/*
 * Serves findProduct from a hash table in memory, filled by the constructor or by add.
 */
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
            // Skips a line without a bar (-1) and one with an empty item number (0).
            if (bar > 0)
                add(line.left(bar), line.mid(bar + 1));
        }
    }
    // Adding an item number again replaces its earlier entry.
    void add(const QString &item, const QString &address) { m_products.insert(item, {{}, {}, address}); }
    std::optional<ProductFacts> findProduct(const QString &itemNo) const override {
        const auto it = m_products.constFind(itemNo);
        if (it == m_products.constEnd())
            return std::nullopt;
        return *it;
    }

private:
    QHash<QString, ProductFacts> m_products;
};
