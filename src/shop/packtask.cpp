/*
 * Runs one pack or unpack at a time on a worker thread and hands its progress and outcome back to
 * the object's own thread through queued calls. A non-null m_thread marks a task as running until
 * the queued end handler clears it.
 */
#include "shop/packtask.h"

PackTask::PackTask(QObject *parent) : QObject(parent) {
    qRegisterMetaType<packing::Outcome>();
}

// The worker uses this object's m_cancel, so it must have ended before the members go.
PackTask::~PackTask() {
    cancel();
    wait();
    delete m_thread;
}

void PackTask::wait() {
    if (m_thread)
        m_thread->wait();
}

bool PackTask::start(
    std::function<packing::Outcome(const packing::Progress &, const std::atomic<bool> &)> work, bool isPack) {
    if (m_thread)
        return false;
    // Reset before the thread starts, or an earlier cancel would stop the new task.
    m_cancel = false;
    m_thread = QThread::create([this, work, isPack] {
        const packing::Progress report = [this](int percent) {
            QMetaObject::invokeMethod(
                this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
        };
        const packing::Outcome outcome = work(report, m_cancel);
        QMetaObject::invokeMethod(
            this,
            [this, outcome, isPack] {
                // Cleared before the signal goes out, so a slot can start the next task.
                if (m_thread) {
                    m_thread->wait();
                    m_thread->deleteLater();
                    m_thread = nullptr;
                }
                if (isPack)
                    emit packed(outcome);
                else
                    emit unpacked(outcome);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

bool PackTask::startPack(const QString &folder, int choice, const QStringList &items, const QDateTime &when) {
    return start(
        [=](const packing::Progress &progress, const std::atomic<bool> &cancel) {
            return packing::pack(folder, choice, items, when, progress, cancel);
        },
        true);
}

bool PackTask::startUnpack(const QString &folder, const QString &archive) {
    return start(
        [=](const packing::Progress &progress, const std::atomic<bool> &cancel) {
            return packing::unpack(folder, archive, progress, cancel);
        },
        false);
}
