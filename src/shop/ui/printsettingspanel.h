#pragma once
// The print-settings panel of the document area.

#include "shop/printjobs.h"

#include <QFrame>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ClickLabel;
class ShapeWidget;
struct ShopContext;

class PrintSettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit PrintSettingsPanel(QWidget *parent);
    void attach(const ShopContext &context);
    // Where "打印当前单据" takes the document from (the document area).
    void setDocumentSource(std::function<printjobs::PrintableDocument()> source) {
        m_document = std::move(source);
    }
    // "打印设置": fills the choices once, centres the panel in its window and shows it.
    void open();
    void Button49Click(); // print
    QColor fillColour() const { return m_fill; }
    QColor lineColour() const { return m_line; }

    QComboBox *ComboBox12; // printer
    QCheckBox *CheckBox6;  // print the current document
    QCheckBox *CheckBox7;  // print the stock list
    QComboBox *ComboBox13; // category filter
    QCheckBox *CheckBox8, *CheckBox9;
    QComboBox *ComboBox14; // rows
    QCheckBox *CheckBox10, *CheckBox11;
    QComboBox *ComboBox15; // margin
    QCheckBox *CheckBox12; // purchase price in the stock list
    ClickLabel *Label54;   // fill colour swatch
    ShapeWidget *Shape4;   // line colour swatch
    ClickLabel *Label55;
    QPushButton *Button49; // print
    QPushButton *Button50; // hide

private:
    void chooseColour(QColor *colour);
    // The job file's lines, or "" with the message that refuses the print.
    QStringList jobLines(QString *refusal) const;

    const ShopContext *m_context = nullptr;
    std::function<printjobs::PrintableDocument()> m_document;
    QColor m_fill = Qt::black;
    QColor m_line = Qt::black;
};
