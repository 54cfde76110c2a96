#pragma once
// The floating copy bar used while filling in listing forms: item number, name and price of one row of
// the main window's product list, fields copied to the clipboard at a click, "↑"/"↓" through the list.
// Borderless and above other programs' windows.

#include "platform/platform.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QWidget>

class QAbstractItemModel;
class QLineEdit;
class QPushButton;
class ShopModel;

class TForm7 : public QWidget {
    Q_OBJECT
public:
    explicit TForm7(platform::Platform platform, ShopModel *shop = nullptr);

    // The main window's product list: columns item number, name, price, web address; its last row is
    // the summary row, never a product.
    void setProductList(QAbstractItemModel *list) { m_list = list; }
    // Shows the bar for a row of the list.
    void showForRow(int row);
    int row() const { return m_row; }

    void upClick();
    void downClick();

signals:
    // The list's current row is now this one.
    void currentRowChanged(int row);

private:
    QLineEdit *Edit1; // item number
    QLineEdit *Edit2; // name
    QLineEdit *Edit3; // price
    QPushButton *upButton;
    QPushButton *downButton;
    QPushButton *itemButton;
    QPushButton *nameButton;
    QPushButton *webButton;
    QPushButton *closeButton;

    void showRow(int row);
    QString cell(int row, int column) const;
    // Rows with products: 0..productRows - 1.
    int productRows() const;

    platform::Platform m_platform;
    ShopModel *m_shop;
    QPointer<QAbstractItemModel> m_list;
    int m_row = 0;
};
