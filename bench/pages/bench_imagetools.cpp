// The image work area on a camera-sized picture: scaling a 4000 x 3000 photo to 800 x 800 and drawing
// four corner marks, against Qt's bare smooth scale of the same picture; decoding and saving around it.
// Qt's smooth scale runs on worker threads, so wall time is what counts.

#include "pages/imagetools.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Gradients with noise: as hard on a smooth scale and on JPEG as a real photo.
QImage photo() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = int(random.bounded(32));
            line[x] = qRgb((x / 16 + noise) & 0xff, (y / 12 + noise) & 0xff, ((x + y) / 28) & 0xff);
        }
    }
    return image;
}

struct Fixture {
    Fixture() {
        QDir(dir.path()).mkpath(QStringLiteral("img"));
        QDir(dir.path()).mkpath(QStringLiteral("data/1A2B3C4D"));
        QImage mark(160, 60, QImage::Format_ARGB32);
        mark.fill(qRgba(200, 0, 0, 160));
        mark.save(dir.filePath(QStringLiteral("img/mark.png")));
        picture.save(dir.filePath(QStringLiteral("photo.jpg")), "jpg", 92);
    }
    QTemporaryDir dir;
    QImage picture = photo();
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void prepare(ImageWorkArea &area, const QImage &picture) {
    area.paste(picture);
    area.setKeepProportion(false);
    area.enterWidth(QStringLiteral("800"));
    area.enterHeight(QStringLiteral("800"));
    for (Corner c : {Corner::TopLeft, Corner::TopRight, Corner::BottomLeft, Corner::BottomRight})
        area.setCornerMark(c, QStringLiteral("mark.png"));
}

void BM_ScaleWithCornerMarks(benchmark::State &state) {
    Fixture &f = fixture();
    ImageWorkArea area(f.dir.path());
    for (auto _ : state) {
        prepare(area, f.picture);
        if (!area.scale() || !area.applyCornerMarks())
            state.SkipWithError("scale or marks failed");
        benchmark::DoNotOptimize(area.picture().constBits());
    }
}

// The floor: Qt's smooth scale alone.
void BM_BareSmoothScale(benchmark::State &state) {
    const QImage &picture = fixture().picture;
    for (auto _ : state) {
        const QImage scaled = picture.scaled(800, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
    }
}

// What the seller waits for from a click in the image list to the saved JPEG.
void BM_OpenScaleMarkSaveJpeg(benchmark::State &state) {
    Fixture &f = fixture();
    const QString folder = f.dir.filePath(QStringLiteral("data/1A2B3C4D"));
    ImageWorkArea area(f.dir.path());
    for (auto _ : state) {
        if (!area.showFile(f.dir.filePath(QStringLiteral("photo.jpg"))))
            state.SkipWithError("decode failed");
        prepare(area, area.picture());
        area.scale();
        area.applyCornerMarks();
        if (area.save(folder, QStringLiteral("1A2B3C4D"), ImageFormat::Jpeg).isEmpty())
            state.SkipWithError("save failed");
    }
}

} // namespace

BENCHMARK(BM_ScaleWithCornerMarks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSmoothScale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenScaleMarkSaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
