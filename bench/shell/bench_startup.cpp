// Start to first paint: shopdesk's login view against bare QWidget programs. A sample spawns the
// program and stops the clock when it prints "first-paint". The floor is the bare program showing the
// login view's texts in the same font; the bare program without them is sampled too. All three are
// spawned in turn, round after round, so that a machine getting busier or quieter weighs on them alike;
// the bare program linked with the web engine, a reference only, is sampled after them (mapping its
// libraries between the others would disturb their caches). The benchmarks then report the samples.
// Resident memory is read by the programs themselves (/proc/self/statm) at first paint and, in a few
// further runs of shopdesk and the floor, a second later ("settled": the login view idle, with what was
// queued behind its first paint built).
// All run on the same X server: the one in DISPLAY, or an Xvfb (1920×1080×24) this benchmark starts on
// a free display with -noreset. Without it the server resets whenever its last client leaves, as no
// desktop server does, and every spawn would first wait ≈ 9 ms for that reset, flattering the ratio.
// shopdesk runs on a temporary workspace prepared by a first, untimed start, and on a second one holding
// a shop's history (50,000 posted documents, 10,000 stock lines).

#include "storage/ansi.h"
#include "storage/blockdb.h"
#include "storage/stamps.h"
#include "storage/textfile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <vector>

