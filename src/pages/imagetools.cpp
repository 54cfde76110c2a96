/*
 * Holds the picture being edited and carries it from paste, file or screen capture through
 * scaling, cropping and corner marks to a file in the product folder. Loading, scaling and
 * cropping end in setPicture(), which sets m_picture, m_base and the target size together;
 * applyCornerMarks() changes m_picture alone and draws from m_base. Each edit builds its result
 * aside and replaces m_picture only at the end, so a failed one leaves the shown picture as it
 * was. The free functions read, write and copy the files.
 */
#include "pages/imagetools.h"

#include "pages/pagedata.h"
#include "storage/stamps.h"
#include "storage/workspacefiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

// The work area is an opaque canvas cleared to white: transparent parts of a picture show white, as
// they do on screen, and a JPEG of it looks like what the seller saw.
QImage canvas(QSize size, const QColor &fill = Qt::white) {
    QImage image(size, QImage::Format_RGB32);
    // The image is null when its memory could not be had or the size is empty; callers test for
    // that before painting.
    if (!image.isNull())
        image.fill(fill);
    return image;
}

QImage onCanvas(const QImage &image) {
    // Such a picture is already opaque and is returned sharing its pixels, without a copy.
    if (image.format() == QImage::Format_RGB32)
        return image;
    QImage out = canvas(image.size());
    if (out.isNull())
        return out;
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

std::optional<int> digits(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    // Checked by hand because toInt() would also take a sign or surrounding blanks: "-5" and " 5"
    // are no sizes here.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Digits alone can still overflow: "99999999999" does not fit an int and gives no value.
    return ok ? std::optional<int>(value) : std::nullopt;
}

// item number + short stamp + extension; a second save within the same second would replace the first
// picture, so the stamp moves on to the next free second instead.
QString freeImageName(const QString &folder, const QString &itemNo, const QString &extension) {
    const QDir dir(folder);
    QDateTime t = QDateTime::currentDateTime();
    QString name = itemNo + shortStamp(t) + extension;
    // The limit keeps the loop finite; it looks at most 3600 seconds, one hour, ahead.
    for (int i = 0; i < 3600 && dir.exists(name); ++i) {
        t = t.addSecs(1);
        name = itemNo + shortStamp(t) + extension;
    }
    return name;
}

const QString kTooLarge = QStringLiteral("图片尺寸过大，内存不足，无法处理。");

} // namespace

QImage readImageFile(const QString &path, QString *error) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("找不到图片文件：") + QDir::toNativeSeparators(path);
        return {};
    }
    QImageReader reader(path);
    const QSize size = reader.size(); // from the header, before a refused read loses it
    QImage image = reader.read();
    if (!image.isNull() || !error)
        return image;
    // The reader refuses pictures above its memory limit; say so rather than call the file broken.
    const qint64 megabytes = qint64(size.width()) * size.height() * 4 / (1024 * 1024);
    // Counted at four bytes a pixel: 10000 x 8000 is 320,000,000 bytes, or 305 whole megabytes.
    // The limit is in megabytes too, and 0 means none. The product is taken in 64 bits, as large
    // sides would overflow an int.
    if (size.isValid() && QImageReader::allocationLimit() > 0 && megabytes >= QImageReader::allocationLimit())
        *error = QStringLiteral("图片尺寸过大（%1×%2），无法打开：").arg(size.width()).arg(size.height()) +
                 QDir::toNativeSeparators(path);
    else
        *error = QStringLiteral("无法读取图片文件：") + QDir::toNativeSeparators(path) +
                 QStringLiteral("（文件已损坏或不是支持的图片格式）");
    return image;
}

QStringList decorationImageNames(const QString &workspace) {
    QStringList names;
    QDirIterator it(Workspace(workspace).decorationFolder(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.contains(u".jpg") || name.contains(u".png") || name.contains(u".bmp"))
            names.append(name);
    }
    return names;
}

QPoint cornerMarkPosition(Corner corner, QSize picture, QSize mark) {
    // An 800 x 600 picture and a 100 x 50 mark give right 700 and bottom 550. Both would be
    // negative for a larger mark, which applyCornerMarks() turns away first.
    const int right = picture.width() - mark.width();
    const int bottom = picture.height() - mark.height();
    switch (corner) {
    case Corner::TopLeft:
        return {0, 0};
    case Corner::TopRight:
        return {right, 0};
    case Corner::BottomLeft:
        return {0, bottom};
    case Corner::BottomRight:
        break;
    }
    return {right, bottom};
}

ImageWorkArea::ImageWorkArea(const QString &workspace) : m_workspace(workspace) {
    if (!m_workspace.endsWith(u'/'))
        m_workspace += u'/';
}

void ImageWorkArea::clear() {
    m_picture = QImage();
    m_base = QImage();
    // A zero target makes scale() refuse until a picture or a size arrives. Corner marks, swatch
    // and options outlast the clearing.
    m_target = QSize(0, 0);
}

void ImageWorkArea::setPicture(QImage image) {
    m_picture = std::move(image);
    // Both share the same pixels until one of them is painted on.
    m_base = m_picture;
    // With the target equal to the picture, scale() has nothing to do until another size is
    // entered.
    m_target = m_picture.size();
}

