#include "updater/updatelist.h"

#include "storage/codecs.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "updater/confine.h"
#include "updater/scriptline.h"

namespace updater {

QString UpdateItem::entryText() const {
    // The size is divided down and one is added, so 0 bytes shows as 1KB and 2048 bytes as 3KB.
    QString text = QString::number(number) + QLatin1Char(':') + name + QLatin1Char(' ') +
                   QString::number(size / 1024 + 1) + QLatin1String("KB");
    if (required())
        text += QStringLiteral("（必选）");
    return text;
}

const UpdateItem *UpdateList::item(int number) const {
    // The result points into items, so it must not be kept once the list is replaced or changed.
    for (const UpdateItem &i : items)
        if (i.number == number)
            return &i;
    return nullptr;
}

namespace {

bool fail(QString *error, const QString &why) {
    if (error)
        *error = why;
    return false;
}

bool parseItem(const QString &line, int number, UpdateItem &item, QString *error) {
    const QStringList f = line.split(QLatin1Char('}'));
    const QString where = QStringLiteral("line %1").arg(number);
    if (f.size() < 7)
        return fail(error, where + QStringLiteral(": too few fields"));
    bool ok = false;
    item.number = number;
    item.flags = f[0];
    item.localFile = f[1];
    item.installedCrc = f[2];
    item.url = f[3];
    item.name = f[4];
    item.size = f[5].toLongLong(&ok);
    // The CRC is taken from the end of the line, not from a field index, so additional fields
    // after the size do not disturb it.
    item.crc = line.right(8);
    if (!ok || item.size < 0)
        return fail(error, where + QStringLiteral(": size is not a number"));
    if (!isItemNumber(item.crc))
        return fail(error, where + QStringLiteral(": package CRC is not 8 hexadecimal digits"));
    if (item.localFile.isEmpty() || item.url.isEmpty())
        return fail(error, where + QStringLiteral(": no local file or address"));
    return true;
}

} // namespace

std::optional<UpdateList> parseUpdateList(const QStringList &lines, QString *error) {
    UpdateList list;
    int i = 0;
    for (; i < lines.size() && !lines[i].startsWith(QLatin1Char('<')); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        UpdateItem item;
        if (!parseItem(lines[i], i + 1, item, error))
            return std::nullopt;
        list.items << item;
    }
    while (i < lines.size()) {
        const QString head = lines[i].trimmed();
        if (head.isEmpty()) {
            ++i;
            continue;
        }
        // Between sections, just blank lines and a start with a name of at least one character are
        // accepted; anything else rejects the whole list.
        if (!head.startsWith(QLatin1Char('<')) || !head.endsWith(QLatin1Char('>')) || head.size() < 3 ||
            head.startsWith(QLatin1String("</"))) {
            fail(error, QStringLiteral("line %1: not a section start").arg(i + 1));
            return std::nullopt;
        }
        const QString name = head.mid(1, head.size() - 2);
        QStringList body;
        ++i;
        // The end mark is looked for in the untrimmed line, so an indented one counts as script
        // text.
        while (i < lines.size() && !lines[i].startsWith(QLatin1String("</>"))) {
            if (!lines[i].isEmpty())
                body << lines[i];
            ++i;
        }
        if (i == lines.size()) {
            fail(error, QStringLiteral("section %1 has no end").arg(name));
            return std::nullopt;
        }
        ++i;
        // A section name that occurs again adds its lines to the earlier ones instead of replacing
        // them.
        list.sections[name] += body;
    }
    return list;
}

bool isOffered(const UpdateItem &item, const QString &programFolder) {
    if (item.localFile == QLatin1String("$"))
        return true;
    const auto path = confinedPath(programFolder, item.localFile);
    if (!path)
        return false;
    const QString local = CrcFile(*path);
    // CrcFile's "00000000" stands for a missing or empty file here. With any other installedCrc a
    // difference is enough, so a missing file is offered then as well.
    if (item.installedCrc == QLatin1String("0"))
        return local == QLatin1String("00000000");
    return local != item.installedCrc;
}

// Looks at all sections, including those of items nobody has chosen, so one bad path rules out the
// list before any choice is made. Sections come from a hash, so which of several bad script paths
// is reported first is not fixed.
bool listPathsConfined(const UpdateList &list, const QString &programFolder, QString *bad) {
    for (const UpdateItem &item : list.items) {
        if (item.localFile != QLatin1String("$") && !confinedPath(programFolder, item.localFile)) {
            if (bad)
                *bad = item.localFile;
            return false;
        }
    }
    for (const QStringList &section : list.sections) {
        for (const QString &line : section) {
            QString offending;
            if (!scriptLinePathsConfined(parseScriptLine(line), programFolder, &offending)) {
                if (bad)
                    *bad = offending;
                return false;
            }
        }
    }
    return true;
}

QStringList buildScript(const UpdateList &list, const QList<int> &chosen) {
    // value() yields an empty list for an absent section, so an item without a script adds
    // nothing. Choosing 2 and 5 gives the order "0", "2", "5", "-".
    QStringList script = list.sections.value(QStringLiteral("0"));
    for (int n : chosen)
        script += list.sections.value(QString::number(n));
    script += list.sections.value(QStringLiteral("-"));
    return script;
}

static QString vsIni(const QString &programFolder) {
    return Workspace(programFolder).versionFile();
}

int readVersion(const QString &programFolder) {
    // A missing file, an empty first line or text that is no number all give version 0.
    return readTextLines(vsIni(programFolder)).value(0).trimmed().toInt();
}

bool writeVersionLine(const QString &programFolder, int lineIndex, const QString &text) {
    // The file is read and saved whole so that the other lines survive. lineIndex counts from 0;
    // writing index 1 into an empty file first adds a blank line for the version.
    QStringList lines = readTextLines(vsIni(programFolder));
    while (lines.size() <= lineIndex)
        lines << QString();
    lines[lineIndex] = text;
    return saveTextFile(vsIni(programFolder), lines);
}

} // namespace updater
