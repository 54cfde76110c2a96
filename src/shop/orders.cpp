/*
 * Turns orders into delimited text records and back, and keeps the order list in step with the
 * change lines waiting for upload. submit and remove run their checks first, then update m_pending
 * and then m_orders, so a refused call alters neither. Both find an order by the key at the start
 * of its record. A change line's first character tells an added order (3) from a changed (4) or
 * deleted one (5). gridRows reads the fields back from the records for display.
 */
#include "shop/orders.h"

#include "shop/changelines.h"
#include "shop/recordfields.h"
#include "shop/textlimits.h"
#include "storage/ansi.h"
#include "storage/changeline.h"
#include "storage/codecs.h"

namespace {

// Order lines can collide with nothing else in up.upd, but an order key may equal an item number or
// a supplier key, so only order codes are matched.
constexpr char16_t kOrderCodes[] = u"345";

double number(const QString &text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

} // namespace

QString formatOrderLine(const OrderLine &l) {
    return l.itemNo + u' ' + l.price + u'*' + l.quantity + u' ' + l.name + u'~' + l.note;
}

// Expects an item number of eight characters and skips the one after it. "12345678 9.5*3 Red
// cup~gift" gives price 9.5, quantity 3, name "Red cup" and note "gift": the name runs up to '~',
// so it may hold spaces.
OrderLine parseOrderLine(const QString &text) {
    OrderLine l;
    l.itemNo = text.left(8);
    QStringView rest = QStringView(text).mid(qMin<qsizetype>(9, text.size()));
    const QString amounts = takeField(rest, u' ');
    QStringView a(amounts);
    l.price = takeField(a, u'*');
    l.quantity = a.toString();
    l.name = takeField(rest, u'~');
    l.note = rest.toString();
    return l;
}

// The last part of a group takes all that is left, so a remark may hold ':' and an address '?'.
// Each group stays in a named string because the view that cuts it up owns no text.
OrderFields parseOrder(const QString &record) {
    OrderFields f;
    QStringView rest(record);
    f.key = takeField(rest, u'}');
    f.number = takeField(rest, u'}');
    f.created = takeField(rest, u'}');
    const QString people = takeField(rest, u'}');
    QStringView p(people);
    f.creator = takeField(p, u'|');
    f.handler = takeField(p, u'|');
    f.buyer = p.toString();
    const QString lines = takeField(rest, u'}');
    f.lines = lines.split(u'|', Qt::SkipEmptyParts);
    const QString shipping = takeField(rest, u'}');
    QStringView s(shipping);
    f.courier = takeField(s, u':');
    f.waybill = takeField(s, u':');
    f.remark = s.toString();
    const QString recipient = takeField(rest, u'}');
    QStringView r(recipient);
    f.recipient = takeField(r, u'?');
    f.phone = takeField(r, u'?');
    f.address = r.toString();
    const QString money = takeField(rest, u'}');
    QStringView m(money);
    f.freight = takeField(m, u'?');
    f.total = m.toString();
    return f;
}

// Must write the fields in the order parseOrder takes them. Two lines become "a|b|"; parseOrder
// drops the empty part after the last '|'.
QString buildOrder(const OrderFields &f) {
    QString lines;
    for (const QString &line : f.lines)
        lines += line + u'|';
    return f.key + u'}' + f.number + u'}' + f.created + u'}' + f.creator + u'|' + f.handler + u'|' + f.buyer +
           u'}' + lines + u'}' + f.courier + u':' + f.waybill + u':' + f.remark + u'}' + f.recipient + u'?' +
           f.phone + u'?' + f.address + u'}' + f.freight + u'?' + f.total;
}

QString orderKey(const QString &number) {
    return CrcText(ansi::fromUnicode(number));
}

// Fourteen digits of time and one more make 15 characters, within the 8 to 20 that submit accepts;
// a digit of 9 becomes 8.
QString newOrderNumber(const QDateTime &now, int digit) {
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(qBound(0, digit, 8));
}

QString formatAmount(double value) {
    if (value == 0.0)
        return QStringLiteral("0");
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    return QString::number(value, 'g', 15);
}

// A line of 9.5*3 with freight 5 gives 28.5 + 5, so "33.5". An empty freight gives "0" whatever
// the lines hold; an unreadable price or quantity counts as 0.
QString computedTotal(const QString &freight, const QStringList &lines) {
    if (freight.isEmpty() || lines.isEmpty())
        return QStringLiteral("0");
    double sum = 0;
    for (const QString &text : lines) {
        const OrderLine l = parseOrderLine(text);
        sum += number(l.price) * number(l.quantity);
    }
    return formatAmount(sum + number(freight));
}

// Behind a key of eight characters and its '}', the number starts at index 9; one found first
// elsewhere, say in a remark, does not count.
qsizetype findOrder(const QStringList &orders, const QString &number) {
    if (number.isEmpty())
        return -1;
    for (qsizetype i = 0; i < orders.size(); ++i)
        if (orders.at(i).indexOf(number) == 9)
            return i;
    return -1;
}

std::optional<LineProduct> productForLine(const Catalogue &catalogue, const QString &typed) {
    if (catalogue.isEmpty())
        return std::nullopt;
    const QString upper = typed.toUpper();
    qsizetype index = -1;
    if (isScanCode(upper)) {
        const Catalogue::Position at = catalogue.find(upper);
        if (at.found)
            index = at.index;
    }
    if (index < 0) {
        // Also reached by scan codes that were not found. The checksum is taken of the text as
        // typed, not of its upper-case form, and the first record holding it wins.
        const QString code = u'[' + CrcText(ansi::fromUnicode(typed)) + u']';
        for (qsizetype i = 0; i < catalogue.size() && index < 0; ++i)
            if (catalogue.record(i).contains(code))
                index = i;
    }
    if (index < 0)
        return std::nullopt;
    const ProductFields f = parseProduct(catalogue.record(index));
    return LineProduct{f.itemNo.toUpper(), f.name, f.salePrice};
}

QString orderMessage(OrderOutcome outcome) {
    switch (outcome) {
    case OrderOutcome::Uploading:
        return QString::fromUtf16(kUploadingMessage);
    case OrderOutcome::NoRight:
        return QString::fromUtf16(kNoProductRightMessage);
    case OrderOutcome::LineBreak:
        return QString::fromUtf16(changelines::kLineBreakMessage);
    case OrderOutcome::TooMany:
        return QStringLiteral("订单数量过多，导致服务器更新变慢，请入库后删除部份订单再进行操作！");
    case OrderOutcome::TooLong:
        return QStringLiteral("订单内容过长：最多 %1 字节，请减少商品行或缩短备注、地址等内容！")
            .arg(textlimits::kRecordBytes);
    default:
        return {};
    }
}

OrderOutcome OrderBook::submit(OrderFields f, SubmitCode code, const EditRights &rights) {
    if (rights.uploading)
        return OrderOutcome::Uploading;
    if (f.lines.isEmpty() || f.number.size() < 8 || f.number.size() > 20)
        return OrderOutcome::Ignored;
    if (m_orders.size() >= kMaxOrders)
        return OrderOutcome::TooMany;
    if (!rights.mayWrite())
        return OrderOutcome::NoRight;
    if (code == SubmitCode::ExistingOrder && !rights.mayChange(f.creator))
        return OrderOutcome::Ignored;
    // Must come before buildOrder, which copies the creator into the record.
    if (code == SubmitCode::NewOrder)
        f.creator = rights.workAccount;

    const QString record = buildOrder(f);
    if (changelines::holdsLineBreak(record))
        return OrderOutcome::LineBreak;
    if (!textlimits::fits(record, textlimits::kRecordBytes))
        return OrderOutcome::TooLong;
    // An order still waiting as an addition keeps its 3 and gets the new record, so it is not sent
    // as a change to an order that was never uploaded.
    const qsizetype line = changelines::findKeyed(m_pending, f.key, kOrderCodes);
    // A pending delete means the service holds the order: submitting it again must change it back,
    // not send a delete carrying a record.
    if (line >= 0 && m_pending.at(line).startsWith(u'5'))
        m_pending[line] = ChangeLine{u'4', f.key, {}, record}.text();
    else if (line >= 0)
        m_pending[line] = ChangeLine{m_pending.at(line).at(0), f.key, {}, record}.text();
    else
        m_pending.append(ChangeLine{QChar(u'0' + int(code)), f.key, {}, record}.text());

    // Replacing in place keeps the order's position in the grid; a new order goes last, which
    // gridRows shows first.
    for (QString &existing : m_orders) {
        if (existing.startsWith(f.key)) {
            existing = record;
            return OrderOutcome::Done;
        }
    }
    m_orders.append(record);
    return OrderOutcome::Done;
}

OrderOutcome OrderBook::checkDelete(const EditRights &rights) {
    if (rights.uploading)
        return OrderOutcome::Uploading;
    return rights.mayWrite() ? OrderOutcome::Done : OrderOutcome::NoRight;
}

OrderOutcome OrderBook::remove(const QString &key, const QString &creator, const EditRights &rights) {
    if (rights.uploading)
        return OrderOutcome::Uploading;
    if (!rights.mayWrite())
        return OrderOutcome::NoRight;
    if (!rights.mayChange(creator) || key.isEmpty())
        return OrderOutcome::Ignored;

    const qsizetype line = changelines::findKeyed(m_pending, key, kOrderCodes);
    if (line < 0) {
        m_pending.append(ChangeLine{u'5', key, {}, {}}.text());
    } else {
        // The test for 4 must come first: it leaves the index valid, while removing the line could
        // leave it past the end. A line already marked 5 matches neither test and stays.
        if (m_pending.at(line).startsWith(u'4' + key))
            m_pending[line] = ChangeLine{u'5', key, {}, {}}.text();
        // An order added since the last upload was never sent: dropping its line is enough.
        if (m_pending.at(line).startsWith(u'3' + key))
            m_pending.removeAt(line);
    }
    for (qsizetype i = 0; i < m_orders.size(); ++i) {
        if (m_orders.at(i).startsWith(key)) {
            m_orders.removeAt(i);
            break;
        }
    }
    return OrderOutcome::Done;
}

QList<QStringList> OrderBook::gridRows() const {
    QList<QStringList> rows;
    rows.reserve(m_orders.size() + 1);
    // Row r shows the order at index size - 1 - r; the closing row holds only the count and stands
    // for no order.
    for (auto it = m_orders.crbegin(); it != m_orders.crend(); ++it) {
        const OrderFields f = parseOrder(*it);
        rows.append({f.number, f.buyer, f.created + u':' + f.remark});
    }
    rows.append({QString(), QString::number(m_orders.size()), QString()});
    return rows;
}
