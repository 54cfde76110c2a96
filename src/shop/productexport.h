#pragma once
// "导出商品": the whole catalogue as a CSV file that spreadsheet programs open as it is (UTF-8 with a
// byte-order mark) and that "导入商品" reads back: its titles are the ones the import guesses.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace productexport {

// The titles of the exported columns, in order.
QStringList titles();

// One row per product: item number, name, prices, category entry (from categories by id, else the
// id), web address, supplier, remark, stock, scan code, creator. Cells with a comma, quote or line
// break are quoted.
QByteArray catalogueCsv(const QStringList &products, const QStringList &categories,
                        const std::function<QString(const QString &itemNo)> &stockOf);

} // namespace productexport
