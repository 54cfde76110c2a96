#pragma once
// Extracting a 7z package into a folder, off the window's thread.

#include <QObject>
#include <QString>
#include <functional>

namespace updater {

class Extractor {
public:
    virtual ~Extractor() = default;
    // done(ok, error text) is called once, on the caller's thread.
    virtual void extract(const QString &archive, const QString &folder,
                         std::function<void(bool ok, const QString &error)> done) = 0;
};

// Runs the 7zz program on a worker thread. 7zz keeps "../" and absolute entries inside the target and
// refuses links that lead out of it.
class SevenZipExtractor : public QObject, public Extractor {
    Q_OBJECT
public:
    explicit SevenZipExtractor(QObject *parent = nullptr);
    ~SevenZipExtractor() override;
    void extract(const QString &archive, const QString &folder,
                 std::function<void(bool ok, const QString &error)> done) override;

    // Blocking form, for the worker and for tools.
    static bool extractNow(const QString &archive, const QString &folder, QString *error);

private:
    QList<QThread *> m_threads;
};

} // namespace updater
