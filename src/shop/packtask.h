#pragma once
// One pack or unpack on its own worker thread. The worker gets everything when it starts and reports only
// by the queued signals below; the window thread alone touches the window.

#include "shop/packing.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

class PackTask : public QObject {
    Q_OBJECT
public:
    explicit PackTask(QObject *parent = nullptr);
    ~PackTask() override;

    bool running() const { return m_thread != nullptr; }
    // False when a task is already running.
    bool startPack(const QString &folder, int choice, const QStringList &items, const QDateTime &when);
    bool startUnpack(const QString &folder, const QString &archive);
    // Asks the running task to stop; it still ends with finished().
    void cancel() { m_cancel = true; }
    // Blocks until the running task has ended (shutdown and tests).
    void wait();

signals:
    // How far 7zz has come, 0-100 percent.
    void progress(int percent);
    // Packing (the archive path) or unpacking ended; when !ok, text says why.
    void packed(const packing::Outcome &outcome);
    void unpacked(const packing::Outcome &outcome);

private:
    bool start(std::function<packing::Outcome(const packing::Progress &, const std::atomic<bool> &)> work,
               bool packing);

    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
};

Q_DECLARE_METATYPE(packing::Outcome)
