#include "shell/ui/publishpanel.h"

#include "shared/ui/controls.h"
#include "shell/sellercircle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

PublishPanel::PublishPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel12"));
    setGeometry(0, 0, 430, 230);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    const int x = 100, w = 320, h = 24;
    titleEdit = ui::captionedEdit(this, QStringLiteral("titleEdit"), QStringLiteral("标题文字："),
                                  QRect(x, 10, w, h));
    pictureEdit = ui::captionedEdit(this, QStringLiteral("pictureEdit"), QStringLiteral("图片地址："),
                                    QRect(x, 40, w, h));
    linkEdit =
        ui::captionedEdit(this, QStringLiteral("linkEdit"), QStringLiteral("链接地址："), QRect(x, 70, w, h));
    priceEdit =
        ui::captionedEdit(this, QStringLiteral("priceEdit"), QStringLiteral("价格："), QRect(x, 100, 80, h));
    ui::label(this, QStringLiteral("priceUnit"), QStringLiteral("元"), QPoint(x + 84, 104));
    categoryBox = ui::combo(this, QStringLiteral("categoryBox"), QRect(x + 120, 100, 200, h));
    QStringList names = circle::categoryNames();
    names[0] = QStringLiteral("选择类目");
    categoryBox->addItems(names);
    categoryBox->setCurrentIndex(0);
    autoPublishBox =
        ui::check(this, QStringLiteral("autoPublishBox"), QStringLiteral("自动发布"), QRect(x, 134, 120, h));
    Button47 =
        ui::button(this, QStringLiteral("Button47"), QStringLiteral("确认发布"), QRect(110, 180, 90, 28));
    Button48 = ui::button(this, QStringLiteral("Button48"), QStringLiteral("关 闭"), QRect(230, 180, 90, 28));
    hide();
}

void PublishPanel::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        Button48->click();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PublishPanel::fillFrom(const QStringList &ads) {
    // Any other count leaves the whole form as it was; ads[0] is not used here.
    if (ads.size() != 7)
        return;
    autoPublishBox->setChecked(ads[1] == QLatin1String("1"));
    titleEdit->setText(ads[2]);
    pictureEdit->setText(ads[3]);
    linkEdit->setText(ads[4]);
    bool ok = false;
    const int category = ads[5].toInt(&ok);
    // "3" selects entry 3, while "16" or "abc" keeps the current choice.
    if (ok && category >= 0 && category < 16)
        categoryBox->setCurrentIndex(category);
    priceEdit->setText(ads[6]);
}
