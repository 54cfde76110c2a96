#pragma once
// The floating reference: freezes the screen when shown, lets the user cut a piece out of it with the
// mouse and keeps that piece floating in a top corner, out of the pointer's way. Borderless and above
// other programs' windows; the hot key shows and closes it.

#include "platform/platform.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class TForm6 : public QWidget {
    Q_OBJECT
public:
    // Pieces narrower or lower than this close the window instead.
    static constexpr int kMinimumCut = 60;

    explicit TForm6(platform::Platform platform);

    QImage picture() const { return m_picture; }
    // Shape1: the selection, in picture coordinates; its width and height may be negative while dragging.
    QRect selection() const { return m_selection; }
    bool selecting() const { return m_selecting; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void freezeScreen();
    QSize screenSize() const;

    platform::Platform m_platform;
    QImage m_picture;
    QRect m_selection;
    bool m_selectionShown = false;
    bool m_selecting = false;
};
