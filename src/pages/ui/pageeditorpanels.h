#pragma once
// The page editor's text editor panel (Memo1 with "确 定", "取 消", "另 存 为" and "保留断行") and its
// CSV group panel (ComboBox8, StringGrid2, "确 定", "取 消").

#include <QFrame>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class StringGrid;

class TextEditorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TextEditorPanel(QWidget *parent);
    // Places the inner controls for the panel's size.
    void arrange();
    QStringList lines() const;
    void setLines(const QStringList &lines);
    // Shown on top; an editable text takes the focus, a read-only one has no "确 定".
    void open(bool editable);
    bool keepBreaks() const;
    void setKeepBreaks(bool keep);

signals:
    void accepted();      // "确 定"
    void cancelled();     // "取 消"
    void saveAsClicked(); // "另 存 为"
    // Space in the read-only source view: the source as a page.
    void previewRequested(const QString &source);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *Memo1;
    QCheckBox *keepBreaksBox; // "保留断行"
    QPushButton *Button10;    // "确 定"
    QPushButton *Button11;    // "取 消"
    QPushButton *Button12;    // "另 存 为"
};

class CsvGroupPanel : public QFrame {
    Q_OBJECT
public:
    explicit CsvGroupPanel(QWidget *parent);
    void arrange();
    // Shows a CSV group template's lines: more than four lines are run together into the fourth, each
    // line's tab-separated cells on a row, the columns numbered in the header, one empty row last.
    void showGroup(const QStringList &templateLines);
    void clearGroup();
    // The CSV groups to choose from; entry 0 is no group.
    void setGroups(const QStringList &names);
    // Shown on top, with group chosen when it is in the list.
    void open(const QString &group);
    QString chosenGroup() const;

signals:
    // index 0 is no group.
    void groupChosen(int index, const QString &name);
    void accepted(); // "确 定"

private:
    QComboBox *ComboBox8;
    StringGrid *StringGrid2;
    QPushButton *Button17; // "确 定"
    QPushButton *Button18; // "取 消"
};
