#pragma once
// The update list update/upd.txt: item lines up to the first line that begins with "<", then named
// script sections "<name>" ... "</>". Also the offer rules and the script built from chosen items.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace updater {

struct UpdateItem {
    int number = 0;       // line number among the lines before the first "<", from 1
    QString flags;        // "1..." marks a required item
    QString localFile;    // "$" alone: always offered
    QString installedCrc; // or "0": offered only while the local file is missing or empty
    QString url;
    QString name;
    qint64 size = 0;
    QString crc; // the package's CRC text; names update/<crc>.upd

    bool required() const { return flags.startsWith(QLatin1Char('1')); }
    // The entry of the item box: number ":" name " " size in KB, and the required mark.
    QString entryText() const;
};

struct UpdateList {
    QList<UpdateItem> items;
    QHash<QString, QStringList> sections; // name -> script lines, empty lines left out

    const UpdateItem *item(int number) const;
};

// nullopt (and the reason in *error) when an item line lacks fields, its size is not a number, its CRC
// text is not 8 hexadecimal digits, or a section has no end.
std::optional<UpdateList> parseUpdateList(const QStringList &lines, QString *error = nullptr);

// Whether the item is offered, judged on the local file of the program folder. A local file outside
// the folder is never read (and the whole list is refused before, see listPathsConfined).
bool isOffered(const UpdateItem &item, const QString &programFolder);

// True when every path the items and sections name stays inside the program folder; the first
// offending text in *bad.
bool listPathsConfined(const UpdateList &list, const QString &programFolder, QString *bad = nullptr);

// The install script for the chosen item numbers, in order: section "0", each chosen item's section,
// section "-".
QStringList buildScript(const UpdateList &list, const QList<int> &chosen);

// update/vs.ini: line 1 the version number, line 2 the CRC text of the last list that left nothing to do.
int readVersion(const QString &programFolder);
bool writeVersionLine(const QString &programFolder, int lineIndex, const QString &text);

} // namespace updater
