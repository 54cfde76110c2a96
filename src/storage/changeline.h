#pragma once
// One line of the change files (up.upd, update.upd) and of an upload: the operation code, the record's
// 8-character key and the record. Product lines carry an account and "&" between key and record;
// stock lines ("9") carry a piece of the stock text and no key. Read and written here only, by the
// desktop and by the service.

#include <QString>
#include <optional>

struct ChangeLine {
    enum class Kind { Product, Order, Supplier, Stock };
    // What a line does to its record: codes 0, 3 and 6 add, 1, 4 and 7 change, 2, 5 and 8 delete.
    enum class Op { Add, Change, Delete, Stock };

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
    static Op opOf(QChar code);
    Op op() const { return opOf(code); }
    bool isDelete() const { return op() == Op::Delete; }
};
