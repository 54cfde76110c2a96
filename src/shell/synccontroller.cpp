/*
 * Runs the cloud sync as a chain of steps driven by replies. Button16Click rebuilds the lists from
 * snapshots and change lines and notes the stamps in m_localVersions, which Button9Click needs
 * before it sends a check. checkReply turns the answer into m_queue, and each finished fetch
 * returns to requestDone, which stages the set and fetches the next. After the last one everything
 * is stored together, the lists are rebuilt and lost changes reported. A non-empty m_queue is what
 * counts as downloading. Questions about left-out upload lines share the same fetcher, so they
 * wait for downloads.
 */
#include "shell/synccontroller.h"

#include "shell/channel.h"
#include "shell/httpclient.h"
#include "shell/snapshotreader.h"
#include "shell/syncconflicts.h"
#include "shell/syncformat.h"
#include "shop/catalogue.h"
#include "shop/productsearch.h"
#include "shop/shopmodel.h"
#include "storage/ansi.h"
#include "storage/diskspace.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <iterator>
#include <utility>

SyncController::SyncController(ShopModel *shop, QObject *parent)
    : QObject(parent), m_shop(shop), m_folder(shop->programFolder()), m_session(&shop->session()),
      m_upload(new SyncUpload(shop, this)), m_checkWait(new QTimer(this)) {
    connect(m_upload, &SyncUpload::statusChanged, this, &SyncController::statusChanged);
    connect(m_upload, &SyncUpload::progressChanged, this, &SyncController::progressChanged);
    connect(m_upload, &SyncUpload::updateButtonEnabled, this, &SyncController::updateButtonEnabled);
    connect(m_upload, &SyncUpload::message, this, &SyncController::message);
    connect(m_upload, &SyncUpload::startUnanswered, this, &SyncController::requestUnanswered);
    // The token of an upload waits in m_unasked until its answer has arrived. The question goes
    // out at once if nothing stands in its way, otherwise after a later check or download.
    connect(m_upload, &SyncUpload::sent, this, [this](const QString &token) {
        m_unasked << token;
        m_told.clear(); // changes of this upload may lose anew
        askLeftOut();
    });
    m_checkWait->setSingleShot(true);
    m_checkWait->setInterval(SyncUpload::kReplyTimeoutMs);
    connect(m_checkWait, &QTimer::timeout, this, &SyncController::requestUnanswered);
}

void SyncController::setReplyTimeout(int ms) {
    m_checkWait->setInterval(ms);
    m_upload->setReplyTimeout(ms);
}

// The lambdas hold channel and http as plain pointers, so both must live as long as requests can
// be sent. One finished signal serves downloads and left-out questions alike; requestDone tells
// them apart by m_queue and m_asking.
void SyncController::attach(ServiceChannel *channel, HttpClient *http) {
    using S = ServiceChannel::Socket;
    m_sendCheck = [channel](const QString &text) { return channel->send(text, S::Service, 4); };
    m_upload->setLink({[channel](const QString &text) { return channel->send(text, S::Upload, 2); },
                       [channel](const QString &text, quint8 slot, quint16 remaining) {
                           return channel->sendUploadLine(text, slot, remaining);
                       }});
    channel->setHandler(S::Service, 4, [this](const QByteArray &p) { checkReply(p); });
    channel->setHandler(S::Upload, 2, [this](const QByteArray &p) { m_upload->grant(p); });
    channel->setHandler(S::Upload, 3, [this](const QByteArray &p) { m_upload->acknowledge(p); });
    m_fetch = [http](const QString &url) { http->get(url); };
    connect(http, &HttpClient::progress, this, &SyncController::downloadProgress);
    connect(http, &HttpClient::finished, this,
            [this](bool ok, const QByteArray &body, const QString &) { requestDone(ok, body); });
}

