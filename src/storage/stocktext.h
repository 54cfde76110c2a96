#pragma once
// The stock text: every stock entry (item number + quantity) followed by "|", the form in which the
// stock travels as "9" change lines and is kept by the service. A workstation's stock is merged, not
// replaced: what it moved since the stock it last received or sent (its base) is added, per item, to
// what the shop holds now.

#include <QString>
#include <QStringList>

namespace stocktext {

// The "9" line that comes before a workstation's stock lines and names its base: "9@" + base id, where
// the id is a set stamp (10 digits, the stock as downloaded) or a transfer token (8 hex digits, the
// stock as sent by that upload). Stock lines without it replace the shop's stock whole.
inline constexpr char16_t kBaseMark[] = u"9@";
QString baseLine(const QString &baseId);
// The base id of a "9@" line; empty for any other line.
QString baseIdOf(const QString &line);
// What a base id looks like; anything else in a "9@" line is refused.
bool isBaseId(const QString &id);

// The entries of a stock text: the pieces before each "|" (text after the last one is dropped).
QStringList entriesOf(const QString &text);
// Each entry followed by "|".
QString textOf(const QStringList &entries);

// Per item: current + (sent - base). An item whose sent quantity equals its base quantity (or that
// the sent stock does not list) keeps its current quantity; an item the base lacks counts from 0.
// When a quantity is not a whole number the sent entry wins for that item. Sorted by item number.
QStringList merge(const QStringList &current, const QStringList &sent, const QStringList &base);

} // namespace stocktext
