#pragma once
// The image-map maker (Panel10): a picture in a scroll box, a link area rectangle drawn over it with
// the mouse, and the img/map/area HTML built from the areas, copied to the clipboard.

#include "platform/platform.h"

#include <QFrame>
#include <QImage>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// The link area: an outline the picture shows through; dragged with the left button, hidden with the right.
class MapArea : public QWidget {
    Q_OBJECT
public:
    explicit MapArea(QWidget *picture);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_lastScreen;
};

class MapPicture : public QWidget {
    Q_OBJECT
public:
    explicit MapPicture(QWidget *parent);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

signals:
    void pressed(QMouseEvent *event);
    void moved(QMouseEvent *event);
    void released(QMouseEvent *event);
    void doubleClicked(QMouseEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override { emit pressed(event); }
    void mouseMoveEvent(QMouseEvent *event) override { emit moved(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { emit released(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { emit doubleClicked(event); }

private:
    QImage m_image;
};

class ImageMapPanel : public QFrame {
    Q_OBJECT
public:
    ImageMapPanel(QWidget *parent, platform::Platform platform, QString workspace);

    // Loads a picture file (after the open-file dialog); false with a message when it does not decode.
    bool loadPicture(const QString &path);
    bool isLoaded() const { return m_loaded; }
    // Shows a new 30 × 30 area at the last release point.
    void placeArea();
    void Button31Click(); // "确 定": size from the fields
    void Button32Click(); // "生 成"
    void Button33Click(); // "复 制"
    void arrange();

    QScrollArea *ScrollBox1;
    MapPicture *Image1;
    MapArea *Shape3;
    QPlainTextEdit *Memo6;
    QLineEdit *Edit13, *Edit14;
    QPushButton *Button31, *Button32, *Button33, *Button34;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choosePicture();
    void onPress(QMouseEvent *event);
    void onMove(QMouseEvent *event);
    void onRelease(QMouseEvent *event);

    platform::Platform m_platform;
    QString m_workspace;
    bool m_loaded = false;
    bool m_panning = false;
    QPoint m_panStart;
    QPoint m_scrollStart;
    QPoint m_lastRelease;
};
