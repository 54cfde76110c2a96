#include "templates/itemmarkers.h"

#include "templates/textlimit.h"

#include <QVarLengthArray>
#include <algorithm>

namespace {

const QString kOpen = QStringLiteral("<!--");
const QString kClose = QStringLiteral("-->");

QString markerOf(QStringView key) {
    QString marker;
    marker.reserve(key.size() + kOpen.size() + kClose.size());
    marker += kOpen;
    marker += key;
    marker += kClose;
    return marker;
}

struct MarkerAt {
    qsizetype at;    // of its "<!--"
    QStringView key; // into the line
};

// "<!--" and "-->" at or after from, or -1: through the vectorised search for one character ('<',
// '>'), which costs far less than a substring search on the short lines searched for every product.
qsizetype findOpen(QStringView line, qsizetype from) {
    for (qsizetype p = line.indexOf(u'<', from); p >= 0 && p + 3 < line.size(); p = line.indexOf(u'<', p + 1))
        if (line.at(p + 1) == u'!' && line.at(p + 2) == u'-' && line.at(p + 3) == u'-')
            return p;
    return -1;
}

qsizetype findClose(QStringView line, qsizetype from) {
    for (qsizetype r = line.indexOf(u'>', from + 2); r >= 0; r = line.indexOf(u'>', r + 1))
        if (line.at(r - 1) == u'-' && line.at(r - 2) == u'-')
            return r - 2;
    return -1;
}

// The marker that may start at each "<!--" of the line, its key the text up to the first "-->" after
// it. A key without "-->" in it has its marker there exactly when this is it.
// first: the line's first "<!--" when already known.
void findMarkers(QStringView line, QVarLengthArray<MarkerAt, 8> &markers, qsizetype first = -2) {
    markers.clear();
    for (qsizetype p = first == -2 ? findOpen(line, 0) : first; p >= 0; p = findOpen(line, p + 1)) {
        const qsizetype q = findClose(line, p + kOpen.size());
        if (q < 0)
            return; // no later opening can close either
        markers.append({p, line.mid(p + kOpen.size(), q - p - kOpen.size())});
    }
}

// The first item of the key, which is the one that fills its markers.
const ItemValue *itemOf(std::span<const ItemValue> items, QStringView key) {
    for (const ItemValue &item : items)
        if (item.key.size() == key.size() && item.key == key)
            return &item;
    return nullptr;
}

// A value holding none of the characters of "<!--" and "-->" cannot form a marker with the text around
// it. An empty one can: it joins the text on both sides.
bool isInert(QStringView value) {
    if (value.isEmpty())
        return false;
    for (const QChar c : value)
        if (c == u'<' || c == u'!' || c == u'-' || c == u'>')
            return false;
    return true;
}

// Every item against every line, as the rule reads; for keys the marker scan cannot tell apart.
void substituteEach(QStringList &lines, std::span<const ItemValue> items, qsizetype &total) {
    QList<bool> hasMarker(lines.size());
    for (qsizetype l = 0; l < lines.size(); ++l)
        hasMarker[l] = lines.at(l).contains(kOpen);
    for (const ItemValue &item : items) {
        const QString marker = markerOf(item.key);
        for (qsizetype l = 0; l < lines.size(); ++l)
            if (hasMarker.at(l) && replaceAllBounded(lines[l], marker, item.value, total))
                hasMarker[l] = lines.at(l).contains(kOpen);
    }
}

} // namespace

void SubstituteItems(QStringList &lines, std::span<const ItemValue> items, qsizetype &total) {
    for (const ItemValue &item : items)
        if (item.key.contains(kClose))
            return substituteEach(lines, items, total);
    // Line by line, each line taking the items in order. That is the item-by-item result as long as
    // no replacement is refused for want of room; if one could be, the section is done item by item.
    const QStringList original = lines;
    const qsizetype start = total;
    qsizetype grown = 0;
    QVarLengthArray<MarkerAt, 8> markers;
    QVarLengthArray<const ItemValue *, 8> values;
    const auto roomFor = [&](qsizetype growth) {
        if (start + grown + std::max<qsizetype>(growth, 0) > kMaxTextLength)
            return false;
        grown += std::max<qsizetype>(growth, 0);
        total += growth;
        return true;
    };
    const auto giveUp = [&] {
        lines = original;
        total = start;
        substituteEach(lines, items, total);
    };
    for (QString &line : lines) {
        const qsizetype first = findOpen(line, 0);
        if (first < 0)
            continue;
        findMarkers(line, markers, first);
        // Markers apart and values that cannot form markers: one pass puts every value in place.
        bool simple = true;
        values.clear();
        for (const MarkerAt &m : markers) {
            const ItemValue *item = itemOf(items, m.key);
            simple = simple && findOpen(m.key, 0) < 0 && (!item || isInert(item->value));
            values.append(item);
        }
        if (simple) {
            QString out;
            out.reserve(line.size() + 256);
            qsizetype copied = 0;
            for (qsizetype k = 0; k < markers.size(); ++k) {
                if (!values.at(k))
                    continue;
                const qsizetype length = markers.at(k).key.size() + kOpen.size() + kClose.size();
                if (!roomFor(values.at(k)->value.size() - length))
                    return giveUp();
                out += QStringView(line).mid(copied, markers.at(k).at - copied);
                out += values.at(k)->value;
                copied = markers.at(k).at + length;
            }
            if (copied > 0) {
                out += QStringView(line).mid(copied);
                line = out;
            }
            continue;
        }
        for (const ItemValue &item : items) {
            if (std::none_of(markers.cbegin(), markers.cend(),
                             [&](const MarkerAt &m) { return m.key == item.key; }))
                continue;
            const QString marker = markerOf(item.key);
            if (!roomFor(line.count(marker) * (item.value.size() - marker.size())))
                return giveUp();
            line.replace(marker.constData(), marker.size(), item.value.data(), item.value.size());
            findMarkers(line, markers); // the value may have brought in markers of later items
        }
    }
}
