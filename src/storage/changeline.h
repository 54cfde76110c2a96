#pragma once
// One line of the change files (up.upd, update.upd) and of an upload: the operation code, the record's
// 8-character key and the record. Product lines carry an account and "&" between key and record;
// stock lines ("9") carry a piece of the stock text and no key. Read and written here only, by the
// desktop and by the service.

#include <QString>
#include <optional>

struct ChangeLine {
    enum class Kind { Product, Order, Supplier, Stock };

    QChar code;
    QString key;
    QString account; // product lines only
    QString record;  // products: after "&"; orders and suppliers: after the key; stock: after "9"

    static constexpr int kPrefix = 9; // code and key

    // Nothing for an empty line, a code other than 0-9, a line of 0-8 shorter than its prefix, or a
    // product line without its "&".
    static std::optional<ChangeLine> parse(const QString &line);
    QString text() const;

    Kind kind() const;
    bool isDelete() const { return code == u'2' || code == u'5' || code == u'8'; }
};
