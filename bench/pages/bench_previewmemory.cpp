// Memory over a long session with the page editor's preview: a shop of 10,000 products, the editor
// opened on one product after another, its preview written, then closed, 200 times. Counters in MB: the
// program's own resident memory (rss; rss_anon is the part not backed by files) and the proportional
// share of the web engine's helper processes (helpers), with the shop loaded and no engine yet (floor),
// after the first preview (first), with the editor open after 100 visits (open), closed with the engine
// kept as it was before previews handed it back (kept), and closed after 100 more visits that hand the
// engine back on every close (handed_back); and the mean time of a visit (open, preview, close) in
// either way, which is what handing the engine back costs the next opening. Offscreen unless QT_QPA_PLATFORM
// says otherwise: on an X server the engine also maps the display's GL stack (with software GL, its
// compiler), which adds about 100 MB of mostly file-backed pages to rss.

#include "pages/ui/pageeditor.h"
#include "platform/ui/browserview.h"
#include "platform/ui/realplatform.h"
#include "shop/catalogue.h"
#include "shop/shopmodel.h"
#include "storage/textfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <map>
#include <unistd.h>

namespace {

constexpr int kPagedProducts = 40; // products with a page of their own, visited in turn

struct Shop {
    QTemporaryDir dir;
    ShopModel *model = nullptr;
    QStringList handovers; // editor titles of the products with pages
};

Shop &shop() {
    constexpr int products = 10000;
    static Shop s;
    if (s.model)
        return s;
    const QString ws = s.dir.path() + u'/';
    QDir().mkpath(ws + "mb");
    saveTextFile(ws + "mb/衬衫.ini",
                 {"<h2><!--title--></h2>", "<p><!--desc--></p>", "<img src=\"<!--img1-->\">"});
    saveTextFile(ws + "mb/head.txt", {"<div>"});
    saveTextFile(ws + "mb/bot.txt", {"</div>"});
    QRandomGenerator rng(11);
    QStringList records;
    for (int i = 0; i < products; ++i) {
        const QString category = QStringLiteral("%1|类别%1").arg(i % 6);
        ProductFields f;
        f.categoryId = categoryIdOf(category);
        f.name = QStringLiteral("商品%1型号%2").arg(i).arg(rng.bounded(1000));
        f.itemNo = ItemNumber(f.name, category);
        f.purchasePrice = QString::number(rng.bounded(1000));
        f.salePrice = QString::number(rng.bounded(2000));
        f.creator = QStringLiteral("0");
        f.supplier = QStringLiteral("商行");
        f.remark = QStringLiteral("正常");
        records.append(buildProduct(f));
        if (i < kPagedProducts) {
            const QString folder = ws + "data/" + f.itemNo + u'/';
            QDir().mkpath(folder);
            QStringList page{"CSV"};
            for (int section = 0; section < 20; ++section) {
                const QString name = QStringLiteral("衬衫-%1").arg(1000 + section);
                page << "{" + name + "}" << QStringLiteral("[title]%1 标题%2").arg(f.name).arg(section)
                     << QStringLiteral("[desc]说明文字%1").arg(section)
                     << QStringLiteral("[img1]i=p%1.jpg").arg(section % 4) << "{/" + name + "}";
            }
            saveTextFile(folder + "0.txt", page);
            QImage picture(320, 320, QImage::Format_RGB32);
            for (int p = 0; p < 4; ++p) {
                picture.fill(QColor::fromHsv((i * 37 + p * 90) % 360, 160, 220));
                picture.save(folder + QStringLiteral("p%1.jpg").arg(p));
            }
            s.handovers << f.itemNo + QStringLiteral("|5|") + f.name;
        }
    }
    QStringList list;
    Catalogue(list).setRecords(records);
    s.model = new ShopModel(ws);
    s.model->setProducts(list);
    while (s.model->searchIndexBuilding())
        QCoreApplication::processEvents();
    return s;
}

qint64 residentKb(pid_t pid, const QByteArray &field = "VmRSS:") {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Proportional: the helpers share most of their pages (the engine's library) with each other and with us.
qint64 proportionalKb(pid_t pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Every process below this one: the engine's zygotes, renderers and GPU process.
qint64 helpersKb() {
    std::multimap<pid_t, pid_t> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces, so read after its closing parenthesis.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toInt(), pid);
    }
    qint64 kb = 0;
    QList<pid_t> todo{getpid()};
    while (!todo.isEmpty()) {
        const pid_t parent = todo.takeLast();
        for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
            kb += proportionalKb(it->second);
            todo << it->second;
        }
    }
    return kb;
}

void settle() {
    // Long enough for the engine to take down a renderer it no longer needs.
    QTest::qWait(1500);
}

bool previewWritten(TForm2 &editor) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QPushButton *preview = editor.findChild<QPushButton *>(QStringLiteral("Button8"));
    preview->click();
    if (!editor.WebBrowser1 || !editor.WebBrowser1->hasEngine())
        return false;
    QObject::connect(editor.WebBrowser1, &platform::BrowserView::loadFinished, &loop, &QEventLoop::quit);
    timeout.start(15000);
    if (editor.WebBrowser1->isLoading())
        loop.exec();
    return timeout.isActive();
}

