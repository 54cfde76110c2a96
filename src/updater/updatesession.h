#pragma once
// The updater's way from the check reply to an install script: fetch and parse the list, offer its
// items, download the chosen packages one at a time with the speed display, and check every package's
// CRC before the script is built. No widgets: the window binds its controls to these signals.

#include "updater/updatelist.h"

#include <QObject>

namespace platform {
class Downloader;
}

namespace updater {

class UpdateSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kBarWidth = 400;

    UpdateSession(const QString &programFolder, platform::Downloader *downloader, QObject *parent = nullptr);

    // The payload of a check reply (type 3).
    void checkReply(const QString &payload);
    // Parses update/upd.txt (fetched or already present) and offers its items.
    void parseList();
    const QList<UpdateItem> &offered() const { return m_offered; }
    const UpdateList &list() const { return m_list; }
    bool isRequired(int number) const;

    // Downloads the packages of the checked item numbers (in box order) that are not yet present.
    void startDownload(const QList<int> &checked);
    // The user confirmed "停止更新": the download ends as a failure.
    void stopDownload();
    // Timer1 each second while downloading.
    void speedTick();
    bool downloading() const { return m_downloading; }
    qint64 totalBytes() const { return m_total; }
    qint64 bytesDone() const { return m_done; }
    // The packages checked for the script last handed out.
    QStringList verifiedPackages() const;

    // The status line while downloading.
    static QString speedText(qint64 done, qint64 total, int seconds);
    static QString packagePath(const QString &programFolder, const QString &crc);

signals:
    void status(const QString &text);
    void barWidth(int width);
    void offersReady(const QList<updater::UpdateItem> &items);
    void nothingToUpdate();
    void downloadStarted();
    void downloadFailed();
    void checkingPackages();
    void scriptReady(const QStringList &script);

private:
    void fetch(int k);
    void allFetched();
    void fail();
    QString listPath() const;

    QString m_folder;
    platform::Downloader *m_downloader;
    QString m_listCrc;
    bool m_listMode = false;
    UpdateList m_list;
    QList<UpdateItem> m_offered;
    QList<int> m_checked;
    QList<int> m_chosen;
    int m_index = 0;
    qint64 m_finished = 0;
    qint64 m_done = 0;
    qint64 m_total = 0;
    int m_seconds = 0;
    bool m_downloading = false;
};

} // namespace updater
