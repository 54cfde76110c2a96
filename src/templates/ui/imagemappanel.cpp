/*
 * Lets a user load a picture, mark rectangular link areas on it and collect the matching HTML in a
 * memo for copying. Mouse events on the picture reach the panel as signals, which pan the scroll
 * box, size the area or open another picture. A successful load must come first: it sets the flag
 * that lets a double-click place an area, and the area has to be visible before it can be sized or
 * turned into HTML. The memo text itself is the store of the areas made so far.
 */
#include "templates/ui/imagemappanel.h"

#include "shared/ui/controls.h"
#include "templates/imagemap.h"

#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace {

// Empty text passes, because all_of is true for an empty range, so Button31Click tests for
// emptiness separately. Signs and decimal points fail: "12" passes, "-12" and "1.5" do not.
bool isPixels(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString pixelsMessage(const QString &field) {
    return QStringLiteral("“%1”只能填写整数（像素）！").arg(field);
}

// Splitting an empty string would give a list with one empty line, so an empty memo is mapped to
// an empty list, which Button32Click tests for.
QStringList linesOf(const QPlainTextEdit *memo) {
    const QString text = memo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}
} // namespace

MapArea::MapArea(QWidget *picture) : QWidget(picture) {
    setObjectName(QStringLiteral("Shape3"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(30, 30);
    // An explicit hide keeps Qt from showing the area along with its parent; placeArea shows it
    // later.
    hide();
}

void MapArea::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(QPen(QColor(192, 192, 192), 2));
    p.setBrush(Qt::NoBrush);
    // The two-pixel pen straddles the rectangle's edge, so the one-pixel inset keeps the whole
    // stroke inside the widget.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void MapArea::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        hide();
        return;
    }
    // Screen coordinates are used because the widget moves under the cursor, which would shift
    // positions measured relative to itself.
    m_lastScreen = event->globalPosition().toPoint();
}

void MapArea::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint now = event->globalPosition().toPoint();
    // Moves by the distance since the last event: at x 40, a cursor going from 500 to 507 gives
    // 47. The current point then becomes the new base.
    move(pos() + now - m_lastScreen);
    m_lastScreen = now;
}

MapPicture::MapPicture(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image1"));
    // Without tracking, Qt reports moves only while a button is held, and the Shift sizing in
    // onMove works with no button pressed.
    setMouseTracking(true);
}

void MapPicture::setImage(const QImage &image) {
    m_image = image;
    // One widget pixel stands for one picture pixel, so the scroll range and the area's
    // coordinates follow the image size directly.
    resize(image.size());
    update();
}

void MapPicture::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

