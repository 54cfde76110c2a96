#include "shared/ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>

namespace ui {

QFont designFont() {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(12);
    return font;
}

// Returns the same pointer in its concrete type, so a builder can create, name, place and return a
// widget in one expression.
template <typename W> static W *place(W *widget, const QString &name, const QRect &geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry) {
    auto *b = place(new QPushButton(caption, parent), name, geometry);
    // In a dialog, an auto-default button can be pressed by Enter while another field has the
    // focus; turning it off prevents that.
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const QString &name, const QString &caption, const QPoint &pos) {
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->move(pos);
    l->adjustSize();
    return l;
}

void keepOnOneLine(QLineEdit *edit) {
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        if (!text.contains(u'\n') && !text.contains(u'\r'))
            return;
        const int cursor = edit->cursorPosition();
        QString flat = text;
        flat.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        flat.replace(u'\r', u' ');
        flat.replace(u'\n', u' ');
        edit->setText(flat);
        edit->setCursorPosition(qMin(cursor - int(text.size() - flat.size()), int(flat.size())));
    });
}

void markNumberField(QLineEdit *edit, bool (*valid)(const QString &), const QString &tip) {
    markField(edit, valid, tip);
}

void markField(QLineEdit *edit, std::function<bool(const QString &)> valid, const QString &tip) {
    const auto mark = [edit, valid = std::move(valid), tip](const QString &text) {
        const bool bad = !text.isEmpty() && !valid(text);
        if (bad == edit->property("numberBad").toBool())
            return;
        edit->setProperty("numberBad", bad);
        edit->setStyleSheet(bad ? QStringLiteral("QLineEdit { border: 2px solid red; }") : QString());
        if (bad)
            showFieldTip(edit, tip);
        else
            edit->setToolTip(QString());
    };
    QObject::connect(edit, &QLineEdit::textChanged, edit, mark);
    mark(edit->text());
}

void showFieldTip(QLineEdit *edit, const QString &tip) {
    edit->setToolTip(tip);
    if (edit->isVisible())
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), tip, edit);
}

bool numberFieldFlagged(const QLineEdit *edit) {
    return edit->property("numberBad").toBool();
}

QLineEdit *edit(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *e = place(new QLineEdit(parent), name, geometry);
    keepOnOneLine(e);
    return e;
}

QLineEdit *captionedEdit(QWidget *parent, const QString &name, const QString &caption,
                         const QRect &geometry) {
    auto *l = new QLabel(caption, parent);
    // The suffix keeps the plain name for the field, so a lookup by name does not find the caption
    // instead.
    l->setObjectName(name + QStringLiteral("Caption"));
    l->adjustSize();
    // Needs the size set by adjustSize() above. A field at left 100, top 20, height 24 with a 40
    // by 16 caption puts the caption at x = 100 - 40 - 2 = 58 and y = 20 + (24 - 16) / 2 = 24.
    l->move(geometry.left() - l->width() - 2, geometry.top() + (geometry.height() - l->height()) / 2);
    return edit(parent, name, geometry);
}

QComboBox *combo(QWidget *parent, const QString &name, const QRect &geometry, bool editable) {
    auto *c = place(new QComboBox(parent), name, geometry);
    if (editable) {
        // What setEditable(true) does, minus building the drop-down list up front: most of these boxes
        // sit in panels that are hidden at start, and the list is made anyway when it first drops down.
        auto *edit = new QLineEdit(c);
        keepOnOneLine(edit);
        edit->setPalette(c->palette());
        c->setLineEdit(edit);
    }
    return c;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry) {
    return place(new QCheckBox(caption, parent), name, geometry);
}

QRadioButton *radio(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry) {
    return place(new QRadioButton(caption, parent), name, geometry);
}

QListWidget *listBox(QWidget *parent, const QString &name, const QRect &geometry) {
    return place(new QListWidget(parent), name, geometry);
}

QFrame *panel(QWidget *parent, const QString &name, const QRect &geometry) {
    auto *p = place(new QFrame(parent), name, geometry);
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Raised);
    return p;
}

// A control whose tag was never set reads as 0, because a missing property converts to 0.
int tag(const QObject *object) {
    return object->property("Tag").toInt();
}

void setTag(QObject *object, int value) {
    object->setProperty("Tag", value);
}

QColor fromColorRef(unsigned value) {
    // Red is the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
    // 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace ui

ShapeWidget::ShapeWidget(QWidget *parent, const QString &name, const QRect &geometry, const QColor &brush,
                         const QColor &pen)
    : QWidget(parent), m_brush(brush), m_pen(pen) {
    setObjectName(name);
    setGeometry(geometry);
}

void ShapeWidget::setBrushColor(const QColor &color) {
    m_brush = color;
    update();
}

void ShapeWidget::setPenColor(const QColor &color) {
    m_pen = color;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(m_pen);
    p.setBrush(m_brush);
    // A one-pixel outline reaches one pixel past the given width and height, so a 100 by 20 widget
    // draws 99 by 19; otherwise its right and bottom edges would be cut off.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

ClickLabel::ClickLabel(QWidget *parent, const QString &name, const QString &caption, const QPoint &pos)
    : QLabel(caption, parent) {
    setObjectName(name);
    move(pos);
    adjustSize();
    setCursor(Qt::PointingHandCursor);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event) {
    // The label still gets the release after the pointer has left it, so dragging off before
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
