#pragma once
// The small dialog panels of the editing-management window: the name panel (Panel4), the image
// address panel (Panel6) and the find panel (Panel9). They own their controls; the window handles
// their buttons.

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;

// The look every dialog panel of the window shares: a raised frame of the given size, hidden at first.
void framed(QFrame *panel, const QString &name, const QSize &size);

class NamePanel : public QFrame {
    Q_OBJECT
public:
    explicit NamePanel(QWidget *parent);
    QLabel *Label8;
    QLineEdit *Edit7;
    QPushButton *Button10; // "浏 览"
    QPushButton *Button15; // "确 定"
    QPushButton *Button16; // "取 消"
    QCheckBox *CheckBox4;  // "已载入"
};

class ImageAddressPanel : public QFrame {
    Q_OBJECT
public:
    explicit ImageAddressPanel(QWidget *parent);
    QLineEdit *Edit9;      // address
    QLineEdit *Edit10;     // image name, read-only
    QPushButton *Button20; // "确 定"
    QPushButton *Button21; // "取 消"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Dragged by its background or labels.
class FindPanel : public QFrame {
    Q_OBJECT
public:
    explicit FindPanel(QWidget *parent);
    QLineEdit *Edit11;     // find
    QLineEdit *Edit12;     // replace
    QPushButton *Button27; // "全部替换"
    QPushButton *Button28; // "查 找"
    QPushButton *Button30; // "替 换"
    QPushButton *Button29; // "关 闭"

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint m_grab;
};

class CsvCellPanel : public QFrame {
    Q_OBJECT
public:
    explicit CsvCellPanel(QWidget *parent);
    // The cell's new text: an entry's code (quoted unless it is the price, when "自 动" is checked),
    // or the typed text.
    QString cellText() const;
    QLabel *Label9;
    QComboBox *ComboBox8;
    QCheckBox *CheckBox5;    // "自 动"
    QPushButton *Button18;   // "确 定"
    QPushButton *Button19;   // "取 消"
    int row = 0, column = 0; // of the group table
};

class BatchAddressPanel : public QFrame {
    Q_OBJECT
public:
    explicit BatchAddressPanel(QWidget *parent);
    // Lists the folder's JPEG, GIF and PNG files by name.
    void showFolder(const QString &folder);
    QStringList files() const;
    QListWidget *FileListBox1;
    QPlainTextEdit *Memo5;
    QPushButton *Button22; // "指定目录"
    QPushButton *Button23; // "批量生成图片映射"
    QPushButton *Button26; // "关 闭"
    QString folder;
};

// Centres a dialog panel horizontally, 100 pixels above the vertical centre of its parent.
void placeDialog(QWidget *panel);
