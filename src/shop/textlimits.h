#pragma once
// Byte limits of the free-text fields of products and suppliers, counted as written (GB18030: a
// character outside code page 936 takes four bytes).
//
// What binds is the upload: a change line goes out in one datagram of at most 65,507 bytes, and its
// record travels sealed as hex, two bytes for each byte. With the frame header, merchant, tokens and a
// 64-character account well under 1,000 bytes, a record must stay below 32,000 bytes. A product record
// with every field at its limit (name 60, prices 2 x 10, address 2,048, supplier 200, remark 1,000,
// ids and separators) stays under 3,500; a supplier record under 5,000. Snapshots, listing files and
// print jobs carry such records whole.

#include <QString>

namespace textlimits {

// Any record that has no per-field limits (an order with its lines) is held to this whole.
inline constexpr int kRecordBytes = 30000;
inline constexpr int kWebAddressBytes = 2048;
inline constexpr int kRemarkBytes = 1000;
// Supplier names, numbers and contacts: short labels, kept well inside a line of the grid.
inline constexpr int kShortTextBytes = 200;

bool fits(const QString &text, int maxBytes);
// The refusal for a field over its limit; field is the caption without its colon ("备注").
QString tooLongMessage(const QString &field, int maxBytes);

} // namespace textlimits
