#include "templates/itemmarkers.h"

#include "templates/textlimit.h"

#include <QHash>

namespace {

const QString kOpen = QStringLiteral("<!--");
const QString kClose = QStringLiteral("-->");

QString markerOf(const QString &key) {
    return kOpen + key + kClose;
}

// Calls f with the key of every marker that may start at each "<!--" of the line: the text up to
// the first "-->" after it. A key without "-->" in it has its marker at p exactly when this is it.
template <typename F> void forEachMarkerKey(const QString &line, F f) {
    qsizetype p = line.indexOf(kOpen);
    while (p >= 0) {
        const qsizetype q = line.indexOf(kClose, p + kOpen.size());
        if (q < 0)
            return; // no later opening can close either
        f(QStringView(line).mid(p + kOpen.size(), q - p - kOpen.size()));
        p = line.indexOf(kOpen, p + 1);
    }
}

// Every item against every line, as the rule reads; for keys the marker scan cannot tell apart.
void substituteEach(QStringList &lines, const QList<ItemValue> &items, qsizetype &total) {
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

void SubstituteItems(QStringList &lines, const QList<ItemValue> &items, qsizetype &total) {
    if (items.isEmpty())
        return;
    // The items of each key, in order.
    QHash<QStringView, QList<qsizetype>> byKey;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).key.contains(kClose))
            return substituteEach(lines, items, total);
        byKey[QStringView(items.at(i).key)].append(i);
    }
    // pending[i]: lines that held item i's marker when they were last searched.
    QList<QList<qsizetype>> pending(items.size());
    const auto nextItem = [&](QStringView key, qsizetype after) -> qsizetype {
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd())
            return -1;
        for (qsizetype i : *it)
            if (i > after)
                return i;
        return -1;
    };
    // A line is listed once per item however many of its markers it holds (values can repeat them).
    const auto add = [&](qsizetype i, qsizetype l) {
        if (pending.at(i).isEmpty() || pending.at(i).last() != l)
            pending[i].append(l);
    };
    QStringView lastKey;
    const auto search = [&](qsizetype l, qsizetype after) {
        lastKey = {};
        forEachMarkerKey(lines.at(l), [&](QStringView key) {
            if (key == lastKey && !key.isNull())
                return;
            lastKey = key;
            if (const qsizetype i = nextItem(key, after); i >= 0)
                add(i, l);
        });
    };
    for (qsizetype l = 0; l < lines.size(); ++l)
        search(l, -1);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (pending.at(i).isEmpty())
            continue;
        const QString marker = markerOf(items.at(i).key);
        for (qsizetype l : pending.at(i)) {
            if (replaceAllBounded(lines[l], marker, items.at(i).value, total)) {
                search(l, i); // the value may have brought in markers of later items
            } else if (lines.at(l).contains(marker)) {
                // Left for want of room: a later item of the same key may still fit.
                if (const qsizetype next = nextItem(QStringView(items.at(i).key), i); next >= 0)
                    add(next, l);
            }
        }
    }
}