// Inside the loop m_localVersions is only scratch space: loadSnapshot appends to it, so it is
// cleared before each snapshot and copied into versions. It gets its lasting value at the end,
// from the sets the session may see.
void SyncController::Button16Click() {
    m_refusedRecords = 0;
    m_localVersions.clear();
    Rebuild lists;

    QString versions;
    for (const QString &name : cloudsync::setNames(m_session->cloudFileNames)) {
        if (name == u"c") {
            // The first stock line holds eight characters and then the ten of the stamp, as
            // stockFromBody writes it.
            const QString head = readTextLines(workspace().stockFile()).value(0);
            versions += QStringLiteral("c-") + head.mid(8, 10) + u',';
        } else if (QFile::exists(cloudsync::snapshotPath(m_folder, m_session->merchant, name))) {
            m_localVersions.clear();
            loadSnapshot(name, lists);
            versions += m_localVersions;
        } else {
            versions += name + u'-' + QLatin1String(cloudsync::kNoStamp) + u',';
        }
    }
    m_localVersions.clear();
    for (const QString &entry : versions.split(u',')) {
        if (!entry.isEmpty() && cloudsync::visible(entry.section(u'-', 0, 0), *m_session))
            m_localVersions += entry + u',';
    }

    // update.upd holds what was uploaded since the last download (the snapshots do not have it yet), the
    // pending lines what was not uploaded: both belong on top, the older first.
    m_refusedRecords += int(cloudsync::applyChangeLines(m_shop->uploadedLines() + m_shop->pending(),
                                                        lists.products, lists.orders, lists.suppliers));
    // It does not matter whether the index argument is built before or after the lists are moved
    // from, as productIndex reads nothing but the index blocks.
    m_shop->replaceSyncedLists(std::move(lists.products), std::move(lists.orders), std::move(lists.suppliers),
                               lists.productIndex());
    emit rebuilt();
    if (m_refusedRecords > 0)
        emit message(QStringLiteral("有 %1 条商品记录的货号无效（应为 8 位 0-9、A-F），已跳过未载入。")
                         .arg(m_refusedRecords));
}

// The sets' blocks in item order of their first records: sets that cover ranges of their own then line
// up as the merged list does, and the model finds the few places where the change lines differ.
std::vector<SearchIndex::Block> SyncController::Rebuild::productIndex() {
    // Empty sets must go first, because the comparison below reads the first record of the first
    // block. Of two sets starting at 40000000 and 00000000, the second ends up in front.
    std::erase_if(index, [](const auto &blocks) { return blocks.empty(); });
    std::stable_sort(index.begin(), index.end(), [](const auto &a, const auto &b) {
        return Catalogue::itemNoOf(a.front().held.front()) < Catalogue::itemNoOf(b.front().held.front());
    });
    std::vector<SearchIndex::Block> all;
    for (std::vector<SearchIndex::Block> &blocks : index)
        std::move(blocks.begin(), blocks.end(), std::back_inserter(all));
    index.clear();
    return all;
}

// The stamp is noted whatever the rights are, and Button16Click drops the hidden ones afterwards.
// Records are added only when the session holds the right for their kind.
void SyncController::loadSnapshot(const QString &name, Rebuild &into) {
    const bool products =
        cloudsync::kindOf(name) == cloudsync::SetKind::Products && m_session->right(Session::Products) != 0;
    cloudsync::Snapshot snapshot = cloudsync::readSnapshot(
        cloudsync::snapshotPath(m_folder, m_session->merchant, name), m_session->dataKey.toLatin1(),
        products ? m_shop->productSearch().blockSize() : 0);
    m_localVersions += name + u'-' + snapshot.stamp + u',';
    QStringList records = std::move(snapshot.records);
    switch (cloudsync::kindOf(name)) {
    case cloudsync::SetKind::Orders:
        if (m_session->right(Session::Orders) != 0)
            into.orders << records;
        break;
    case cloudsync::SetKind::Suppliers:
        if (m_session->right(Session::Suppliers) != 0)
            into.suppliers << records;
        break;
    default:
        if (m_session->right(Session::Products) != 0) {
            // Of 100 records with 3 bad item numbers 97 remain, and 3 go into the count that the
            // rebuild reports.
            const qsizetype all = records.size();
            records = cloudsync::productRecords(std::move(records));
            m_refusedRecords += int(all - records.size());
            cloudsync::insertAllSorted(into.products, std::move(records));
            into.index.push_back(std::move(snapshot.index));
        }
        break;
    }
}

