#pragma once
// The overlay that floats over the image work area (a decoration picture the seller moves and zooms
// before saving) and the work area's pan by dragging. State only: the window moves its widgets to
// pos()/size() and draws displayed().

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

class ImageOverlay {
public:
    static constexpr int kPlacedSide = 80;
    static constexpr int kMaxStep = 20;

    bool isVisible() const { return m_visible; }
    bool hasImage() const { return m_imageFlag; }
    bool pointerOver() const { return m_pointerFlag; }
    bool dragging() const { return m_dragFlag; }
    int zoomStep() const { return m_step; }
    // Top-left corner in work-area coordinates and the displayed size.
    QPoint pos() const { return m_pos; }
    QSize size() const { return m_displayed.size(); }
    // What is shown: the white square after placing, else the picture at the current zoom.
    const QImage &displayed() const { return m_displayed; }

    // Hidden, all flags and the zoom step cleared (paste, show, scale, opening a product).
    void reset();
    // Double-click on the work area: an 80 x 80 white square at the last press point.
    void place(QPoint at);
    // An overlay menu entry: the picture at its natural size. On failure nothing changes.
    bool choose(const QString &path, QString *error = nullptr);
    bool choose(const QImage &picture);

    void enter() { m_pointerFlag = true; }
    void leave() { m_pointerFlag = false; }
    // Dragging, in screen coordinates.
    void press(QPoint globalPos);
    // Moves by the cursor's movement since the last position; true when the overlay moved.
    bool move(QPoint globalPos);
    void release() { m_dragFlag = false; }
    // Wheel turn: only with the pointer over an overlay that has a picture. Returns true when the
    // displayed size changed (a side of 9 pixels or less is not shown, the step is kept).
    bool wheel(int delta);
    // Double-click on the overlay.
    void remove();

    // The size at zoom step s for a natural size w x h: each step is 5 % of it.
    static QSize zoomedSize(QSize natural, int step);

    // For saving: the displayed picture, or a null image when it is not to be drawn.
    QImage forSave() const { return m_imageFlag && m_visible ? m_displayed : QImage(); }

private:
    QImage m_picture;
    QImage m_displayed;
    QPoint m_pos;
    QPoint m_lastCursor;
    int m_step = 0;
    bool m_visible = false;
    bool m_pointerFlag = false;
    bool m_imageFlag = false;
    bool m_dragFlag = false;
};

// Dragging the work area scrolls it: the scroll positions move against the pointer.
class WorkAreaPan {
public:
    void press(QPoint p) {
        m_drag = true;
        m_press = p;
    }
    void release() { m_drag = false; }
    bool dragging() const { return m_drag; }
    // New scroll position for one axis: position - (extent div range) * (pointer - press). Unchanged
    // when not dragging or the range is 0.
    int scrolled(int position, int extent, int range, int pointer, bool horizontal) const;

private:
    bool m_drag = false;
    QPoint m_press;
};
