#pragma once
// The edits that turn the records an index holds into the list as it is now. A record counts as the same
// only when it is the same string data: the index keeps the data it indexed alive, so an edited or
// replaced record always comes with other data.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace recorddiff {

struct Hunk {
    qsizetype at = 0;       // position in the new list
    qsizetype removed = 0;  // held records dropped there
    qsizetype inserted = 0; // new records taken in there
};

inline bool sameText(const QString &a, const QString &b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

// Hunks in list order, or none when more than most records would be removed or inserted.
std::optional<std::vector<Hunk>> diff(const std::vector<const QString *> &held, const QStringList &list,
                                      qsizetype most);

} // namespace recorddiff
