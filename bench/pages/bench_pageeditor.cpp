// Opening a product in the page editor: a page of 40 template sections and 300 images in the product
// folder, until the window is filled and the preview is rendered in the browser (its engine already
// loaded), against reading the same files alone in the same run: the page logic's own read (page file and
// folder listing) and every byte of every file the editor and its preview can touch. The engine's round
// trip for an empty page is measured too: it is the floor under any preview.

#include "pages/pagedata.h"
#include "pages/ui/pageeditor.h"
#include "platform/ui/browserview.h"
#include "platform/ui/realplatform.h"
#include "storage/ansi.h"
#include "storage/textfile.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr char kItem[] = "AAAA0001";
const QString kHandover = QStringLiteral("AAAA0001|5|钢笔");

QString workspace() {
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString ws = dir.path() + u'/';
        QDir().mkpath(ws + "mb");
        QDir().mkpath(ws + "data/AAAA0001");
        saveTextFile(ws + "mb/衬衫.ini",
                     {"<h2><!--title--></h2>", "<p><!--desc--></p>", "<img src=\"<!--img1-->\">"});
        saveTextFile(ws + "mb/head.txt", {"<div>"});
        saveTextFile(ws + "mb/bot.txt", {"</div>"});
        QStringList page{"CSV"};
        for (int s = 0; s < 40; ++s) {
            const QString name = QStringLiteral("衬衫-%1").arg(1000 + s);
            page << "{" + name + "}" << QStringLiteral("[title]标题%1").arg(s)
                 << QStringLiteral("[desc]说明文字%1").arg(s) << QStringLiteral("[img1]i=p%1.jpg").arg(s)
                 << "{/" + name + "}";
        }
        saveTextFile(ws + "data/AAAA0001/0.txt", page);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        for (int i = 0; i < 300; ++i)
            picture.save(ws + QStringLiteral("data/AAAA0001/p%1.jpg").arg(i));
        return true;
    }();
    Q_UNUSED(made)
    return dir.path() + u'/';
}

void waitForLoad(platform::BrowserView *view) {
    QEventLoop loop;
    QObject::connect(view, &platform::BrowserView::loadFinished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_OpenProductAndPreview(benchmark::State &state) {
    TForm2 editor(platform::makeRealPlatform());
    editor.setWorkspace(workspace(), nullptr);
    editor.openProduct(kHandover);
    editor.resize(1600, 900);
    editor.show();
    QPushButton *preview = editor.findChild<QPushButton *>(QStringLiteral("Button8"));
    preview->click(); // loads the engine once, outside the timing
    waitForLoad(editor.WebBrowser1);
    for (auto _ : state) {
        editor.openProduct(kHandover);
        preview->click();
        waitForLoad(editor.WebBrowser1);
    }
}

// The window filled without the preview: what the page logic and the widgets cost.
void BM_OpenProductOnly(benchmark::State &state) {
    TForm2 editor(platform::makeRealPlatform());
    editor.setWorkspace(workspace(), nullptr);
    editor.openProduct(kHandover);
    editor.resize(1600, 900);
    editor.show();
    for (auto _ : state)
        editor.openProduct(kHandover);
}

void BM_ReadTheSameFiles(benchmark::State &state) {
    const PageData data(workspace());
    for (auto _ : state) {
        ProductPage page;
        data.open(kItem, page);
        benchmark::DoNotOptimize(page.imageEntries.size());
    }
}

void BM_ReadEveryFileWhole(benchmark::State &state) {
    const QString ws = workspace();
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const QString &folder : {ws + "mb", ws + "data/AAAA0001"}) {
            const QDir dir(folder);
            for (const QString &name : dir.entryList(QDir::Files)) {
                QFile file(dir.filePath(name));
                if (file.open(QIODevice::ReadOnly))
                    bytes += file.readAll().size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_EngineEmptyPage(benchmark::State &state) {
    platform::BrowserView view;
    view.resize(1115, 885);
    view.show();
    view.setHtml(QStringLiteral("<html></html>"), workspace());
    waitForLoad(&view);
    for (auto _ : state) {
        view.setHtml(QStringLiteral("<html><body>%1</body></html>").arg(state.iterations()), workspace());
        waitForLoad(&view);
    }
}

} // namespace

BENCHMARK(BM_OpenProductAndPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProductOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadEveryFileWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineEmptyPage)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