namespace {

QProcessEnvironment g_env;
QString g_home;
QString g_busyHome; // 50,000 posted documents and 10,000 stock lines
constexpr int kRounds = 15;
// Seconds per program, in the order taken; each benchmark repetition reports the next one.
std::map<std::string, std::vector<double>> g_samples;
std::map<std::string, size_t> g_next;

struct Sample {
    double seconds = -1; // negative when the program failed
    double paintRssKb = 0;
    double settledRssKb = 0;
};

double rssAfter(const QByteArray &out, const QByteArray &tag) {
    const qsizetype at = out.indexOf(tag + " rss=");
    if (at < 0)
        return 0;
    const qsizetype from = at + tag.size() + 5;
    return out.mid(from, out.indexOf('\n', from) - from).toDouble();
}

// From spawn to "first-paint"; with settleMs, the run goes on until the program reports it settled.
Sample spawnUntilPainted(const QString &program, int settleMs = 0, bool busyShop = false) {
    QProcess p;
    QProcessEnvironment env = g_env;
    if (busyShop)
        env.insert(QStringLiteral("QUILLMART_HOME"), g_busyHome);
    if (settleMs > 0)
        env.insert(QStringLiteral("QUILLMART_PROBE_SETTLE_MS"), QString::number(settleMs));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    Sample sample;
    if (!p.waitForStarted(10000))
        return sample;
    QByteArray out;
    while (!out.contains("first-paint")) {
        if (!p.waitForReadyRead(30000))
            break;
        out += p.readAllStandardOutput();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    p.waitForFinished(5000 + settleMs);
    out += p.readAllStandardOutput();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
    if (out.contains("first-paint"))
        sample.seconds = seconds;
    sample.paintRssKb = rssAfter(out, "first-paint");
    sample.settledRssKb = rssAfter(out, "settled");
    return sample;
}

double timeToFirstPaint(const QString &program) {
    return spawnUntilPainted(program).seconds;
}

struct Program {
    const char *name; // the benchmark's
    const char *executable;
    bool busyShop = false; // shopdesk on the workspace of a shop with a history
};
const Program kRound[] = {{"BM_BareWidget", QM_BARE_WIDGET},
                          {"BM_BareWidgetWithLoginTexts", QM_BARE_WIDGET_TEXT},
                          {"BM_BareWidgetWithLoginControls", QM_BARE_WIDGET_CONTROLS},
                          {"BM_ShopdeskLoginView", QM_SHOPDESK},
                          {"BM_ShopdeskLoginViewBusyShop", QM_SHOPDESK, true}};
const Program kReference[] = {{"BM_BareWidgetWithWebEngine", QM_BARE_WIDGET_WEBENGINE}};
// Resident memory at first paint, per program, over the timed runs; and settled, over runs of their own.
std::map<std::string, std::vector<double>> g_paintRss, g_settledRss;
constexpr int kSettledRuns = 5;
constexpr int kSettleMs = 1000;

template <size_t N> bool takeSamples(const Program (&programs)[N]) {
    for (int round = 0; round < kRounds; ++round) {
        for (const auto &[name, program, busy] : programs) {
            const Sample s = spawnUntilPainted(QString::fromUtf8(program), 0, busy);
            if (s.seconds < 0) {
                std::fprintf(stderr, "bench_startup: %s did not paint\n", program);
                return false;
            }
            g_samples[name].push_back(s.seconds);
            g_paintRss[name].push_back(s.paintRssKb);
        }
    }
    return true;
}

void report(benchmark::State &state, const char *name) {
    for (auto _ : state) {
        const std::vector<double> &samples = g_samples[name];
        size_t &next = g_next[name];
        if (next >= samples.size()) {
            state.SkipWithError("more repetitions than samples");
            return;
        }
        state.SetIterationTime(samples[next++]);
    }
}

void BM_BareWidget(benchmark::State &state) {
    report(state, "BM_BareWidget");
}
void BM_BareWidgetWithWebEngine(benchmark::State &state) {
    report(state, "BM_BareWidgetWithWebEngine");
}
void BM_ShopdeskLoginView(benchmark::State &state) {
    report(state, "BM_ShopdeskLoginView");
}
void BM_ShopdeskLoginViewBusyShop(benchmark::State &state) {
    report(state, "BM_ShopdeskLoginViewBusyShop");
}
void BM_BareWidgetWithLoginTexts(benchmark::State &state) {
    report(state, "BM_BareWidgetWithLoginTexts");
}
void BM_BareWidgetWithLoginControls(benchmark::State &state) {
    report(state, "BM_BareWidgetWithLoginControls");
}

#define QM_STARTUP_BENCH(fn)                                                                                 \
    BENCHMARK(fn)                                                                                            \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)                                                                                      \
        ->Repetitions(kRounds)                                                                               \
        ->ReportAggregatesOnly(true)
QM_STARTUP_BENCH(BM_BareWidget);
QM_STARTUP_BENCH(BM_BareWidgetWithLoginTexts);
QM_STARTUP_BENCH(BM_BareWidgetWithLoginControls);
QM_STARTUP_BENCH(BM_ShopdeskLoginView);
QM_STARTUP_BENCH(BM_ShopdeskLoginViewBusyShop);
QM_STARTUP_BENCH(BM_BareWidgetWithWebEngine);

// Collects the medians to print their ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (r.aggregate_name == "median")
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

// The history a shop gathers: posted documents in stock.db and a stock line per product.
bool fillBusyShop(const QString &home) {
    BlockDatabase db;
    db.SetDbFile(home + QStringLiteral("stock.db"));
    const QDateTime now = QDateTime::currentDateTime();
    int blocks = 0;
    for (int i = 0; i < 50000; ++i) {
        QStringList lines;
        for (int l = 0; l < 3 + i % 12; ++l)
            lines << QStringLiteral("%1|商品%2|%3|%4.50")
                         .arg(uint(i * 31 + l) * 2654435761u, 8, 16, QLatin1Char('0'))
                         .arg(l)
                         .arg(i % 7 + 1)
                         .arg(l);
        // Appended at the end: no duplicate scan, so the file is built in linear time.
        db.SetStartBlock(blocks);
        blocks +=
            db.AppendRecord(uint8_t(1 + i % 4), ansi::fromUnicode(QStringLiteral("供货商%1").arg(i % 50)),
                            ansi::fromUnicode(QStringLiteral("备注 %1").arg(i)), lines,
                            longStamp(now.addSecs(-60 * i)).toLongLong());
    }
    QStringList stock{QStringLiteral("000000000000000000")};
    for (int i = 0; i < 10000; ++i)
        stock << QStringLiteral("%1%2")
                     .arg(uint(i) * 2654435761u, 8, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(i % 50);
    return saveTextFile(home + QStringLiteral("stock.data"), stock);
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool takeSettledSamples() {
    for (int run = 0; run < kSettledRuns; ++run)
        for (const Program &p : {kRound[1], kRound[2], kRound[3]}) {
            const Sample s = spawnUntilPainted(QString::fromUtf8(p.executable), kSettleMs);
            if (s.seconds < 0 || s.settledRssKb <= 0) {
                std::fprintf(stderr, "bench_startup: %s did not settle\n", p.executable);
                return false;
            }
            g_settledRss[p.name].push_back(s.settledRssKb);
        }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_home = home.path() + QLatin1Char('/');
    QTemporaryDir busyHome;
    g_busyHome = busyHome.path() + QLatin1Char('/');
    g_env = QProcessEnvironment::systemEnvironment();
    g_env.insert(QStringLiteral("QUILLMART_HOME"), g_home);
    g_env.insert(QStringLiteral("QUILLMART_PROBE_FIRST_PAINT"), QStringLiteral("1"));
    g_env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    g_env.remove(QStringLiteral("QT_QPA_PLATFORM"));

    QProcess xvfb;
    if (!g_env.contains(QStringLiteral("DISPLAY"))) {
        const QString display = QStringLiteral(":%1").arg(93 + QCoreApplication::applicationPid() % 100);
        xvfb.start(QStringLiteral("Xvfb"),
                   {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!xvfb.waitForStarted(5000)) {
            std::fprintf(stderr, "bench_startup: Xvfb could not be started\n");
            return 1;
        }
        QThread::msleep(1000);
        g_env.insert(QStringLiteral("DISPLAY"), display);
    }
    g_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    // The first start creates the workspace; it and a first bare start warm the file cache.
    if (timeToFirstPaint(QStringLiteral(QM_SHOPDESK)) < 0 ||
        spawnUntilPainted(QStringLiteral(QM_SHOPDESK), 0, true).seconds < 0 || !fillBusyShop(g_busyHome) ||
        spawnUntilPainted(QStringLiteral(QM_SHOPDESK), 0, true).seconds < 0 ||
        timeToFirstPaint(QStringLiteral(QM_BARE_WIDGET)) < 0) {
        std::fprintf(stderr, "bench_startup: a program did not paint\n");
        return 1;
    }

    if (!takeSamples(kRound) || !takeSamples(kReference) || !takeSettledSamples())
        return 1;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.medians["BM_BareWidget"];
    const double text = reporter.medians["BM_BareWidgetWithLoginTexts"];
    const double shop = reporter.medians["BM_ShopdeskLoginView"];
    const double web = reporter.medians["BM_BareWidgetWithWebEngine"];
    const double busy = reporter.medians["BM_ShopdeskLoginViewBusyShop"];
    const double controls = reporter.medians["BM_BareWidgetWithLoginControls"];
    if (bare > 0 && text > 0 && shop > 0 && web > 0 && busy > 0)
        std::printf(
            "median start to first paint: shopdesk %.1f ms, bare with the login texts %.1f ms (floor): "
            "%.2f; shopdesk on a shop with 50,000 documents %.1f ms: %.2f; bare %.1f ms, bare with the "
            "web engine %.1f ms\n",
            shop, text, shop / text, busy, busy / text, bare, web);
    if (shop > 0 && controls > 0)
        std::printf("median start to first paint: bare with the login view's kinds of controls %.1f ms; "
                    "shopdesk against it: %.2f\n",
                    controls, shop / controls);
    const double textRss = median(g_paintRss["BM_BareWidgetWithLoginTexts"]) / 1024;
    const double shopRss = median(g_paintRss["BM_ShopdeskLoginView"]) / 1024;
    const double textSettled = median(g_settledRss["BM_BareWidgetWithLoginTexts"]) / 1024;
    const double shopSettled = median(g_settledRss["BM_ShopdeskLoginView"]) / 1024;
    if (textRss > 0 && textSettled > 0)
        std::printf("median resident memory at first paint: shopdesk %.1f MB, floor %.1f MB: %.2f; "
                    "settled %d ms later: shopdesk %.1f MB, floor %.1f MB: %.2f\n",
                    shopRss, textRss, shopRss / textRss, kSettleMs, shopSettled, textSettled,
                    shopSettled / textSettled);
    const double controlsRss = median(g_paintRss["BM_BareWidgetWithLoginControls"]) / 1024;
    const double controlsSettled = median(g_settledRss["BM_BareWidgetWithLoginControls"]) / 1024;
    if (controlsRss > 0 && controlsSettled > 0)
        std::printf("median resident memory, bare with the login view's kinds of controls: %.1f MB at first "
                    "paint (shopdesk %.2f), %.1f MB settled (shopdesk %.2f)\n",
                    controlsRss, shopRss / controlsRss, controlsSettled, shopSettled / controlsSettled);
    benchmark::Shutdown();
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
