#pragma once
// What a price or quantity field may hold before it goes into a record: a plain decimal number with at
// most two decimals below ten million, or a whole number that fits the stock records' 32-bit counts.
// Anything else is refused with a message naming the field, never stored as typed.

#include <QString>

namespace numberfields {

inline constexpr qint64 kMaxQuantity = 999999999;

bool isPrice(const QString &text);
bool isQuantity(const QString &text);
// What may still become one while it is typed ("12." on the way to "12.5").
bool mayBecomePrice(const QString &text);
bool mayBecomeQuantity(const QString &text);

// The messages for a refused field; field is the caption without its colon ("售价").
QString priceMessage(const QString &field);
QString quantityMessage(const QString &field);

} // namespace numberfields
