/*
 * Covers the screen with a frozen picture of itself, lets the mouse mark a rectangle and then
 * shrinks the window to that piece. m_picture holds the full screen first and the cut piece
 * afterwards, and the window's size follows it. Showing the window starts the cycle again; a right
 * click or too small a selection closes it.
 */
#include "pages/ui/floatingreference.h"

#include "shared/ui/controls.h"

#include <QMouseEvent>
#include <QPainter>

TForm6::TForm6(platform::Platform platform) : QWidget(nullptr), m_platform(platform.withDefaults()) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("悬浮参照"));
    setFont(ui::designFont());
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMouseTracking(false);
    setCursor(Qt::CrossCursor);
    resize(320, 240);
}

QSize TForm6::screenSize() const {
    return m_platform.screen->size();
}

void TForm6::showEvent(QShowEvent *event) {
    // Qt sends this event just before a hidden window appears, so the grab is taken without the
    // window in it.
    freezeScreen();
    QWidget::showEvent(event);
}

void TForm6::freezeScreen() {
    m_picture = m_platform.screen->grab();
    // When the grab fails, a white picture of the screen's size stands in, so the window still has
    // something to cut from.
    if (m_picture.isNull()) {
        m_picture = QImage(screenSize(), QImage::Format_RGB32);
        m_picture.fill(Qt::white);
    }
    setGeometry(QRect(QPoint(0, 0), m_picture.size()));
    m_selectionShown = false;
    m_selecting = false;
    raise();
    activateWindow();
}

void TForm6::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
    if (m_selectionShown && m_selection.width() > 0 && m_selection.height() > 0) {
        // Inverted outline, visible on any picture.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1));
        // A one-pixel pen draws one pixel beyond the rectangle's width and height, so 1 is taken
        // off to stay inside the selection.
        p.drawRect(m_selection.adjusted(0, 0, -1, -1));
    }
}

void TForm6::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        close();
        return;
    }
    m_selection = QRect(event->position().toPoint(), QSize(1, 1));
    m_selectionShown = true;
    m_selecting = true;
    update();
}

void TForm6::mouseMoveEvent(QMouseEvent *event) {
    if (!m_selecting || !m_selectionShown)
        return;
    const QPoint at = event->position().toPoint();
    // Grows to the right and downward from the press point only.
    m_selection.setSize(QSize(at.x() - m_selection.left(), at.y() - m_selection.top()));
    update();
}

void TForm6::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton || !m_selecting)
        return;
    // A plain click leaves 1 × 1 and a drag to the left or upward a negative size, so both close
    // the window; 60 × 60 is the smallest piece kept.
    if (m_selection.width() < kMinimumCut || m_selection.height() < kMinimumCut) {
        m_selecting = false;
        m_selectionShown = false;
        close();
        return;
    }
    m_selecting = false;
    m_picture = m_picture.copy(m_selection);
    m_selectionShown = false;
    setGeometry(QRect(QPoint(screenSize().width() - m_picture.width(), 0), m_picture.size()));
    update();
}

void TForm6::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    if (width() >= screenSize().width())
        return;
    // Jumps to the other top corner when the pointer enters: on a screen 1920 wide, a piece 300
    // wide goes from 1620 to 0 and back to 1620 next time. The check above keeps the full-screen
    // picture still.
    move(x() != 0 ? 0 : screenSize().width() - width(), 0);
}
