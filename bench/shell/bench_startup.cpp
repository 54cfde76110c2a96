// Start to first paint: shopdesk's login view against a bare QWidget program. A sample spawns the
// program and stops the clock when it prints "first-paint". shopdesk and the bare program are spawned
// in turn, round after round, so that a machine getting busier or quieter weighs on both alike; the
// bare program linked with the web engine, a reference only, is sampled after them (mapping its
// libraries between the other two would disturb their caches). The benchmarks then report the samples.
// All run on the same X server: the one in DISPLAY, or an Xvfb (1920×1080×24) this benchmark starts on
// a free display with -noreset. Without it the server resets whenever its last client leaves, as no
// desktop server does, and every spawn would first wait ≈ 9 ms for that reset, flattering the ratio.
// shopdesk runs on a temporary workspace prepared by a first, untimed start.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace {

QProcessEnvironment g_env;
QString g_home;
constexpr int kRounds = 15;
// Seconds per program, in the order taken; each benchmark repetition reports the next one.
std::map<std::string, std::vector<double>> g_samples;
std::map<std::string, size_t> g_next;

// Seconds from spawn to "first-paint", or a negative number when the program failed.
double timeToFirstPaint(const QString &program) {
    QProcess p;
    p.setProcessEnvironment(g_env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return -1;
    QByteArray out;
    while (!out.contains("first-paint")) {
        if (!p.waitForReadyRead(30000))
            break;
        out += p.readAllStandardOutput();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    p.waitForFinished(5000);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
    return out.contains("first-paint") ? seconds : -1;
}

using Program = std::pair<const char *, const char *>; // benchmark name, executable
const Program kPair[] = {{"BM_BareWidget", QM_BARE_WIDGET}, {"BM_ShopdeskLoginView", QM_SHOPDESK}};
const Program kReference[] = {{"BM_BareWidgetWithWebEngine", QM_BARE_WIDGET_WEBENGINE}};
// What the first Chinese text alone costs, against bare samples of its own taken in turn with it.
const Program kTextReference[] = {{"BM_BareWidgetBesideText", QM_BARE_WIDGET},
                                  {"BM_BareWidgetWithLoginTexts", QM_BARE_WIDGET_TEXT}};

template <size_t N> bool takeSamples(const Program (&programs)[N]) {
    for (int round = 0; round < kRounds; ++round) {
        for (const auto &[name, program] : programs) {
            const double s = timeToFirstPaint(QString::fromUtf8(program));
            if (s < 0) {
                std::fprintf(stderr, "bench_startup: %s did not paint\n", program);
                return false;
            }
            g_samples[name].push_back(s);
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
void BM_BareWidgetBesideText(benchmark::State &state) {
    report(state, "BM_BareWidgetBesideText");
}
void BM_BareWidgetWithLoginTexts(benchmark::State &state) {
    report(state, "BM_BareWidgetWithLoginTexts");
}

#define QM_STARTUP_BENCH(fn)                                                                                 \
    BENCHMARK(fn)                                                                                            \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)                                                                                      \
        ->Repetitions(kRounds)                                                                               \
        ->ReportAggregatesOnly(true)
QM_STARTUP_BENCH(BM_BareWidget);
QM_STARTUP_BENCH(BM_BareWidgetWithWebEngine);
QM_STARTUP_BENCH(BM_ShopdeskLoginView);
QM_STARTUP_BENCH(BM_BareWidgetBesideText);
QM_STARTUP_BENCH(BM_BareWidgetWithLoginTexts);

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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_home = home.path() + QLatin1Char('/');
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
        timeToFirstPaint(QStringLiteral(QM_BARE_WIDGET)) < 0) {
        std::fprintf(stderr, "bench_startup: a program did not paint\n");
        return 1;
    }

    if (!takeSamples(kPair) || !takeSamples(kReference) || !takeSamples(kTextReference))
        return 1;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.medians["BM_BareWidget"];
    const double web = reporter.medians["BM_BareWidgetWithWebEngine"];
    const double shop = reporter.medians["BM_ShopdeskLoginView"];
    const double bareBeside = reporter.medians["BM_BareWidgetBesideText"];
    const double text = reporter.medians["BM_BareWidgetWithLoginTexts"];
    if (bare > 0 && web > 0 && shop > 0 && bareBeside > 0 && text > 0)
        std::printf(
            "median start to first paint: bare %.1f ms, bare with web engine %.1f ms, shopdesk %.1f ms; "
            "shopdesk/bare %.2f, shopdesk/bare with web engine %.2f; "
            "bare with the login texts %.1f ms vs bare %.1f ms: %.2f\n",
            bare, web, shop, shop / bare, shop / web, text, bareBeside, text / bareBeside);
    benchmark::Shutdown();
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(3000);
    }
    return 0;
}
