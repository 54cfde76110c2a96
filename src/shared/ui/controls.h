#pragma once
// Small builders and control classes shared by every window: absolute geometry, object names equal to
// the control names, and the few control kinds the widgets toolkit lacks (shapes, clickable labels).
// The grids are in stringgrid.h.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace ui {

// The design font; WenQuanYi Micro Hei stands in where the Windows font is missing.
QFont designFont();

QPushButton *button(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry);
QLabel *label(QWidget *parent, const QString &name, const QString &caption, const QPoint &pos);
QLineEdit *edit(QWidget *parent, const QString &name, const QRect &geometry);
// Every field ends up in a one-line record: a pasted line break becomes a space as it arrives.
void keepOnOneLine(QLineEdit *edit);
// A number field keeps what is typed and says on the field (red frame, tool tip) when it is no valid
// number, rather than dropping keys unseen; the command refuses it with a message naming the field.
void markNumberField(QLineEdit *edit, bool (*valid)(const QString &), const QString &tip);
// The same for any rule, such as a byte limit: the field keeps the text and shows that it breaks it.
void markField(QLineEdit *edit, std::function<bool(const QString &)> valid, const QString &tip);
// Puts tip on the field and shows it there now (a refused key, a refused value).
void showFieldTip(QLineEdit *edit, const QString &tip);
// Whether a field marked so shows its red frame now.
bool numberFieldFlagged(const QLineEdit *edit);
// A caption label placed left of the field, right-aligned against it.
QLineEdit *captionedEdit(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry);
QComboBox *combo(QWidget *parent, const QString &name, const QRect &geometry, bool editable = false);
QCheckBox *check(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry);
QRadioButton *radio(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry);
QListWidget *listBox(QWidget *parent, const QString &name, const QRect &geometry);
QFrame *panel(QWidget *parent, const QString &name, const QRect &geometry);

// Run-time counters kept on the control itself, so a handler reads them back without a side table.
int tag(const QObject *object);
void setTag(QObject *object, int value);

// Colours given as Windows colour numbers (0x00BBGGRR).
QColor fromColorRef(unsigned value);

} // namespace ui

// A filled rectangle, used as a progress track and bar.
class ShapeWidget : public QWidget {
    Q_OBJECT
public:
    ShapeWidget(QWidget *parent, const QString &name, const QRect &geometry, const QColor &brush,
                const QColor &pen = Qt::black);
    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor &color);
    QColor penColor() const { return m_pen; }
    void setPenColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_brush;
    QColor m_pen;
};

// A label that reports clicks (links of the login view, statistics line).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    ClickLabel(QWidget *parent, const QString &name, const QString &caption, const QPoint &pos);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
