#pragma once
// How far a long task has come, as logic reports it: a count done of a total, and whether the task
// ended well. How wide a bar that makes and in which colour is the window's business.

#include <QMetaType>
#include <QtGlobal>
#include <algorithm>

struct TaskProgress {
    qint64 done = 0;
    qint64 total = 1;
    bool finished = false;

    static TaskProgress none() { return {0, 1, false}; }
    static TaskProgress of(qint64 done, qint64 total) { return {done, total, false}; }
    static TaskProgress complete() { return {1, 1, true}; }
    // The part of span that is done, within 0..span; nothing while the total is unknown.
    int share(int span) const {
        if (total <= 0)
            return 0;
        return int(std::clamp<qint64>(done * span / total, 0, span));
    }
    bool operator==(const TaskProgress &) const = default;
};

Q_DECLARE_METATYPE(TaskProgress)
