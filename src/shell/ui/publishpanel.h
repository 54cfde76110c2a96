#pragma once
// The publish form of the seller circle: the user's own ad.

#include <QFrame>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

class PublishPanel : public QFrame {
    Q_OBJECT
    // The binder wires the form to the seller circle and reads it back.
    friend class SellerCircleBinder;

public:
    explicit PublishPanel(QWidget *parent);

    // Fills the form from lines 2 to 7 of ads.txt (a file of exactly seven lines).
    void fillFrom(const QStringList &adsLines);

protected:
    // Escape closes the form as its close button does (fields let the key pass up to here).
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *titleEdit;
    QLineEdit *pictureEdit;
    QLineEdit *linkEdit;
    QLineEdit *priceEdit;
    QComboBox *categoryBox;
    QCheckBox *autoPublishBox;
    QPushButton *Button47; // "确认发布"
    QPushButton *Button48; // "关 闭"
};
