/*
 * Puts a picture on a scrollable label and turns mouse, wheel, key and button input into
 * operations on two state objects: m_area for the picture, m_overlay for a decoration image lying
 * on it. Operations change the state first and then call show() or showOverlay(), which copy it to
 * the widgets. Input on the picture, the overlay and the size fields arrives through eventFilter,
 * while a second filter on the application catches the wheel. setWorkspace supplies the decoration
 * images and setProduct the folder, without which saving does nothing. Results leave through the
 * signals saved and cropPageRequested.
 */
#include "pages/ui/imageworkpanel.h"

#include "pages/croppage.h"
#include "shared/ui/controls.h"
#include "storage/workspacefiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

ImageWorkPanel::ImageWorkPanel(QWidget *parent, platform::Platform platform)
    : QFrame(parent), m_platform(platform.withDefaults()) {
    setObjectName(QStringLiteral("imageWorkPanel"));
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(0, 0, 264, 200);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setWidget(Image1);
    // Being a child of Image1, the overlay scrolls along with the picture, and its position is in
    // the picture's coordinates, as placing and saving it need.
    Image3 = new QLabel(Image1);
    Image3->setObjectName(QStringLiteral("Image3"));
    // The pixmap is stretched to the label, so the geometry set in showOverlay decides the size
    // seen.
    Image3->setScaledContents(true);
    Image3->setMouseTracking(true);
    Image3->hide();
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Image3->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Image3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(Image3->mapToGlobal(at)); });

    ui::label(this, QStringLiteral("widthCaption"), QStringLiteral("宽："), QPoint(0, 208));
    Edit1 = ui::edit(this, QStringLiteral("Edit1"), QRect(28, 204, 50, 22));
    ui::label(this, QStringLiteral("heightCaption"), QStringLiteral("高："), QPoint(82, 208));
    Edit2 = ui::edit(this, QStringLiteral("Edit2"), QRect(110, 204, 50, 22));
    CheckBox1 = ui::check(this, QStringLiteral("CheckBox1"), QStringLiteral("等比"), QRect(164, 204, 52, 22));
    CheckBox1->setChecked(true);
    CheckBox2 = ui::check(this, QStringLiteral("CheckBox2"), QString(), QRect(216, 204, 20, 22));
    Shape1 = new ShapeWidget(this, QStringLiteral("Shape1"), QRect(238, 206, 20, 18), Qt::white);
    Button2 = ui::button(this, QStringLiteral("Button2"), QStringLiteral("调   整"), QRect(0, 230, 80, 24));
    // The boxes are created through pointers to the members, in the order that marksChanged casts
    // to Corner. They form two columns: i = 3 gives x 84 + 90 = 174 and y 230 + 26 = 256.
    QComboBox **corners[] = {&ComboBox1, &ComboBox2, &ComboBox3, &ComboBox4};
    const char *const captions[] = {"左上", "右上", "左下", "右下"};
    for (int i = 0; i < 4; ++i) {
        *corners[i] = ui::combo(this, QStringLiteral("ComboBox%1").arg(i + 1),
                                QRect(84 + (i % 2) * 90, 230 + (i / 2) * 26, 88, 24));
        (*corners[i])->addItem(QString::fromUtf8(captions[i]));
        // activated fires for the user's choice only, so refilling the boxes in setWorkspace does
        // not apply any marks.
        connect(*corners[i], &QComboBox::activated, this, &ImageWorkPanel::marksChanged);
    }
    ComboBox5 = ui::combo(this, QStringLiteral("ComboBox5"), QRect(0, 256, 80, 24));
    ComboBox5->addItems({QStringLiteral("jpg"), QStringLiteral("png")});
    Button5 = ui::button(this, QStringLiteral("Button5"), QStringLiteral("保   存"), QRect(0, 284, 80, 24));

    connect(Button2, &QPushButton::clicked, this, &ImageWorkPanel::Button2Click);
    connect(Button5, &QPushButton::clicked, this, &ImageWorkPanel::Button5Click);
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        m_area.setKeepProportion(on);
        // The area decides whether the square setting holds after a change, so the box is set from
        // it and not from the click. setChecked does not emit clicked, so this cannot loop.
        CheckBox2->setChecked(m_area.square());
    });
    connect(CheckBox2, &QCheckBox::clicked, this, [this](bool on) {
        m_area.setSquare(on);
        CheckBox2->setChecked(m_area.square());
    });
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);
    Image1->installEventFilter(this);
    Image3->installEventFilter(this);
    // The wheel zooms the overlay wherever the program gets it while the pointer is over the overlay,
    // and goes on to its own widget (the work area scrolls as well).
    m_wheelHook = new WheelHook(this);
    qApp->installEventFilter(m_wheelHook);
}

