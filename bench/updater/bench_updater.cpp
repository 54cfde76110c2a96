// Installing a 50 MB release from a local shopservice: the updater's session (HTTP download, CRC check
// of the package) and install script (7zz extraction on a worker thread, version line), against curl
// plus 7zz x of the same package in the same run. The service runs as its own process, as it does for
// real, so neither side shares an event loop with it.

#include "platform/downloader.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "updater/extractor.h"
#include "updater/scriptrunner.h"
#include "updater/updatesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 5;
// Must stay a multiple of 4, because the files are filled as 32-bit numbers: 2,500,000 of them
// each. Five files make the 50 MB.
constexpr int kFileBytes = 10 * 1000 * 1000;

// Port 0 lets the system choose a free port. The socket closes on return, so the service can bind
// that port itself. UDP and TCP ports are separate, hence the two kinds of socket.
quint16 freePort(bool udp) {
    if (udp) {
        QUdpSocket s;
        s.bind(QHostAddress::LocalHost, 0);
        return s.localPort();
    }
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Waits without a time limit and returns false if the program does not start or exits with a code
// other than 0. The output is trimmed, so a one-line answer arrives without its line end.
bool run(const QString &program, const QStringList &args, const QString &cwd = {},
         QByteArray *out = nullptr) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return true;
}

struct Release {
    QTemporaryDir dir;
    QProcess service;
    QString info;       // the check answer
    QString packageUrl; // the same package for curl
    QString zz, curl;

    Release() {
        zz = QStandardPaths::findExecutable("7zz");
        curl = QStandardPaths::findExecutable("curl");
        const QString rel = dir.filePath("release");
        QDir().mkpath(rel + "/files/data");
        // Random bytes do not compress: the package is as big as the files.
        for (int i = 0; i < kFiles; ++i) {
            QFile f(rel + QStringLiteral("/files/data/f%1.bin").arg(i));
            f.open(QIODevice::WriteOnly);
            QByteArray bytes(kFileBytes, Qt::Uninitialized);
            // Fixed seeds, 1 to 5, give the same bytes on every run but different bytes in each
            // file.
            QRandomGenerator64(i + 1).fillRange(reinterpret_cast<quint32 *>(bytes.data()), kFileBytes / 4);
            f.write(bytes);
        }
        // Run inside files so that the archive's paths begin with data; the package lands one
        // level up. With -mx=0 7zz only stores, and the two -bs switches silence its output.
        if (!run(zz, {"a", "-bso0", "-bsp0", "-mx=0", "../pkg.7z", "data"}, rel + "/files"))
            qFatal("7zz a failed");
        // Taken from the finished package, since both the release text and the download address
        // carry it.
        const QString crc = CrcFile(rel + "/pkg.7z");
        saveTextFile(rel + "/release.txt", {"1}$data\\f0.bin}0}pkg.7z}data", "<1>",
                                            "1|$update\\" + crc + ".upd|$", "</>", "<->", "0|2", "</>"});
        const QString bin = QStringLiteral(QM_SHOPSERVICE);
        const QString http = QString::number(freePort(false));
        const QStringList db = {"--db", dir.filePath("s.db"), "--http-port", http};
        QByteArray out;
        // The order counts: publishing is refused while the database has no tables, which init
        // creates. The line that publish-update prints is kept as the check answer.
        if (!run(bin, QStringList{"admin"} + db + QStringList{"init"}) ||
            !run(bin, QStringList{"admin"} + db + QStringList{"publish-update", "--folder", rel}, {}, &out))
            qFatal("publishing failed");
        info = QString::fromUtf8(out);
        packageUrl = "http://127.0.0.1:" + http + "/update/" + crc + ".upd";
        service.start(bin, QStringList{"serve"} + db +
                               QStringList{"--udp-port", QString::number(freePort(true)), "--upload-port",
                                           QString::number(freePort(true))});
        // The service's first output is taken as the sign that it is ready, with at most 10
        // seconds to wait for it.
        if (!service.waitForStarted() || !service.waitForReadyRead(10000))
            qFatal("the service did not start");
    }
    ~Release() {
        // The process is stopped in the destructor body, before the members go, because its
        // database lies in the temporary folder that dir then removes.
        service.terminate();
        service.waitForFinished(5000);
    }
};

