#pragma once
// The page editor's image address dialog, over the middle of the window: "图片地址：" (Edit4), the
// address list (Memo2), "图片文件：" (Edit5, read-only), "标记为引用（可导出）" (CheckBox3), "确 定"
// (Button14) and "取 消" (Button15).

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class AddressPanel : public QFrame {
    Q_OBJECT
public:
    explicit AddressPanel(QWidget *parent);
    // Shown on top with an image's address, the address list lines, its file name and mark.
    void open(const QString &address, const QStringList &listLines, const QString &fileName, bool marked);
    QStringList listLines() const;
    bool marked() const;

signals:
    void addressEdited(const QString &address);
    void accepted(); // "确 定" or Enter in the address

private:
    QLineEdit *Edit4;
    QPlainTextEdit *Memo2;
    QLineEdit *Edit5;
    QCheckBox *CheckBox3;
    QPushButton *Button14;
    QPushButton *Button15;
};