bool ImageWorkPanel::WheelHook::eventFilter(QObject *, QEvent *event) {
    // A turn reaches the filter again for every parent it is passed on to; only its first delivery is
    // spontaneous.
    if (event->type() == QEvent::Wheel && event->spontaneous()) {
        if (m_panel->m_overlay.wheel(static_cast<QWheelEvent *>(event)->angleDelta().y()))
            m_panel->showOverlay();
    }
    return false;
}

void ImageWorkPanel::setWorkspace(const QString &programFolder) {
    m_folder = programFolder;
    m_area = ImageWorkArea(programFolder);
    const QStringList marks = decorationImageNames(programFolder);
    for (QComboBox *box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) {
        // Entry 0 is the corner's caption and stands for "no mark"; the names of the former
        // workspace behind it go before the new ones are added.
        while (box->count() > 1)
            box->removeItem(1);
        box->addItems(marks);
    }
    PopupMenu1->clear();
    for (const QString &name : marks)
        PopupMenu1->addAction(name, this, [this, name] {
            // The action captures the name, not a menu index, and m_folder is read when it is
            // chosen. An image that cannot be taken leaves the overlay undrawn and reports the
            // error.
            QString error;
            if (m_overlay.choose(Workspace(m_folder).decorationImage(name), &error))
                showOverlay();
            else
                message(error);
        });
}

void ImageWorkPanel::setProduct(const QString &productFolder, const QString &itemNo) {
    m_productFolder = productFolder;
    m_itemNo = itemNo;
}

void ImageWorkPanel::message(const QString &text) {
    // An empty text shows nothing, so callers can pass on an error string that was never filled.
    if (!text.isEmpty())
        m_platform.dialogs->information(this, text);
}

// The picture as it is now; with a new picture the size fields show its size.
void ImageWorkPanel::show(bool changedPicture, bool keepOverlay) {
    Image1->setPixmap(QPixmap::fromImage(m_area.picture()));
    // The scroll area does not resize its widget by itself, so the label has to take the picture's
    // size to give the right scroll ranges. It also makes positions on the label equal to picture
    // pixels.
    Image1->resize(m_area.picture().size());
    if (changedPicture && !keepOverlay) {
        m_overlay.reset();
        Image3->hide();
    }
    // Without a new picture the size fields are left alone, so applying corner marks does not
    // overwrite a size being typed.
    if (changedPicture) {
        Edit1->setText(QString::number(m_area.targetSize().width()));
        Edit2->setText(QString::number(m_area.targetSize().height()));
    }
}

void ImageWorkPanel::showOverlay() {
    // An overlay with an empty size is hidden even when it counts as visible.
    Image3->setVisible(m_overlay.isVisible() && !m_overlay.size().isEmpty());
    Image3->setPixmap(QPixmap::fromImage(m_overlay.displayed()));
    Image3->setGeometry(QRect(m_overlay.pos(), m_overlay.size()));
}

// The overlay: entered and left, dragged, zoomed by the wheel, removed by a double-click.
bool ImageWorkPanel::overlayEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::Enter:
        m_overlay.enter();
        return false;
    case QEvent::Leave:
        m_overlay.leave();
        return false;
    case QEvent::MouseButtonPress:
        // Global positions are used because the label itself moves during the drag; positions
        // relative to it would shift with every step.
        m_overlay.press(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return false;
    case QEvent::MouseMove:
        if (m_overlay.move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint()))
            showOverlay();
        return false;
    case QEvent::MouseButtonRelease:
        m_overlay.release();
        return false;
    case QEvent::MouseButtonDblClick:
        m_overlay.remove();
        showOverlay();
        // Consumed here, because an unhandled double-click would pass on to Image1, whose own
        // double-click places the overlay again.
        return true;
    default:
        return false;
    }
}

void ImageWorkPanel::clear() {
    m_overlay.reset();
    Image3->hide();
    m_area.clear();
    Image1->clear();
    // A label of size 0 leaves nothing to scroll once the picture is gone.
    Image1->resize(0, 0);
}

void ImageWorkPanel::readimg(const QString &path) {
    QString error;
    // The display is refreshed only after the file has loaded; on failure the labels and the size
    // fields stay as they were.
    if (!m_area.showFile(path, &error)) {
        message(error);
        return;
    }
    show(true);
}

