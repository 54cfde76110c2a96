#pragma once
// The seller circle area under the product grid: the ad list, the picture browser and the statistics
// line. It shares its rectangle with the stock document area.

#include <QFrame>
#include <QStringList>

class ClickLabel;
class QComboBox;
class QPushButton;
class StringGrid;

class SellerCirclePanel : public QFrame {
    Q_OBJECT
    // The binder wires the ad grid, the category box and the buttons to the seller circle.
    friend class SellerCircleBinder;

public:
    explicit SellerCirclePanel(QWidget *parent);

    // Row 0 of the ad grid for the followed category; focused grids show the other key hint.
    void setHeader(int category, bool focused = false);
    // The category followed at start: chosen in the box and named in the header.
    void followCategory(int category);
    // Where the picture browser goes.
    QWidget *browserHost() const { return Panel13; }
    // Places the inner controls for the panel's current width.
    void arrange();

private:
    StringGrid *StringGrid4;
    QFrame *Panel13; // holds the picture browser
    QComboBox *ComboBox10;
    ClickLabel *Label48;
    QPushButton *Button45; // "登陆管理"
    QPushButton *Button46; // "免费推广"
};
