/*
 * Splits a change line into its fields and joins them again: the leading digit decides which
 * fields follow, so parse sets code before asking kind(), and text() writes the layout parse
 * reads.
 */
#include "storage/changeline.h"

std::optional<ChangeLine> ChangeLine::parse(const QString &line) {
    if (line.isEmpty() || line.at(0) < u'0' || line.at(0) > u'9')
        return std::nullopt;
    ChangeLine c;
    c.code = line.at(0);
    if (c.code == u'9') {
        c.record = line.mid(1);
        return c;
    }
    if (line.size() < kPrefix)
        return std::nullopt;
    c.key = line.mid(1, 8);
    if (c.kind() != Kind::Product) {
        c.record = line.mid(kPrefix);
        return c;
    }
    // The first '&' ends the account, so an account cannot contain one, but the record can.
    const qsizetype amp = line.indexOf(u'&', kPrefix);
    if (amp < 0)
        return std::nullopt;
    c.account = line.mid(kPrefix, amp - kPrefix);
    c.record = line.mid(amp + 1);
    return c;
}

QString ChangeLine::text() const {
    switch (kind()) {
    case Kind::Stock:
        return code + record;
    case Kind::Product:
        return code + key + account + u'&' + record;
    default:
        return code + key + record;
    }
}

ChangeLine::Kind ChangeLine::kind() const {
    if (code <= u'2')
        return Kind::Product;
    if (code <= u'5')
        return Kind::Order;
    return code <= u'8' ? Kind::Supplier : Kind::Stock;
}

ChangeLine::Op ChangeLine::opOf(QChar code) {
    if (code < u'0' || code > u'8')
        return Op::Stock;
    // Each kind has three codes in the same order of operations: '1', '4' and '7' all give 1.
    return Op((code.unicode() - u'0') % 3);
}