Release &release() {
    // Held by pointer so that main can delete it while the application object still exists; a
    // static object would be destroyed only after main returns.
    static Release *r = new Release;
    return *r;
}

// Check answer to installed files, as the window runs it; stepMs is the script clock's interval.
void install(const QString &folder, int stepMs) {
    // The folder starts at version 1; the check at the end expects the script to have made it 2.
    saveTextFile(folder + "update/vs.ini", {"1"});
    platform::HttpDownloader downloader;
    updater::SevenZipExtractor extractor;
    updater::UpdateSession session(folder, &downloader);
    updater::ScriptRunner runner(folder, nullptr, &extractor);
    QTimer clock;
    QEventLoop loop;
    QObject::connect(&session, &updater::UpdateSession::offersReady,
                     [&](const QList<updater::UpdateItem> &items) {
                         QList<int> numbers;
                         for (const auto &i : items)
                             numbers << i.number;
                         session.startDownload(numbers);
                     });
    QObject::connect(&session, &updater::UpdateSession::scriptReady, [&](const QStringList &script) {
        // The runner gets the checked packages before it starts on the script that refers to them.
        runner.setVerifiedPackages(session.verifiedPackages());
        runner.start(script);
        clock.start(stepMs);
    });
    // With an interval of 0 the timer fires whenever the event loop has nothing else to do.
    QObject::connect(&clock, &QTimer::timeout, &runner, &updater::ScriptRunner::tick);
    QObject::connect(&runner, &updater::ScriptRunner::finished, &loop, &QEventLoop::quit);
    // A failure aborts the whole run; without this the loop would wait for a finished signal that
    // does not come.
    QObject::connect(&runner, &updater::ScriptRunner::failed,
                     [&](const QString &m) { qFatal("%s", qPrintable(m)); });
    QObject::connect(&session, &updater::UpdateSession::downloadFailed, [] { qFatal("download failed"); });
    // The connections must stand before this call, which sets the chain going.
    session.checkReply(release().info);
    loop.exec();
    // f4.bin is the last of the five files, so its full size shows that extraction got that far.
    if (updater::readVersion(folder) != 2 || QFileInfo(folder + "data/f4.bin").size() != kFileBytes)
        qFatal("not installed");
}

void BM_UpdaterInstall(benchmark::State &state) {
    // Builds the release and starts the service before the loop, outside the timing.
    release();
    for (auto _ : state) {
        // Each pass installs into a new, empty folder, whose creation is left out of the time.
        state.PauseTiming();
        QTemporaryDir prog;
        const QString folder = prog.path() + u'/';
        state.ResumeTiming();
        install(folder, int(state.range(0)));
    }
}
// 100 ms is the window's step clock; 0 shows the work without the clock's pauses.
BENCHMARK(BM_UpdaterInstall)
    ->Arg(100)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);

void BM_CurlAnd7zz(benchmark::State &state) {
    Release &r = release();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir prog;
        state.ResumeTiming();
        // -f makes curl exit with an error on an HTTP failure, so the extraction is not tried on
        // an error page. -y and -aoa keep 7zz from stopping to ask about existing files.
        if (!run(r.curl, {"-s", "-f", "-o", prog.filePath("pkg.7z"), r.packageUrl}) ||
            !run(r.zz, {"x", "-o" + prog.path(), "-y", "-aoa", "-bso0", "-bsp0", prog.filePath("pkg.7z")}))
            qFatal("curl or 7zz failed");
    }
}
// Real time, because the work is done in child processes and would not show in this process's CPU
// time.
BENCHMARK(BM_CurlAnd7zz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Stops the service and removes its files while the application object is alive. release()
    // must not be used after this, as its static pointer is not reset.
    delete &release();
    return 0;
}
