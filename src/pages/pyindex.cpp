#include "pages/pyindex.h"

#include "pages/pyindex_tables.h"
#include "storage/ansi.h"

#include <algorithm>

namespace pyindex {
namespace {

bool inRange(unsigned v, unsigned lo, unsigned hi) {
    return v >= lo && v <= hi;
}

// Column of a trail byte in the 96-cell rows, which skip 0x7F; -1 when the trail is not in them.
int lowTrailColumn(unsigned trail) {
    if (inRange(trail, 0x40, 0x7E))
        return int(trail - 0x40);
    if (inRange(trail, 0x80, 0xA0))
        return int(trail - 0x41);
    return -1;
}

// First byte of the cell for a double-byte code, or 0 when the code is in no table.
char cellInitial(unsigned lead, unsigned trail) {
    const bool highTrail = inRange(trail, 0xA1, 0xFE);
    if (inRange(lead, 0xB0, 0xD7) && highTrail)
        return kTable1[3 * ((lead - 0xB0) * 94 + (trail - 0xA1))];
    if (inRange(lead, 0xD8, 0xF7) && highTrail)
        return kTable2[3 * ((lead - 0xD8) * 94 + (trail - 0xA1))];
    if (inRange(lead, 0x81, 0xA0) && highTrail)
        return kTable3[3 * ((lead - 0x81) * 94 + (trail - 0xA1))];
    const int column = lowTrailColumn(trail);
    if (column < 0)
        return 0;
    if (inRange(lead, 0x81, 0xA0))
        return kTable4[3 * ((lead - 0x81) * 96 + unsigned(column))];
    if (inRange(lead, 0xB0, 0xFD))
        return kTable5[3 * ((lead - 0xB0) * 96 + unsigned(column))];
    return 0;
}

void appendInitial(QByteArray &out, unsigned char lead, unsigned char trail) {
    if (lead < 0x80) {
        out.append(char(lead));
        return;
    }
    const char c = cellInitial(lead, trail);
    if (c) {
        out.append(c);
    } else {
        out.append(char(lead));
        out.append(char(trail));
    }
}

} // namespace

QByteArray initialBytes(unsigned char lead, unsigned char trail) {
    QByteArray out;
    appendInitial(out, lead, trail);
    return out;
}

QString initialOf(unsigned char lead, unsigned char trail) {
    return ansi::toUnicode(initialBytes(lead, trail));
}

QByteArray initialsOfGbk(const QByteArray &gbk) {
    QByteArray out;
    out.reserve(gbk.size());
    const auto *p = reinterpret_cast<const unsigned char *>(gbk.constData());
    const qsizetype n = gbk.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < 0x80) {
            out.append(char(p[i]));
        } else if (i + 1 < n) {
            appendInitial(out, p[i], p[i + 1]);
            ++i;
        } else {
            // A lead byte with nothing after it (0x80 stands alone in GBK) is kept as it is.
            out.append(char(p[i]));
        }
    }
    return out;
}

QString initialsText(const QString &text) {
    return ansi::toUnicode(initialsOfGbk(ansi::fromUnicode(text)));
}

QStringList initialsTexts(const QStringList &texts) {
    // Joined by line feeds: GBK never uses 0x0A inside a character, so each text comes back whole.
    const bool joinable =
        std::none_of(texts.begin(), texts.end(), [](const QString &t) { return t.contains(u'\n'); });
    if (joinable && !texts.isEmpty()) {
        const QStringList out = initialsText(texts.join(u'\n')).split(u'\n');
        if (out.size() == texts.size())
            return out;
    }
    QStringList out;
    for (const QString &text : texts)
        out.append(initialsText(text));
    return out;
}

} // namespace pyindex
