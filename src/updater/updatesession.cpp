#include "updater/updatesession.h"

#include "platform/platform.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QDir>
#include <QFile>
#include <QPointer>

namespace updater {

namespace {

// Minutes are not folded into hours: 75 seconds gives 1:15 and 3600 gives 60:00.
QString clockText(qint64 seconds) {
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

UpdateSession::UpdateSession(const QString &programFolder, platform::Downloader *downloader, QObject *parent)
    : QObject(parent), m_folder(programFolder), m_downloader(downloader) {}

QString UpdateSession::listPath() const {
    return Workspace(m_folder).updateListFile();
}

QString UpdateSession::packagePath(const QString &programFolder, const QString &crc) {
    return Workspace(programFolder).packageFile(crc);
}

bool UpdateSession::isRequired(int number) const {
    const UpdateItem *item = m_list.item(number);
    return item && item->required();
}

QStringList UpdateSession::verifiedPackages() const {
    QStringList paths;
    for (int n : m_checked)
        paths << packagePath(m_folder, m_list.item(n)->crc);
    return paths;
}

void UpdateSession::checkReply(const QString &payload) {
    if (payload == QLatin1String("No")) {
        emit status(QStringLiteral("当前版本不能使用自动更新，请访问官网重新下载最新版本！"));
        return;
    }
    if (!payload.contains(QLatin1String(".ini")) && !payload.contains(QLatin1String(".txt"))) {
        emit status(QStringLiteral("当前版本无需更新！"));
        emit nothingToUpdate();
        return;
    }
    const int cut = payload.indexOf(QLatin1Char('}'));
    const QString address = payload.left(cut);
    m_listCrc = cut < 0 ? QString() : payload.mid(cut + 1).trimmed();
    emit status(QStringLiteral("正在下载更新信息！"));
    if (CrcFile(listPath()) == m_listCrc) {
        parseList();
        return;
    }
    m_listMode = true;
    QDir().mkpath(Workspace(m_folder).updateFolder());
    QPointer<UpdateSession> self(this);
    m_downloader->download(
        address, listPath(), [](qint64, qint64) {},
        [self](bool, const QString &) {
            if (!self)
                return;
            self->m_listMode = false;
            // A failed fetch leaves the old list, whose CRC does not match: parseList says so.
            self->parseList();
        });
}

// Both routes, list on disk and list just fetched, end here, so the CRC is compared again before a
// line is read. The old offers are dropped before parsing, but m_list is replaced only after the
// new list has parsed and its paths have passed; a refused list therefore leaves the previous one
// in place with no offers.
void UpdateSession::parseList() {
    if (CrcFile(listPath()) != m_listCrc) {
        emit status(QStringLiteral("获取升级文件失败，请稍候重试！"));
        return;
    }
    m_offered.clear();
    QString error;
    const auto list = parseUpdateList(readTextLines(listPath()), &error);
    if (!list) {
        emit status(QStringLiteral("更新列表无法识别，未进行任何更新！"));
        return;
    }
    if (!listPathsConfined(*list, m_folder)) {
        emit status(QStringLiteral("更新列表中有程序目录以外的路径，未进行任何更新！"));
        return;
    }
    m_list = *list;
    for (const UpdateItem &item : m_list.items)
        if (isOffered(item, m_folder))
            m_offered << item;
    if (m_offered.isEmpty()) {
        emit status(QStringLiteral("当前版本无需更新！"));
        writeVersionLine(m_folder, 1, m_listCrc);
        emit nothingToUpdate();
        return;
    }
    emit status(QStringLiteral("请选择需要升级的项目"));
    emit offersReady(m_offered);
}

// Sorts the numbers into two lists: m_checked holds all that exist in the list and later decides
// the script, m_chosen just those still to be fetched. With 1, 3 and 4 checked and 3 already on
// disk, m_checked is 1, 3, 4 and m_chosen is 1, 4. The total covers m_chosen alone, so the bar
// shows the real transfer.
void UpdateSession::startDownload(const QList<int> &checked) {
    m_total = 0;
    m_chosen.clear();
    m_checked.clear();
    for (int n : checked) {
        const UpdateItem *item = m_list.item(n);
        if (!item)
            continue;
        m_checked << n;
        // Being present is not enough: a partial or outdated file has another CRC and is fetched
        // again.
        if (CrcFile(packagePath(m_folder, item->crc)) == item->crc)
            continue; // already downloaded
        m_chosen << n;
        m_total += item->size;
    }
    if (m_checked.isEmpty())
        return;
    m_listMode = false;
    m_index = 0;
    m_finished = m_done = 0;
    m_seconds = 0;
    m_downloading = true;
    emit downloadStarted();
    emit status(QStringLiteral("正在下载文件:0/100"));
    // With nothing to fetch the packages still go through the same check and script step.
    if (m_chosen.isEmpty()) {
        allFetched();
        return;
    }
    fetch(0);
}

void UpdateSession::fetch(int k) {
    const UpdateItem item = *m_list.item(m_chosen[k]);
    QPointer<UpdateSession> self(this);
    auto progress = [self](qint64 received, qint64) {
        // After a stop or failure m_downloading is false, and late reports are ignored.
        if (!self || !self->m_downloading)
            return;
        self->m_done = self->m_finished + received;
        // With 3000 bytes finished, 1000 received and a total of 8000, the width is 4000 * 400 /
        // 8000 = 200. The cap keeps the bar inside its track when more bytes arrive than the list
        // announced.
        if (self->m_total > 0)
            emit self->barWidth(int(qMin(self->m_done, self->m_total) * kBarWidth / self->m_total));
    };
    m_downloader->download(item.url, packagePath(m_folder, item.crc), progress,
                           [self](bool ok, const QString &) {
                               if (!self || !self->m_downloading)
                                   return;
                               if (!ok) {
                                   self->fail();
                                   return;
                               }
                               // The next package starts only from the completion of the one
                               // before. The bytes done so far become its base, because received
                               // starts at zero for each download.
                               if (++self->m_index < self->m_chosen.size()) {
                                   self->m_finished = self->m_done;
                                   self->fetch(self->m_index);
                               } else {
                                   self->allFetched();
                               }
                           });
}

void UpdateSession::stopDownload() {
    if (!m_downloading)
        return;
    m_downloader->cancelAll();
    fail();
}

void UpdateSession::fail() {
    m_downloading = false;
    emit status(QStringLiteral("下载文件出错，请稍后重试！"));
    emit downloadFailed();
}

void UpdateSession::speedTick() {
    if (!m_downloading)
        return;
    ++m_seconds;
    emit status(speedText(m_done, m_total, m_seconds));
}

QString UpdateSession::speedText(qint64 done, qint64 total, int seconds) {
    // All divisions are whole-number. For 3145728 of 6291456 bytes after 10 seconds, the speed is
    // 3072 / 10 = 307 KB, the percentage 50 and the remaining time 3072 / 307 = 10 seconds, shown
    // as 0:10.
    const qint64 speed = seconds > 0 ? done / 1024 / seconds : 0;
    const qint64 percent = total > 0 ? done * 100 / total : 100;
    // Until a whole kilobyte a second has come in, the remaining time cannot be told.
    const QString remaining = speed > 0 ? clockText((total - done) / 1024 / speed) : QStringLiteral("-:--");
    return QStringLiteral("正在下载文件...") + QString::number(percent) + QStringLiteral("/100 速度：") +
           QString::number(speed) + QStringLiteral("KB/秒（") + clockText(seconds) + QLatin1Char('/') +
           remaining + QStringLiteral("）");
}

void UpdateSession::allFetched() {
    m_downloading = false;
    emit status(QStringLiteral("下载完毕，文件检查中！"));
    emit checkingPackages();
    // Runs over m_checked, not m_chosen, so packages that were on disk beforehand are checked too.
    // One mismatch withholds the whole script; the good packages stay, and the next try skips
    // them.
    for (int n : m_checked) {
        const QString crc = m_list.item(n)->crc;
        const QString package = packagePath(m_folder, crc);
        if (CrcFile(package) != crc) {
            // A damaged package is never used; the next try fetches it again.
            QFile::remove(package);
            emit status(QStringLiteral("校验文件出错，请稍后重试！"));
            emit downloadFailed();
            return;
        }
    }
    const QStringList script = buildScript(m_list, m_checked);
    emit scriptReady(script);
}

} // namespace updater