// m_localVersions is empty until a rebuild has found a visible set. The wait starts whatever the
// send returned, so a request that never went out also ends in requestUnanswered.
void SyncController::Button9Click() {
    if (m_localVersions.isEmpty() || m_session->workAccount == u"0" || !m_sendCheck)
        return;
    m_sendCheck(m_session->merchant + m_session->cloudFileNames);
    m_checkWait->start();
}

void SyncController::checkReply(const QByteArray &payload) {
    m_checkWait->stop();
    // A late reply must not replace m_queue while a fetch runs, since requestDone takes the
    // finished body for the set at the head of the queue.
    if (downloading())
        return;
    const cloudsync::CheckPlan plan =
        cloudsync::planDownloads(ansi::toUnicode(payload), m_localVersions, m_session->merchant);
    m_checkList = plan.list;
    m_prefix = plan.prefix;
    m_queue = plan.queue;
    // The token is still in m_unasked, so clearing m_asking only postpones its question.
    m_asking.clear(); // a download replaces the question on the way
    if (downloading()) {
        emit uploadButtonEnabled(false);
        fetchNext();
        return;
    }
    emit progressChanged(TaskProgress::complete());
    emit statusChanged(QStringLiteral("同步状态：本地数据与云数据一致！"));
    askLeftOut();
}

// The address stays at the head of the queue while it loads; requestDone takes it off once the set
// is staged.
void SyncController::fetchNext() {
    emit statusChanged(QStringLiteral("同步状态：正在下载 %1 ...").arg(m_queue.size()));
    emit progressChanged(TaskProgress::none());
    if (m_fetch)
        m_fetch(m_queue.first());
}

void SyncController::downloadProgress(qint64 received, qint64 total) {
    if (downloading() && total > 0)
        emit progressChanged(TaskProgress::of(received, total));
}

void SyncController::requestDone(bool ok, const QByteArray &body) {
    if (!downloading()) {
        if (!m_asking.isEmpty())
            leftOutAnswered(ok, body);
        return;
    }
    const QString name = cloudsync::nameOfAddress(m_queue.first());
    const QString stamp = cloudsync::stampFor(name, m_checkList);
    // One bad set ends the whole round: a failed transfer, a stamp that is not ten characters
    // long, or a body that stageSet turns down.
    if (!ok || stamp.size() != 10 || !stageSet(name, stamp, body)) {
        downloadFailed();
        return;
    }
    m_queue.removeFirst();
    if (downloading()) {
        fetchNext();
        return;
    }
    // What this workstation uploaded since the last download, to tell afterwards which of it lost.
    const QStringList uploaded = m_shop->uploadedLines();
    // Both staging members are emptied whether or not the store succeeds, so a failed round leaves
    // nothing behind for the next. The uploaded lines have to be read before this call, because
    // the download empties them.
    if (!m_shop->applyDownload(std::exchange(m_staged, {}), std::exchange(m_stagedStock, {}))) {
        // What arrived but could not be stored is the disk's fault, not the network's.
        const bool diskFull = diskspace::full(m_folder, 0);
        downloadFailed(diskFull);
        if (!diskFull)
            emit message(QStringLiteral("下载的数据未能全部保存，请检查磁盘后重新启动软件！"));
        return;
    }
    emit uploadButtonEnabled(true);
    emit progressChanged(TaskProgress::complete());
    emit statusChanged(QStringLiteral("同步状态：下载完成，信息已更新！"));
    m_localVersions.clear();
    Button16Click();
    emit downloadsFinished();
    QList<syncconflicts::Conflict> lost = syncconflicts::find(uploaded, m_shop->pending(), m_shop->products(),
                                                              m_shop->orders(), m_shop->suppliers());
    tellOnce(lost);
    askLeftOut();
    if (!lost.isEmpty())
        emit conflictsFound(syncconflicts::message(lost), syncconflicts::message(lost, -1));
}

