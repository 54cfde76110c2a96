/*
 * Builds the filter form for image exports as a hidden child frame and turns its controls into an
 * export mode and rules. open() places and shows it; the run button only emits exportClicked, and
 * the handler calls request() to read the form. Closing hides the frame, so the entries are still
 * there at the next open().
 */
#include "shop/ui/imageexportpanel.h"

#include "shared/ui/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

ImageExportPanel::ImageExportPanel(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Panel9"));
    setGeometry(0, 0, 420, 170);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);

    ComboBox9 = ui::combo(this, QStringLiteral("ComboBox9"), QRect(10, 10, 400, 24));
    // request() casts the chosen index to exports::Mode, so these entries must stay in the order
    // of that enum.
    ComboBox9->addItems({QStringLiteral("导出所有标记导出的图片"),
                         QStringLiteral("在标记导出图片中按下列规则筛选导出"),
                         QStringLiteral("在标记导出图片中按下列规则筛选排除")});
    ComboBox9->setCurrentIndex(0);

    const int h = 24;
    CheckBox3 =
        ui::check(this, QStringLiteral("CheckBox3"), QStringLiteral("图片大小"), QRect(10, 46, 100, h));
    Edit35 = ui::edit(this, QStringLiteral("Edit35"), QRect(115, 46, 60, h));
    ui::label(this, QStringLiteral("Edit36Caption"), QStringLiteral("至"), QPoint(180, 50));
    Edit36 = ui::edit(this, QStringLiteral("Edit36"), QRect(200, 46, 60, h));
    ui::label(this, QStringLiteral("Edit36Unit"), QStringLiteral("KB"), QPoint(265, 50));

    CheckBox4 =
        ui::check(this, QStringLiteral("CheckBox4"), QStringLiteral("图片尺寸"), QRect(10, 80, 100, h));
    ui::label(this, QStringLiteral("Edit37Caption"), QStringLiteral("宽"), QPoint(115, 84));
    Edit37 = ui::edit(this, QStringLiteral("Edit37"), QRect(135, 80, 50, h));
    ui::label(this, QStringLiteral("Edit38Caption"), QStringLiteral("-"), QPoint(189, 84));
    Edit38 = ui::edit(this, QStringLiteral("Edit38"), QRect(200, 80, 50, h));
    ui::label(this, QStringLiteral("Edit39Caption"), QStringLiteral("高"), QPoint(260, 84));
    Edit39 = ui::edit(this, QStringLiteral("Edit39"), QRect(280, 80, 50, h));
    ui::label(this, QStringLiteral("Edit40Caption"), QStringLiteral("-"), QPoint(334, 84));
    Edit40 = ui::edit(this, QStringLiteral("Edit40"), QRect(345, 80, 50, h));
    // Bounds take digits only.
    for (QLineEdit *e : {Edit35, Edit36, Edit37, Edit38, Edit39, Edit40})
        e->setValidator(new QIntValidator(0, 999999999, e));

    Button42 =
        ui::button(this, QStringLiteral("Button42"), QStringLiteral("执行导出"), QRect(110, 124, 90, 28));
    Button43 = ui::button(this, QStringLiteral("Button43"), QStringLiteral("关 闭"), QRect(220, 124, 90, 28));
    connect(Button42, &QPushButton::clicked, this, &ImageExportPanel::exportClicked);
    connect(Button43, &QPushButton::clicked, this, &QWidget::hide);
    // A child frame would otherwise appear together with its parent.
    hide();
}

std::optional<ImageExportPanel::Request> ImageExportPanel::request() const {
    Request r;
    r.mode = exports::Mode(std::clamp(ComboBox9->currentIndex(), 0, 2));
    r.rules.sizeRule = CheckBox3->isChecked();
    r.rules.pictureRule = CheckBox4->isChecked();
    // In this mode the bounds are neither required nor read, so blank fields do not hold up the
    // run.
    if (r.mode == exports::Mode::All)
        return r;
    // The validator still lets a field be left blank, hence the test for empty text. With the size
    // rule ticked, 100 in Edit35 and Edit36 blank, the result is nothing; blanks under an unticked
    // rule do not count.
    const bool sizeIncomplete = r.rules.sizeRule && (Edit35->text().isEmpty() || Edit36->text().isEmpty());
    const bool pictureIncomplete =
        r.rules.pictureRule && (Edit37->text().isEmpty() || Edit38->text().isEmpty() ||
                                Edit39->text().isEmpty() || Edit40->text().isEmpty());
    if ((!r.rules.sizeRule && !r.rules.pictureRule) || sizeIncomplete || pictureIncomplete)
        return std::nullopt;
    // Fields of an unticked rule are read as well, and a blank one becomes 0.
    r.rules.fromKb = Edit35->text().toLongLong();
    r.rules.toKb = Edit36->text().toLongLong();
    r.rules.minWidth = Edit37->text().toInt();
    r.rules.maxWidth = Edit38->text().toInt();
    r.rules.minHeight = Edit39->text().toInt();
    r.rules.maxHeight = Edit40->text().toInt();
    return r;
}

// The position is worked out anew at each call, so it follows a resized parent, and lies 100
// pixels above the middle. In a parent of 1000 by 700 the 420 by 170 frame goes to x 290 and y
// 165.
void ImageExportPanel::open() {
    if (QWidget *window = parentWidget())
        move((window->width() - width()) / 2, (window->height() - height()) / 2 - 100);
    // Siblings created later would otherwise cover the frame.
    raise();
    show();
}
