/*
 * Walks the held records and the current list side by side and collects the stretches where they
 * differ as hunks. At a mismatch, nearestMatch looks ahead on both sides for a shared record, in a
 * window that doubles until one is found. The walk gives up as soon as the differences must exceed
 * the caller's limit.
 */
#include "shop/recorddiff.h"

#include <QHash>
#include <algorithm>

namespace recorddiff {

namespace {

constexpr qsizetype kFirstReach = 64;

struct Match {
    qsizetype removed;
    qsizetype inserted;
};

// The held record nearest i that the list holds within reach of j, and where.
std::optional<Match> nearestMatch(const std::vector<const QString *> &held, qsizetype i,
                                  const QStringList &list, qsizetype j, qsizetype reach) {
    const qsizetype inHeld = std::min(reach, qsizetype(held.size()) - i);
    const qsizetype inList = std::min(reach, list.size() - j);
    // Keyed by the address of the string data, so no text is read. sameText then checks the size
    // as well.
    QHash<const QChar *, qsizetype> ahead;
    ahead.reserve(inList);
    for (qsizetype dj = inList - 1; dj >= 0; --dj) // the nearest of equal addresses wins
        ahead.insert(list.at(j + dj).constData(), dj);
    for (qsizetype di = 0; di < inHeld; ++di) {
        const auto at = ahead.constFind(held[size_t(i + di)]->constData());
        if (at != ahead.cend() && sameText(*held[size_t(i + di)], list.at(j + *at)))
            return Match{di, *at};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<Hunk>> diff(const std::vector<const QString *> &held, const QStringList &list,
                                      qsizetype most) {
    const auto heldSize = qsizetype(held.size());
    const qsizetype listSize = list.size();
    std::vector<Hunk> hunks;
    qsizetype i = 0, j = 0, changed = 0;
    const auto take = [&](qsizetype removed, qsizetype inserted) {
        // A change starting where the last hunk ended joins it: after {5, 1, 2}, which covers new
        // positions 5 and 6, a change at 7 extends that hunk.
        if (!hunks.empty() && hunks.back().at + hunks.back().inserted == j) {
            hunks.back().removed += removed;
            hunks.back().inserted += inserted;
        } else {
            hunks.push_back({j, removed, inserted});
        }
        i += removed;
        j += inserted;
        changed += removed + inserted;
        return changed <= most;
    };
    while (i < heldSize && j < listSize) {
        if (sameText(*held[size_t(i)], list.at(j))) {
            ++i;
            ++j;
            continue;
        }
        // Look further ahead only as long as a match could still keep within most.
        for (qsizetype reach = kFirstReach;; reach *= 2) {
            // With A B C held and A C in the list, the walk stops at B; C matches one ahead in
            // held and none ahead in the list, giving the hunk {1, 1, 0}.
            if (const std::optional<Match> m = nearestMatch(held, i, list, j, reach)) {
                if (!take(m->removed, m->inserted))
                    return std::nullopt;
                break;
            }
            if (reach >= heldSize - i && reach >= listSize - j) {
                // Nothing ahead in common: the rest differs.
                if (!take(heldSize - i, listSize - j))
                    return std::nullopt;
                break;
            }
            // A match beyond this window would remove or insert at least reach records. With most
            // at 100, windows of 64 and 128 are tried before giving up.
            if (reach > most)
                return std::nullopt;
        }
    }
    // One side has run out, so what is left of the other is wholly removed or wholly inserted.
    if ((i < heldSize || j < listSize) && !take(heldSize - i, listSize - j))
        return std::nullopt;
    return hunks;
}

} // namespace recorddiff