ImageMapPanel::ImageMapPanel(QWidget *parent, platform::Platform platform, QString workspace)
    : QFrame(parent), m_platform(platform.withDefaults()), m_workspace(std::move(workspace)) {
    setObjectName(QStringLiteral("Panel10"));
    setAutoFillBackground(true);
    hide();
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    Image1 = new MapPicture(nullptr);
    // The scroll area takes ownership here, which is why the picture is created without a parent.
    ScrollBox1->setWidget(Image1);
    ScrollBox1->viewport()->installEventFilter(this);
    Shape3 = new MapArea(Image1);
    Memo6 = new QPlainTextEdit(this);
    Memo6->setObjectName(QStringLiteral("Memo6"));
    Memo6->setPlainText(
        QStringLiteral("按住 Ctrl 键，单击上框或已载入图片的任意位置，即可载入或重新载入一张图片；\n"
                       "载入图片后，在图片合适位置双击鼠标左键，可打开链接区域标识框；\n"
                       "在图片中按住 Shift 键并移动鼠标可确定链接区域大小；\n"
                       "链接区域可以用鼠标拖动位置，完成请点击右则“生成”按钮。\n"
                       "在链接区域内右键单击取消标记后，重复上面两步继续下一个区域链接制作。"));
    Edit13 = ui::captionedEdit(this, QStringLiteral("Edit13"), QStringLiteral("宽："), QRect(0, 0, 60, 24));
    Edit14 = ui::captionedEdit(this, QStringLiteral("Edit14"), QStringLiteral("高："), QRect(0, 0, 60, 24));
    // Letters stay visible and are named rather than dropped as they are typed.
    ui::markField(Edit13, isPixels, pixelsMessage(QStringLiteral("宽")));
    ui::markField(Edit14, isPixels, pixelsMessage(QStringLiteral("高")));
    Button31 = ui::button(this, QStringLiteral("Button31"), QStringLiteral("确 定"), QRect(0, 0, 70, 26));
    Button32 = ui::button(this, QStringLiteral("Button32"), QStringLiteral("生 成"), QRect(0, 0, 70, 26));
    Button33 = ui::button(this, QStringLiteral("Button33"), QStringLiteral("复 制"), QRect(0, 0, 70, 26));
    Button34 = ui::button(this, QStringLiteral("Button34"), QStringLiteral("关 闭"), QRect(0, 0, 70, 26));
    connect(Button31, &QPushButton::clicked, this, &ImageMapPanel::Button31Click);
    connect(Button32, &QPushButton::clicked, this, &ImageMapPanel::Button32Click);
    connect(Button33, &QPushButton::clicked, this, &ImageMapPanel::Button33Click);
    connect(Button34, &QPushButton::clicked, this, &QWidget::hide);
    connect(Image1, &MapPicture::pressed, this, &ImageMapPanel::onPress);
    connect(Image1, &MapPicture::moved, this, &ImageMapPanel::onMove);
    connect(Image1, &MapPicture::released, this, &ImageMapPanel::onRelease);
    // The event's own position is dropped; placeArea uses the point saved by onRelease.
    connect(Image1, &MapPicture::doubleClicked, this, [this] { placeArea(); });
    // Must come after all the child widgets exist, since it moves them through their pointers.
    arrange();
}

void ImageMapPanel::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    arrange();
}

void ImageMapPanel::arrange() {
    const int w = width(), h = height();
    // The bottom 120 pixels are kept for the memo and controls: a height of 500 gives a 380-pixel
    // scroll box and a memo from 385 to 495.
    ScrollBox1->setGeometry(0, 0, w, qMax(0, h - 120));
    const int top = h - 115;
    // At a width of 800 the memo is 470 wide and ends at 475, ten pixels before the controls at
    // 485. Below 430 it stops shrinking at 100.
    Memo6->setGeometry(5, top, qMax(100, w - 330), 110);
    const int x = w - 315;
    Edit13->move(x + 40, top + 5);
    Edit14->move(x + 150, top + 5);
    Button31->move(x + 230, top + 4);
    Button32->move(x + 40, top + 44);
    Button33->move(x + 120, top + 44);
    Button34->move(x + 230, top + 44);
    for (QLineEdit *e : {Edit13, Edit14})
        if (auto *caption = findChild<QWidget *>(e->objectName() + QStringLiteral("Caption")))
            caption->move(e->x() - caption->width() - 4, e->y() + 3);
}