void ImageWorkPanel::paste() {
    // A clipboard image that the area turns down is passed over without a message.
    if (m_area.paste(m_platform.clipboard->image()))
        show(true);
}

void ImageWorkPanel::capture() {
    // The overlay stays where the seller put it: a capture is often taken to be marked again.
    if (m_area.setCapture(m_platform.screen->grab()))
        show(true, true);
}

void ImageWorkPanel::Button2Click() {
    QString error;
    if (m_area.scale(&error))
        show(true);
    else
        message(error);
}

void ImageWorkPanel::marksChanged() {
    QComboBox *const boxes[] = {ComboBox1, ComboBox2, ComboBox3, ComboBox4};
    // All four corners are handed over before the marks are applied once. Index 0 becomes an empty
    // name, as its text is the caption and not an image.
    for (int i = 0; i < 4; ++i)
        m_area.setCornerMark(Corner(i), boxes[i]->currentIndex() > 0 ? boxes[i]->currentText() : QString());
    QString error;
    // The overlay and the size fields stay, since the marks do not count as a new picture.
    if (m_area.applyCornerMarks(&error))
        show(false);
    else
        message(error);
}

void ImageWorkPanel::crop(const QRect &rect) {
    QString error;
    if (m_area.crop(rect, &error))
        show(true);
    else
        message(error);
}

void ImageWorkPanel::Button5Click() {
    // Without a picture or a product folder the button does nothing and shows no message.
    if (m_area.isEmpty() || m_productFolder.isEmpty())
        return;
    QString error;
    const ImageFormat format = ComboBox5->currentIndex() == 1 ? ImageFormat::Png : ImageFormat::Jpeg;
    // The overlay's image and position are handed to the save along with the format, as the
    // picture in m_area does not include the overlay.
    const QString entry =
        m_area.save(m_productFolder, m_itemNo, format, m_overlay.forSave(), m_overlay.pos(), &error);
    // An empty entry means failure; the general text is used when no reason was given. saved is
    // therefore never emitted with an empty entry.
    if (entry.isEmpty()) {
        message(error.isEmpty() ? QStringLiteral("图片保存失败！") : error);
        return;
    }
    emit saved(entry);
}

bool ImageWorkPanel::eventFilter(QObject *watched, QEvent *event) {
    // Overlay events are dealt with first and never reach the checks for the picture below.
    if (watched == Image3)
        return overlayEvent(event) || QFrame::eventFilter(watched, event);
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick && !m_area.isEmpty()) {
        // The position is relative to Image1 and so a picture position, which is what the overlay
        // label is placed by.
        m_overlay.place(static_cast<QMouseEvent *>(event)->position().toPoint());
        showOverlay();
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == Edit1 || watched == Edit2)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const bool width = watched == Edit1;
            // Enter in one field has the area work out the other side, which is written only when
            // it exists and is above 0. The picture itself changes when Button2 is clicked.
            const auto other = width ? m_area.enterWidth(Edit1->text()) : m_area.enterHeight(Edit2->text());
            if (other && *other > 0)
                (width ? Edit2 : Edit1)->setText(QString::number(*other));
            return true;
        }
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton && !m_area.isEmpty()) {
        QString error;
        // A right click writes the picture to a file and asks the owner to show a page for it; the
        // rectangle comes back later through crop(). An empty path means the file was not written,
        // and no page is requested.
        const QString path = m_area.writeCropFile(&error);
        if (path.isEmpty())
            message(error);
        else
            emit cropPageRequested(cropPageHtml(m_area.picture().size(), path),
                                   Workspace(m_folder).tempFolder());
        return true;
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The press point is remembered for scrolling. With Alt held, the colour under the pointer
        // is picked as well, and the swatch changes only if the area accepted the point.
        m_pan.press(mouse->position().toPoint());
        if ((mouse->modifiers() & Qt::AltModifier) && m_area.pickColour(mouse->position().toPoint()))
            Shape1->setBrushColor(m_area.swatchColour());
    }
    // Dragging the picture scrolls it (the scroll ranges are the picture's size).
    if (watched == Image1 && event->type() == QEvent::MouseMove && m_pan.dragging()) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QSize size = m_area.picture().size();
        QScrollBar *h = ScrollBox1->horizontalScrollBar(), *v = ScrollBox1->verticalScrollBar();
        h->setValue(m_pan.scrolled(h->value(), size.width(), size.width(), at.x(), true));
        v->setValue(m_pan.scrolled(v->value(), size.height(), size.height(), at.y(), false));
    }
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease)
        m_pan.release();
    return QFrame::eventFilter(watched, event);
}
