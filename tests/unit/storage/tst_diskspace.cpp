#include "storage/diskspace.h"

#include <QTemporaryDir>
#include <QTest>

class TestDiskSpace : public QObject {
    Q_OBJECT
private slots:
    void fullOrNot_data();
    void fullOrNot();
    void realVolume();
};

void TestDiskSpace::fullOrNot_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("full");
    QTest::newRow("plenty") << qint64(1000) << qint64(1) << false;
    QTest::newRow("nothing left") << qint64(10) << qint64(0) << true;
    QTest::newRow("room for the write, not the margin") << qint64(4096) << qint64(8192) << true;
}

void TestDiskSpace::fullOrNot() {
    QFETCH(qint64, bytes);
    QFETCH(qint64, room);
    QFETCH(bool, full);
    const qint64 free = room == 1 ? qint64(1) << 40 : room;
    QCOMPARE(diskspace::full("/w/up.upd", bytes, free), full);
    const QString message = diskspace::writeFailure("/w/up.upd", bytes, "其他错误", free);
    QCOMPARE(message,
             full ? QString("磁盘空间不足，无法保存 /w/up.upd，请清理磁盘后重试！") : QString("其他错误"));
}

void TestDiskSpace::realVolume() {
    QTemporaryDir dir;
    // A file that does not exist yet, in a folder that does not either: the nearest folder's volume.
    const QString path = dir.filePath("a/b/c.txt");
    QVERIFY(diskspace::available(path) > 0);
    QVERIFY(!diskspace::full(path, 1));
}

QTEST_GUILESS_MAIN(TestDiskSpace)
#include "tst_diskspace.moc"
