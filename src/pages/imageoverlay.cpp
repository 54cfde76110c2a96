/*
 * Keeps the state of one picture floating over the work area, and computes scroll positions while
 * that area is dragged. place() puts down a white square, choose() swaps in a picture, wheel()
 * resizes it, and press() followed by move() shifts it. Flags gate these steps: wheel() needs the
 * pointer and image flags, move() the drag flag.
 */
#include "pages/imageoverlay.h"

#include "pages/imagetools.h"

#include <QtMath>

void ImageOverlay::reset() {
    m_visible = false;
    m_pointerFlag = false;
    m_imageFlag = false;
    m_dragFlag = false;
    m_step = 0;
}

void ImageOverlay::place(QPoint at) {
    m_pointerFlag = true;
    m_imageFlag = false;
    m_step = 0;
    m_displayed = QImage(kPlacedSide, kPlacedSide, QImage::Format_RGB32);
    m_displayed.fill(Qt::white);
    m_pos = at;
    m_visible = true;
    m_dragFlag = false;
}

bool ImageOverlay::choose(const QString &path, QString *error) {
    const QImage picture = readImageFile(path, error);
    return !picture.isNull() && choose(picture);
}

bool ImageOverlay::choose(const QImage &picture) {
    if (picture.isNull())
        return false;
    m_picture = picture;
    m_displayed = picture;
    m_visible = true;
    m_imageFlag = true;
    return true;
}

void ImageOverlay::press(QPoint globalPos) {
    m_dragFlag = true;
    m_lastCursor = globalPos;
}

bool ImageOverlay::move(QPoint globalPos) {
    if (!m_dragFlag)
        return false;
    m_pos += globalPos - m_lastCursor;
    m_lastCursor = globalPos;
    return true;
}

// Positive steps shrink and negative ones enlarge: a side of 400 becomes 300 at step 5, 800 at
// step -20 and 0 at step 20.
QSize ImageOverlay::zoomedSize(QSize natural, int step) {
    const auto side = [step](int n) { return n - int(double(n) / kMaxStep * step); };
    return {side(natural.width()), side(natural.height())};
}

bool ImageOverlay::wheel(int delta) {
    if (!m_pointerFlag || !m_imageFlag)
        return false;
    m_step = qBound(-kMaxStep, m_step + (delta < 0 ? -1 : 1), kMaxStep);
    const QSize size = zoomedSize(m_picture.size(), m_step);
    if (size.width() <= 9 || size.height() <= 9)
        return false;
    // Scaling starts from the untouched m_picture, so repeated turns don't add up their losses.
    m_displayed = m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}

void ImageOverlay::remove() {
    m_pointerFlag = false;
    m_visible = false;
}

int WorkAreaPan::scrolled(int position, int extent, int range, int pointer, bool horizontal) const {
    if (!m_drag || range <= 0)
        return position;
    const int press = horizontal ? m_press.x() : m_press.y();
    // The division is whole: extent 900 over range 400 gives 2, so a pointer 10 pixels past the
    // press lowers the position by 20.
    return position - (extent / range) * (pointer - press);
}