bool ImageWorkArea::paste(const QImage &image) {
    // Tested before anything is assigned, so an empty clipboard image leaves the present picture
    // in place.
    if (image.isNull())
        return false;
    QImage picture = onCanvas(image);
    if (picture.isNull())
        return false;
    setPicture(std::move(picture));
    return true;
}

bool ImageWorkArea::showFile(const QString &path, QString *error) {
    const QImage image = readImageFile(path, error);
    if (image.isNull())
        return false;
    QImage picture = onCanvas(image);
    if (picture.isNull()) {
        if (error)
            *error = kTooLarge;
        return false;
    }
    setPicture(std::move(picture));
    return true;
}

bool ImageWorkArea::setCapture(const QImage &screen) {
    return paste(screen);
}

std::optional<int> ImageWorkArea::enterWidth(const QString &text) {
    const auto value = digits(text);
    if (!value)
        return std::nullopt;
    // Stored even when it is 0 or above kMaxSide; scale() does the refusing. The return value is
    // only the other side to show, and none means that field stays as it is.
    m_target.setWidth(*value);
    if (*value <= 0 || !m_keepProportion || m_picture.width() == 0)
        return std::nullopt;
    // An 800 x 600 picture and width 333 give 249.75, cut to 249. The ratio comes from the
    // picture, not from the last target, so rounding does not add up while typing.
    const int height = int(double(*value) / m_picture.width() * m_picture.height());
    // A very flat picture can round to nothing: 1000 x 1 at width 500 gives 0, and the earlier
    // height is kept.
    if (height <= 0)
        return std::nullopt;
    m_target.setHeight(height);
    return height;
}

std::optional<int> ImageWorkArea::enterHeight(const QString &text) {
    const auto value = digits(text);
    if (!value)
        return std::nullopt;
    m_target.setHeight(*value);
    if (*value <= 0 || !m_keepProportion || m_picture.height() == 0)
        return std::nullopt;
    // The mirror of enterWidth(): height 300 for an 800 x 600 picture gives width 400.
    const int width = int(double(*value) / m_picture.height() * m_picture.width());
    if (width <= 0)
        return std::nullopt;
    m_target.setWidth(width);
    return width;
}

void ImageWorkArea::setKeepProportion(bool on) {
    m_keepProportion = on;
    // A square needs kept proportions, so switching them off clears it as well; setSquare() guards
    // the same rule from its side.
    if (!on)
        m_square = false;
}

void ImageWorkArea::setSquare(bool on) {
    m_square = on && m_keepProportion;
}

bool ImageWorkArea::pickColour(QPoint p) {
    // An empty picture has an empty rectangle that contains no point, so this covers it too.
    if (!m_picture.rect().contains(p))
        return false;
    // scale() fills the margins of a square with this colour.
    m_swatch = m_picture.pixelColor(p);
    return true;
}

bool ImageWorkArea::scale(QString *error) {
    const int w = m_target.width();
    const int h = m_target.height();
    // An unchanged or unset size returns false with no error text, as there is nothing to report.
    if (w <= 0 || h <= 0 || m_target == m_picture.size() || m_picture.isNull())
        return false;
    // Checked before any memory is asked for.
    if (w > kMaxSide || h > kMaxSide) {
        if (error)
            *error = QStringLiteral("目标尺寸过大：每边最多 %1 像素。").arg(kMaxSide);
        return false;
    }
    // Corner marks already drawn are in m_picture, so they become part of the base and are scaled
    // with it.
    m_base = m_picture;
    const QImage scaled = m_base.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The longer side sets the square: 300 x 200 becomes 300 x 300, with the picture 50 pixels
    // down. An odd remainder leaves the extra pixel on the right or at the bottom.
    const int side = m_square ? std::max(w, h) : 0;
    QImage result = m_square ? canvas({side, side}, m_swatch) : scaled;
    if (scaled.isNull() || result.isNull()) {
        if (error)
            *error = kTooLarge;
        return false;
    }
    if (m_square) {
        QPainter painter(&result);
        painter.drawImage((side - w) / 2, (side - h) / 2, scaled);
    }
    // Smooth scaling can return another pixel format, so the result goes back to the opaque one.
    setPicture(onCanvas(result));
    return true;
}

void ImageWorkArea::setCornerMark(Corner corner, const QString &name) {
    // The enum value is the array index; an empty name takes the mark away.
    m_marks[size_t(corner)] = name;
}

bool ImageWorkArea::applyCornerMarks(QString *error) {
    if (isEmpty())
        return false;
    // Starting from m_base keeps repeated calls from piling marks on each other. With no names
    // set, the result is the base itself and earlier marks disappear.
    QImage composed = m_base;
    QPainter painter(&composed);
    for (Corner corner : {Corner::TopLeft, Corner::TopRight, Corner::BottomLeft, Corner::BottomRight}) {
        const QString &name = m_marks[size_t(corner)];
        if (name.isEmpty())
            continue;
        const QImage mark = readImageFile(Workspace(m_workspace).decorationImage(name), error);
        if (mark.isNull())
            return false;
        // One mark that does not fit ends the whole call, and marks already painted on composed
        // are dropped with it.
        if (mark.width() > composed.width() || mark.height() > composed.height())
            return false;
        painter.drawImage(cornerMarkPosition(corner, composed.size(), mark.size()), mark);
    }
    // Painting has to be over before m_picture shares the pixels of composed.
    painter.end();
    m_picture = composed;
    return true;
}