bool SyncController::stageSet(const QString &name, const QString &stamp, const QByteArray &body) {
    const QStringList lines = cloudsync::bodyLines(body);
    if (name == u"c") {
        m_stagedStock = cloudsync::stockFromBody(lines, stamp);
        return true;
    }
    // Every snapshot starts with its stamp line: a body without one is not a snapshot.
    // The name becomes part of a file name: letters, digits and "_" only, so no path, control character
    // or NUL can reach the file system, and short enough for a file name in UTF-8 (a set that cannot be
    // written would leave the download's journal behind for good).
    constexpr qsizetype kMaxSetName = 64;
    // A letter within one QChar takes at most 3 bytes in UTF-8, so 64 of them add no more than 192
    // bytes to the file name.
    const bool plainName =
        !name.isEmpty() && name.size() <= kMaxSetName &&
        std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
    if (lines.isEmpty() || !plainName)
        return false;
    m_staged.append(
        {Workspace::cloudName(m_session->merchant, name), cloudsync::snapshotFromBody(lines, stamp)});
    return true;
}

// Asks one question at a time, oldest upload first. It holds back while a download runs or no
// check reply has brought a prefix yet, and is tried again after an upload, a check with nothing
// to fetch, a finished download or a successful answer.
void SyncController::askLeftOut() {
    if (!m_asking.isEmpty() || m_unasked.isEmpty() || m_prefix.isEmpty() || downloading() || !m_fetch)
        return;
    m_asking = m_unasked.first();
    m_fetch(m_prefix + m_session->merchant + u'_' + m_asking + QStringLiteral(".left"));
}

void SyncController::tellOnce(QList<syncconflicts::Conflict> &conflicts) {
    // Filtering comes before remembering: the other way round every entry would find itself in
    // m_told and vanish.
    conflicts.removeIf([this](const syncconflicts::Conflict &c) {
        return m_told.contains({int(c.kind), c.key});
    });
    for (const syncconflicts::Conflict &c : conflicts)
        m_told.insert({int(c.kind), c.key});
}

void SyncController::leftOutAnswered(bool ok, const QByteArray &body) {
    // Not answered: asked again after the next check.
    if (!ok) {
        m_asking.clear();
        return;
    }
    // The token is retired before the body is read, so an answer without usable entries is not
    // asked for again. Emptying m_asking also lets askLeftOut below go on to the next token.
    m_unasked.removeOne(std::exchange(m_asking, {}));
    QList<syncconflicts::Conflict> left =
        syncconflicts::leftOut(cloudsync::bodyLines(body), m_shop->uploadedLines(), m_shop->products(),
                               m_shop->orders(), m_shop->suppliers());
    tellOnce(left);
    if (!left.isEmpty())
        emit conflictsFound(syncconflicts::message(left), syncconflicts::message(left, -1));
    askLeftOut();
}

// Serves both the check's own timer and an upload start without reply, so it enables both buttons
// whichever of the two went silent.
void SyncController::requestUnanswered() {
    // A transfer that did get going owns the status line and the buttons.
    if (downloading() || m_upload->running())
        return;
    emit progressChanged(TaskProgress::none());
    emit statusChanged(QStringLiteral("同步状态：请求失败，请检查网络连接！"));
    emit uploadButtonEnabled(true);
    emit updateButtonEnabled(true);
}

void SyncController::downloadFailed(bool diskFull) {
    // Nothing fetched in this round was written; the next check fetches it all again.
    m_queue.clear();
    m_staged.clear();
    m_stagedStock.clear();
    emit uploadButtonEnabled(true);
    emit progressChanged(TaskProgress::none());
    emit statusChanged(diskFull
                           ? QStringLiteral("同步状态：磁盘空间不足，下载的数据无法保存，本地数据未被覆盖！")
                           : QStringLiteral("同步状态：下载失败，本地数据未被覆盖，请检查网络连接！"));
    if (diskFull)
        emit message(QStringLiteral("磁盘空间不足，下载的数据无法保存，请清理磁盘后重新更新！"));
}
