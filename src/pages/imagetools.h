#pragma once
// The image work area of the page editor without its widgets: the picture and its unmarked base image,
// the target size, scaling, padding to a square, corner marks from img/, cropping and saving into the
// product folder. A window shows picture() at 1:1 and calls these on its events.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Decodes an image file at its natural size. A null image, with a message in *error, when the file is
// missing or cannot be decoded.
QImage readImageFile(const QString &path, QString *error = nullptr);

// The decoration images of img/ (corner marks and overlays): names containing ".jpg", ".png" or ".bmp",
// in directory order.
QStringList decorationImageNames(const QString &workspace);

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };
enum class ImageFormat { Jpeg, Png };

// Where a w x h mark goes on a W x H picture.
QPoint cornerMarkPosition(Corner corner, QSize picture, QSize mark);

class ImageWorkArea {
public:
    // A typed size beyond this would ask for gigabytes before anything shows (and more than JPEG holds).
    static constexpr int kMaxSide = 20000;

    explicit ImageWorkArea(const QString &workspace);

    const QImage &picture() const { return m_picture; }
    const QImage &baseImage() const { return m_base; }
    bool isEmpty() const { return m_picture.width() == 0; }
    QSize targetSize() const { return m_target; }

    // Opening a product: no picture, target size 0 x 0 (the corner-mark choices stay).
    void clear();
    // Paste: false (nothing changes) for a null clipboard picture.
    bool paste(const QImage &image);
    // Shows an image file at its natural size. On failure the picture stays and *error says why.
    bool showFile(const QString &path, QString *error = nullptr);
    // The screen capture becomes the picture.
    bool setCapture(const QImage &screen);

    // Enter in the width / height field. A text of digits only becomes the target value; with keep
    // proportion the other side follows. Returns the other field's new value when it was recomputed.
    std::optional<int> enterWidth(const QString &text);
    std::optional<int> enterHeight(const QString &text);

    bool keepProportion() const { return m_keepProportion; }
    bool square() const { return m_square; }
    // Square padding needs keep proportion: clearing it clears square too.
    void setKeepProportion(bool on);
    void setSquare(bool on);
    QColor swatchColour() const { return m_swatch; }
    void setSwatchColour(const QColor &colour) { m_swatch = colour; }
    // Alt+press: the swatch takes the colour of the picture's pixel at p. False outside the picture.
    bool pickColour(QPoint p);

    // Scales to the target size (padded to a square on the swatch colour when asked). False when the
    // target is not set or equals the picture's size, or (with *error) when a side exceeds kMaxSide or
    // the size cannot be allocated.
    bool scale(QString *error = nullptr);

    // Corner marks: an img/ file name per corner, empty for none. applyCornerMarks redraws the picture
    // from the unmarked base image. False when the picture is empty, a mark is larger than the picture
    // (silently: the picture stays) or a mark cannot be read (*error says which).
    void setCornerMark(Corner corner, const QString &name);
    QString cornerMark(Corner corner) const { return m_marks[size_t(corner)]; }
    bool applyCornerMarks(QString *error = nullptr);

    // Cuts the rectangle out of the picture; parts outside the picture come out white. False for an
    // empty rectangle or an empty picture.
    bool crop(const QRect &rect, QString *error = nullptr);
    // The crop page's answer "copy:x,y,w,h".
    static std::optional<QRect> parseCropAddress(const QString &address);

    // Writes the picture to temp/tmp.bmp for the crop page and returns that path; empty on failure.
    QString writeCropFile(QString *error = nullptr) const;

    // The picture as it is saved: with the overlay drawn over it at its displayed size when given.
    QImage composed(const QImage &overlay = {}, QPoint overlayPos = {}) const;

    // Saves composed() into the product folder as <item no><short stamp>.jpg (quality 100) or .png,
    // written to a temporary file and renamed; a name already taken moves the stamp to the next free
    // second. Returns the image list entry "name/KB", empty on failure.
    QString save(const QString &productFolder, const QString &itemNo, ImageFormat format,
                 const QImage &overlay = {}, QPoint overlayPos = {}, QString *error = nullptr) const;

private:
    void setPicture(QImage image);

    QString m_workspace;
    QImage m_picture;
    QImage m_base;
    QSize m_target{0, 0};
    bool m_keepProportion = true;
    bool m_square = false;
    QColor m_swatch = Qt::white;
    std::array<QString, 4> m_marks;
};

// Writes an image atomically (temporary file in the same folder, then rename).
bool writeImageFile(const QImage &image, const QString &path, const char *format, int quality,
                    QString *error = nullptr);

// Copies a file: written to a temporary file beside the target, then renamed over it.
bool copyFileAtomic(const QString &source, const QString &target);

// "载 入": copies an image file into the product folder as <item no><short stamp> + the last four
// characters of its name (".jpeg" becomes ".jpg"), replacing a file of that name. Returns the new
// file name, empty on failure with *error set.
QString copyImageIntoFolder(const QString &source, const QString &productFolder, const QString &itemNo,
                            QString *error = nullptr);
