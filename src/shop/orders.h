#pragma once
// Order records and lines, new order numbers, lookup by a typed prefix, the computed total and the
// order list with its change lines ("3" add, "4" change, "5" delete).

#include "shop/catalogue.h"
#include "shop/editrights.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One line of an order: item number, " ", price "*" quantity, " ", name "~" note.
struct OrderLine {
    QString itemNo;
    QString price;
    QString quantity;
    QString name;
    QString note;
};

QString formatOrderLine(const OrderLine &line);
OrderLine parseOrderLine(const QString &text);

// The eight "}"-separated fields of an order record, with their sub-fields.
struct OrderFields {
    QString key;
    QString number;
    QString created; // YYYYMMDD
    QString creator, handler, buyer;
    QStringList lines; // order line texts
    QString courier, waybill, remark;
    QString recipient, phone, address;
    QString freight, total;
};

OrderFields parseOrder(const QString &record);
QString buildOrder(const OrderFields &fields);

// CRC text of the number's GBK bytes.
QString orderKey(const QString &number);
// The current time as "YYYYMMDDHHMMSS" followed by digit (0-8).
QString newOrderNumber(const QDateTime &now, int digit);
// Decimal text in the shortest general form, at most 15 significant digits.
QString formatAmount(double value);
// "0" without freight or lines, else the sum of price × quantity over the lines plus the freight.
QString computedTotal(const QString &freight, const QStringList &lines);

// Index of the first record in which number first occurs right after the key and its "}", or -1.
// A typed prefix of an existing number therefore finds that order.
qsizetype findOrder(const QStringList &orders, const QString &number);

// The product an order line is made from: a typed item number (any case) present in the catalogue,
// or else a scanned barcode matched against the scan codes.
struct LineProduct {
    QString itemNo;
    QString name;
    QString salePrice;
};
std::optional<LineProduct> productForLine(const Catalogue &catalogue, const QString &typed);

enum class OrderOutcome {
    Done,
    Uploading, // kUploadingMessage
    TooMany,   // the 1000-order limit
    LineBreak, // a field holds a line break: changelines::kLineBreakMessage
    NoRight,   // no products right: kNoProductRightMessage
    TooLong,   // the record is over textlimits::kRecordBytes
    Ignored,   // refused without a message
};
QString orderMessage(OrderOutcome outcome);

// What the order panel is doing, and so what a submit does: a new order goes out as change line 3,
// a change to a listed one as 4.
enum class SubmitCode { Idle = 0, NewOrder = 3, ExistingOrder = 4 };

// The order list (owned by the main window) and the pending change list.
class OrderBook {
public:
    static constexpr int kMaxOrders = 1000;

    OrderBook(QStringList &orders, QStringList &pending) : m_orders(orders), m_pending(pending) {}

    // Submit after the reserved-character check. code is NewOrder or ExistingOrder; a new order's
    // creator becomes the work account. On Done the list and the pending lines are changed (the caller
    // saves).
    OrderOutcome submit(OrderFields fields, SubmitCode code, const EditRights &rights);
    // Before the confirmation.
    static OrderOutcome checkDelete(const EditRights &rights);
    // After the confirmation; creator is the open order's creator.
    OrderOutcome remove(const QString &key, const QString &creator, const EditRights &rights);

    // The order grid below the panel: number, buyer, date ":" remark, newest first, then the summary
    // row holding the count in its middle cell.
    QList<QStringList> gridRows() const;

private:
    QStringList &m_orders;
    QStringList &m_pending;
};
