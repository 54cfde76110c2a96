/*
 * Checks price and quantity text against anchored patterns, strictly for a finished value and more
 * loosely while it is typed.
 */
#include "shop/numberfields.h"

#include <QRegularExpression>

namespace numberfields {

bool isPrice(const QString &text) {
    // At most 9,999,999.99; no sign, no exponent, no second point.
    static const QRegularExpression price(QStringLiteral("^[0-9]{1,7}(\\.[0-9]{1,2})?$"));
    return price.match(text).hasMatch();
}

bool isQuantity(const QString &text) {
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,9}$"));
    // The pattern is tested first: nine digits at most cannot overflow the conversion.
    return whole.match(text).hasMatch() && text.toLongLong() <= kMaxQuantity;
}

bool mayBecomePrice(const QString &text) {
    // Also accepts "", "." and "12.", which isPrice refuses, so passing here does not make a
    // price.
    static const QRegularExpression partial(QStringLiteral("^[0-9]{0,7}(\\.[0-9]{0,2})?$"));
    return partial.match(text).hasMatch();
}

bool mayBecomeQuantity(const QString &text) {
    return text.isEmpty() || isQuantity(text);
}

QString priceMessage(const QString &field) {
    return QStringLiteral("“%1”只能填写数字，最多两位小数，不超过 9999999.99！").arg(field);
}

QString quantityMessage(const QString &field) {
    return QStringLiteral("“%1”只能填写整数，不超过 %2！").arg(field).arg(kMaxQuantity);
}

} // namespace numberfields