// One session: the editor opened on each product in turn, its preview written, then closed.
bool session(TForm2 &editor, const QStringList &handovers, int visits, bool handBack) {
    for (int v = 0; v < visits; ++v) {
        editor.openProduct(handovers.at(v % handovers.size()));
        editor.show();
        if (editor.WebBrowser1)
            editor.WebBrowser1->releaseEngineWhenHidden(handBack);
        if (!previewWritten(editor))
            return false;
        QCoreApplication::processEvents();
        editor.hide();
        QCoreApplication::processEvents();
    }
    return true;
}

// Whether the display's GL stack (driver, shader compiler) was ever mapped into this process.
bool glStackMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = maps.readAll();
    return all.contains("_dri.so") || all.contains("libLLVM");
}

double mb(qint64 kb) {
    return kb / 1024.0;
}

void BM_PreviewSessionMemory(benchmark::State &state) {
    const int visits = int(state.range(0));
    for (auto _ : state) {
        Shop &s = shop();
        settle();
        const qint64 floorKb = residentKb(getpid());
        state.counters["floor_rss_anon_MB"] = mb(residentKb(getpid(), "RssAnon:"));
        TForm2 editor(platform::makeRealPlatform());
        editor.setWorkspace(s.dir.path() + u'/', &s.model->productLookup());
        editor.resize(1600, 900);

        editor.openProduct(s.handovers.at(0));
        editor.show();
        previewWritten(editor);
        settle();
        // To look at the preview as drawn on this display.
        if (const QString shot = qEnvironmentVariable("QM_BENCH_PREVIEW_SHOT"); !shot.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
        state.counters["first_rss_MB"] = mb(residentKb(getpid()));
        state.counters["first_rss_anon_MB"] = mb(residentKb(getpid(), "RssAnon:"));
        state.counters["first_helpers_MB"] = mb(helpersKb());
        editor.hide();
        // Kept: how memory stood when every preview held on to its engine.
        QElapsedTimer clock;
        clock.start();
        if (!session(editor, s.handovers, visits / 2, false)) {
            state.SkipWithError("the preview did not load");
            return;
        }
        const double keptVisitMs = double(clock.elapsed()) / (visits / 2);
        editor.show();
        previewWritten(editor);
        settle();
        const qint64 openKb = residentKb(getpid()), openHelpersKb = helpersKb();
        editor.hide();
        settle();
        const qint64 keptKb = residentKb(getpid()), keptHelpersKb = helpersKb();

        // Handed back, after as many visits again.
        clock.restart();
        if (!session(editor, s.handovers, visits - visits / 2, true)) {
            state.SkipWithError("the preview did not load");
            return;
        }
        const double backVisitMs = double(clock.elapsed()) / (visits - visits / 2);
        settle();
        const qint64 backKb = residentKb(getpid()), backHelpersKb = helpersKb();
        state.counters["handed_back_rss_anon_MB"] = mb(residentKb(getpid(), "RssAnon:"));

        state.counters["gl_stack_mapped"] = glStackMapped();
        state.counters["floor_rss_MB"] = mb(floorKb);
        state.counters["open_rss_MB"] = mb(openKb);
        state.counters["open_helpers_MB"] = mb(openHelpersKb);
        state.counters["kept_rss_MB"] = mb(keptKb);
        state.counters["kept_helpers_MB"] = mb(keptHelpersKb);
        state.counters["handed_back_rss_MB"] = mb(backKb);
        state.counters["handed_back_helpers_MB"] = mb(backHelpersKb);
        // What handing the engine back costs the next opening: a visit is open, preview, close.
        state.counters["kept_visit_ms"] = keptVisitMs;
        state.counters["handed_back_visit_ms"] = backVisitMs;
    }
}

} // namespace

BENCHMARK(BM_PreviewSessionMemory)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
