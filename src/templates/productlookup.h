#pragma once
// The catalogue as the template engine sees it: a product found by its item number.

#include <QString>
#include <optional>

struct ProductFacts {
    QString name;       // field 3 of the product record
    QString salePrice;  // field 5
    QString webAddress; // field 6
};

class ProductLookup {
public:
    virtual ~ProductLookup() = default;
    // The product with exactly this (upper-case) item number, if the catalogue has it.
    virtual std::optional<ProductFacts> findProduct(const QString &itemNo) const = 0;
};
