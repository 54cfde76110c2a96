#pragma once
// PYIndexUnit: pinyin initials of Chinese text, looked up on its GBK encoding.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pyindex {

// The initial of one GBK character as GBK bytes: a lower-case letter (a space for an unassigned
// code) when the code falls in one of the tables, the byte itself below 0x80, otherwise the two bytes
// unchanged.
QByteArray initialBytes(unsigned char lead, unsigned char trail);

// The same, as text.
QString initialOf(unsigned char lead, unsigned char trail);

// Initials form of GBK bytes: single bytes kept, each double-byte character replaced by its initial.
QByteArray initialsOfGbk(const QByteArray &gbk);

// Initials text: the text in GBK ('?' for what GBK cannot hold), every double-byte character
// replaced by its initial, every other character kept.
QString initialsText(const QString &text);

// initialsText of every text, converted in one go (much faster for long lists).
QStringList initialsTexts(const QStringList &texts);

} // namespace pyindex
