/*
 * Shows one product row of a list model in a bar at the top right of the screen and fills the
 * clipboard from it. upClick, downClick and showForRow all lead to showRow, which moves m_row,
 * fills the fields, announces the row and, for an eight-character item number, copies the rendered
 * product description. setProductList has to come first, since without a list no row is accepted.
 */
#include "pages/ui/copybar.h"

#include "shared/ui/controls.h"
#include "shop/catalogue.h"
#include "shop/shopmodel.h"
#include "templates/engine.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>

TForm7::TForm7(platform::Platform platform, ShopModel *shop)
    : QWidget(nullptr), m_platform(platform.withDefaults()), m_shop(shop) {
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("悬浮复制"));
    setFont(ui::designFont());
    // A window of its own (task-bar entry) without frame, above other programs' windows.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    resize(560, 30);
    int x = 2;
    // Lays the controls out from left to right with gaps of 3: the first button sits at 2, is 24
    // wide and moves x to 29. After the last one x is 545, which becomes the window's width.
    auto place = [&](int w) {
        const QRect r(x, 3, w, 24);
        x += w + 3;
        return r;
    };
    upButton = ui::button(this, QStringLiteral("upButton"), QStringLiteral("↑"), place(24));
    downButton = ui::button(this, QStringLiteral("downButton"), QStringLiteral("↓"), place(24));
    Edit1 = ui::edit(this, QStringLiteral("Edit1"), place(76));
    itemButton = ui::button(this, QStringLiteral("itemButton"), QStringLiteral("货 号"), place(44));
    Edit2 = ui::edit(this, QStringLiteral("Edit2"), place(160));
    nameButton = ui::button(this, QStringLiteral("nameButton"), QStringLiteral("名 称"), place(44));
    Edit3 = ui::edit(this, QStringLiteral("Edit3"), place(56));
    webButton = ui::button(this, QStringLiteral("webButton"), QStringLiteral("网 址"), place(44));
    closeButton = ui::button(this, QStringLiteral("closeButton"), QStringLiteral("关 闭"), place(44));
    resize(x, 30);

    connect(upButton, &QPushButton::clicked, this, &TForm7::upClick);
    connect(downButton, &QPushButton::clicked, this, &TForm7::downClick);
    auto copy = [this](const QString &text) { m_platform.clipboard->setText(text); };
    connect(itemButton, &QPushButton::clicked, this, [this, copy] { copy(Edit1->text()); });
    connect(nameButton, &QPushButton::clicked, this, [this, copy] { copy(Edit2->text()); });
    // The web address has no field in the bar, so it is read from the list at the click.
    connect(webButton, &QPushButton::clicked, this, [this, copy] { copy(cell(m_row, 3)); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

QString TForm7::cell(int row, int column) const {
    return m_list ? m_list->index(row, column).data(Qt::DisplayRole).toString() : QString();
}

// Without a list the count is 0, with an empty one -1; showRow turns down every row in both cases.
int TForm7::productRows() const {
    // The list ends with its summary row.
    return m_list ? m_list->rowCount() - 1 : 0;
}

void TForm7::showForRow(int row) {
    const int screenWidth = m_platform.screen->size().width();
    move(screenWidth - width(), 0);
    show();
    raise();
    // The bar is already visible here, so a row outside the products leaves its former contents
    // showing.
    showRow(row);
}

void TForm7::showRow(int row) {
    if (row < 0 || row >= productRows())
        return;
    m_row = row;
    Edit1->setText(cell(row, 0));
    Edit2->setText(cell(row, 1));
    Edit3->setText(cell(row, 2));
    emit currentRowChanged(row);
    const QString itemNo = Edit1->text();
    // Without a shop, or with an item number of another length, the row is shown but the clipboard
    // keeps what it had.
    if (itemNo.size() != 8 || !m_shop)
        return;
    QStringList products = m_shop->products();
    Catalogue catalogue(products);
    // The engine is given the address of the local catalogue, which therefore has to be built
    // first and outlive it.
    const TemplateEngine engine(m_shop->programFolder(), ImageAddressSettings::load(m_shop->programFolder()),
                                &catalogue);
    m_platform.clipboard->setText(engine.RenderDescription(itemNo, false));
}

void TForm7::upClick() {
    if (m_row > 0)
        showRow(m_row - 1);
}

void TForm7::downClick() {
    if (m_row + 1 < productRows())
        showRow(m_row + 1);
}
