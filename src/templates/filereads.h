#pragma once
// The workspace files one render has read. A render reads each file once however many markers
// refer to it; nothing outlives the call, so an edited file takes effect at the next render.

#include <QHash>
#include <QString>
#include <QStringList>

class FileReads {
public:
    // The file's lines (empty when it is missing or unreadable).
    QStringList lines(const QString &path);
    bool exists(const QString &path);
    // "width:Wpx;height:Hpx;" of an existing image file (0 by 0 when it cannot be measured).
    QString sizeStyle(const QString &path);

private:
    struct Entry {
        bool exists = false;
        QStringList lines;
    };
    // By value: QHash may move its entries on insertion.
    Entry entry(const QString &path);

    QHash<QString, Entry> files_;
    QHash<QString, QString> sizes_;
};