// Catches Ctrl presses on the viewport outside the picture; those on the picture arrive through
// onPress. Returning true ends the handling of the press.
bool ImageMapPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier)) {
        choosePicture();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void ImageMapPanel::choosePicture() {
    const QString file = m_platform.dialogs->openFile(
        this, QString(), m_workspace, QStringLiteral("图片文件(*.jpg *.jpeg *.png *.gif *.bmp)"));
    // An empty name means no file was picked, and the current picture stays.
    if (!file.isEmpty())
        loadPicture(file);
    window()->activateWindow();
}

bool ImageMapPanel::loadPicture(const QString &path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    // Tested before any state changes, so a failed load keeps the previous picture, area and memo.
    if (image.isNull()) {
        m_platform.dialogs->error(this, QStringLiteral("图片载入失败！") + path);
        return false;
    }
    Image1->setImage(image);
    Shape3->hide();
    m_loaded = true;
    // Replaces the whole memo, so area lines made for the previous picture are dropped with it.
    Memo6->setPlainText(imagemap::startLines(m_workspace, path).join(u'\n'));
    return true;
}

void ImageMapPanel::onPress(QMouseEvent *event) {
    if (event->modifiers() & Qt::ControlModifier) {
        choosePicture();
        return;
    }
    m_panning = true;
    m_panStart = event->globalPosition().toPoint();
    // The drag is measured from this fixed starting state, in screen coordinates because the
    // picture itself moves while it scrolls.
    m_scrollStart = {ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value()};
}

void ImageMapPanel::onMove(QMouseEvent *event) {
    if (m_panning && (event->buttons() & Qt::LeftButton)) {
        const QPoint d = event->globalPosition().toPoint() - m_panStart;
        // Subtracting makes the picture follow the cursor: from scroll value 200, dragging 30
        // pixels right gives 170.
        ScrollBox1->horizontalScrollBar()->setValue(m_scrollStart.x() - d.x());
        ScrollBox1->verticalScrollBar()->setValue(m_scrollStart.y() - d.y());
        return;
    }
    // Reached only when not panning, so Shift with a left-button drag begun on the picture scrolls
    // instead of sizing.
    if ((event->modifiers() & Qt::ShiftModifier) && Shape3->isVisible()) {
        const QPoint at = event->position().toPoint() - Shape3->pos();
        // The cursor marks the bottom-right corner: with the area at (40, 60), a cursor at (140,
        // 110) gives 100 × 50. Smaller than 10 either way is ignored, the same minimum
        // Button31Click applies.
        if (at.x() > 9 && at.y() > 9) {
            Shape3->resize(at.x(), at.y());
            Edit13->setText(QString::number(at.x()));
            Edit14->setText(QString::number(at.y()));
        }
    }
}

void ImageMapPanel::onRelease(QMouseEvent *event) {
    m_panning = false;
    // In a double-click Qt delivers the first click's release before the double-click event, so
    // placeArea finds this point already up to date.
    m_lastRelease = event->position().toPoint();
}

void ImageMapPanel::placeArea() {
    if (!m_loaded)
        return;
    Shape3->setGeometry(QRect(m_lastRelease, QSize(30, 30)));
    Shape3->show();
    Shape3->raise();
}

void ImageMapPanel::Button31Click() {
    if (!Shape3->isVisible() || Edit13->text().isEmpty() || Edit14->text().isEmpty())
        return;
    for (const auto &[field, caption] :
         {std::pair{Edit13, QStringLiteral("宽")}, std::pair{Edit14, QStringLiteral("高")}})
        if (!isPixels(field->text())) {
            m_platform.dialogs->information(this, pixelsMessage(caption));
            return;
        }
    // Digits too large for an int make toInt return 0, which the minimum below then rejects.
    const int w = Edit13->text().toInt(), h = Edit14->text().toInt();
    if (w < 10 || h < 10 || w > Image1->width() || h > Image1->height()) {
        m_platform.dialogs->information(
            this, QStringLiteral("链接区域的宽、高至少 10 像素，且不超过图片大小（%1×%2）！")
                      .arg(Image1->width())
                      .arg(Image1->height()));
        return;
    }
    Shape3->resize(w, h);
}

void ImageMapPanel::Button32Click() {
    QStringList lines = linesOf(Memo6);
    // A visible area implies a loaded picture, because placeArea refuses to show one before that.
    if (!Shape3->isVisible() || lines.isEmpty())
        return;
    // The area is a child of the picture, so its geometry is already in picture coordinates.
    imagemap::addArea(lines, Shape3->geometry());
    // The list is read from the memo and written back on each click, so hand edits to the text
    // survive and areas accumulate.
    Memo6->setPlainText(lines.join(u'\n'));
}

void ImageMapPanel::Button33Click() {
    m_platform.clipboard->setText(linesOf(Memo6).join(QStringLiteral("\r\n")));
    m_platform.dialogs->information(this, QStringLiteral("复制完成！"));
}