bool ImageWorkArea::crop(const QRect &rect, QString *error) {
    if (rect.width() <= 0 || rect.height() <= 0 || isEmpty())
        return false;
    if (rect.width() > kMaxSide || rect.height() > kMaxSide) {
        if (error)
            *error = QStringLiteral("裁剪区域过大：每边最多 %1 像素。").arg(kMaxSide);
        return false;
    }
    QImage out = canvas(rect.size());
    if (out.isNull()) {
        if (error)
            *error = kTooLarge;
        return false;
    }
    QPainter painter(&out);
    // Where the rectangle reaches past the picture nothing is painted, and the white of the canvas
    // stays.
    painter.drawImage(QPoint(0, 0), m_picture, rect);
    painter.end();
    setPicture(std::move(out));
    return true;
}

std::optional<QRect> ImageWorkArea::parseCropAddress(const QString &address) {
    if (!address.startsWith(QStringLiteral("copy:")))
        return std::nullopt;
    const QStringList parts = address.mid(5).split(u',');
    if (parts.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // "copy:10, 20,300,200" gives x 10, y 20, width 300 and height 200. One part that is no
        // whole number, such as "1.5", rejects the address.
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the sizes must be positive; x and y may be negative.
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QString ImageWorkArea::writeCropFile(QString *error) const {
    // The name is fixed, so each call replaces the crop file of the one before.
    const QString path = Workspace(m_workspace).tempFile(QStringLiteral("tmp.bmp"));
    if (isEmpty()) {
        if (error)
            *error = QStringLiteral("工作区中没有图片。");
        return {};
    }
    return writeImageFile(m_picture, path, "bmp", -1, error) ? path : QString();
}

QImage ImageWorkArea::composed(const QImage &overlay, QPoint overlayPos) const {
    if (overlay.isNull())
        return m_picture;
    // Painting detaches the copy, so the overlay goes into the saved file but not into the work
    // area.
    QImage copy = m_picture;
    QPainter painter(&copy);
    painter.drawImage(overlayPos, overlay);
    return copy;
}

QString ImageWorkArea::save(const QString &productFolder, const QString &itemNo, ImageFormat format,
                            const QImage &overlay, QPoint overlayPos, QString *error) const {
    if (isEmpty())
        return {};
    const bool jpeg = format == ImageFormat::Jpeg;
    // The ending is settled first, because the search for a free name compares whole file names.
    const QString name =
        freeImageName(productFolder, itemNo, jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
    const QString path = QDir(productFolder).filePath(name);
    // JPEG is written at quality 100; -1 leaves PNG at the writer's default.
    if (!writeImageFile(composed(overlay, overlayPos), path, jpeg ? "jpg" : "png", jpeg ? 100 : -1, error))
        return {};
    // The size is read from the finished file, so the entry can be built only after the write.
    return PageData::imageEntry(name, QFileInfo(path).size());
}

bool writeImageFile(const QImage &image, const QString &path, const char *format, int quality,
                    QString *error) {
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed save
    // leaves an earlier picture under this name untouched.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QImageWriter writer(&file, format);
        writer.setQuality(quality);
        ok = writer.write(image);
        if (!ok)
            file.cancelWriting();
        else
            ok = file.commit();
    }
    if (!ok && error)
        *error = QStringLiteral("无法保存图片 ") + QDir::toNativeSeparators(path) +
                 QStringLiteral("，请检查文件夹是否存在、是否可写以及磁盘空间。");
    return ok;
}

bool copyFileAtomic(const QString &source, const QString &target) {
    QFile in(source);
    QSaveFile out(target);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end means a read error; without this test the loop would never
        // finish. A short write, as on a full disk, stops it too.
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    // commit() stands last in the chain, so the target is replaced only after a complete read and
    // write.
    ok = ok && in.error() == QFileDevice::NoError && out.commit();
    if (!ok)
        out.cancelWriting();
    return ok;
}

QString copyImageIntoFolder(const QString &source, const QString &productFolder, const QString &itemNo,
                            QString *error) {
    // Four characters take ".png" with its dot, but would cut ".jpeg" to "jpeg", hence the special
    // case.
    QString extension = source.right(4);
    if (source.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive))
        extension = QStringLiteral(".jpg");
    const QString name = PageData::newImageName(itemNo, extension);
    if (!copyFileAtomic(source, QDir(productFolder).filePath(name))) {
        if (error)
            *error = QStringLiteral("无法将图片 ") + QDir::toNativeSeparators(source) +
                     QStringLiteral(" 拷贝到商品目录 ") + QDir::toNativeSeparators(productFolder);
        return {};
    }
    // Only the bare name is returned, without the folder; an empty result means the copy failed.
    return name;
}
