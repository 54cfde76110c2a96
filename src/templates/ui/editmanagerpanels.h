#pragma once
// The small dialog panels of the editing-management window: the name panel (Panel4), the CSV cell
// panel (Panel5), the image address panel (Panel6), the batch address panel (Panel8) and the find
// panel (Panel9). Each keeps its controls, opens itself placed over the window, closes on its cancel
// button and announces its OK by signal.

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
    // Empty, unloaded, without "浏 览".
    void clear();
    // Asks for a name under this caption; withFile offers "浏 览" for a file to load.
    void ask(const QString &caption, bool withFile = false);
    // A file was chosen ("已载入"), or an existing group is opened under its name.
    void setLoaded(const QString &name = {});
    QString name() const;
    bool loaded() const;

signals:
    void browseClicked();
    void accepted(); // "确 定" or Enter

private:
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
    void open(const QString &name, const QString &address);
    QString name() const;
    QString address() const;

signals:
    void accepted(); // "确 定" or Enter

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *Edit9;      // address
    QLineEdit *Edit10;     // image name, read-only
    QPushButton *Button20; // "确 定"
    QPushButton *Button21; // "取 消"
};

// Dragged by its background or labels.
class FindPanel : public QFrame {
    Q_OBJECT
public:
    explicit FindPanel(QWidget *parent);
    // Shown over the window with the find field focused.
    void open();
    QString needle() const;
    QString replacement() const;

signals:
    void findClicked();
    void replaceClicked();
    void replaceAllClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *Edit11;     // find
    QLineEdit *Edit12;     // replace
    QPushButton *Button27; // "全部替换"
    QPushButton *Button28; // "查 找"
    QPushButton *Button30; // "替 换"
    QPushButton *Button29; // "关 闭"
    QPoint m_grab;
};

class CsvCellPanel : public QFrame {
    Q_OBJECT
public:
    explicit CsvCellPanel(QWidget *parent);
    // Edits the cell of the group table at row, column (0-based) holding text.
    void open(int row, int column, const QString &text);
    // The cell's new text: an entry's code (quoted unless it is the price, when "自 动" is checked),
    // or the typed text.
    QString cellText() const;
    int row = 0, column = 0; // of the group table

signals:
    void accepted(); // "确 定"

private:
    QLabel *Label9;
    QComboBox *ComboBox8;
    QCheckBox *CheckBox5;  // "自 动"
    QPushButton *Button18; // "确 定"
    QPushButton *Button19; // "取 消"
};

class BatchAddressPanel : public QFrame {
    Q_OBJECT
public:
    explicit BatchAddressPanel(QWidget *parent);
    // Shown empty, for new addresses.
    void open();
    // Lists the folder's JPEG, GIF and PNG files by name.
    void showFolder(const QString &folder);
    QStringList files() const;
    // The typed addresses, one a line; a last empty line does not count.
    QStringList addresses() const;
    QString folder;

signals:
    void folderClicked();   // "指定目录"
    void generateClicked(); // "批量生成图片映射"

private:
    QListWidget *FileListBox1;
    QPlainTextEdit *Memo5;
    QPushButton *Button22; // "指定目录"
    QPushButton *Button23; // "批量生成图片映射"
    QPushButton *Button26; // "关 闭"
};

// Centres a dialog panel horizontally, 100 pixels above the vertical centre of its parent.
void placeDialog(QWidget *panel);
