/*
 * Connects the shop panels and the product grid to the main window when it is constructed. The
 * panels and the grid share one context, which points at the window's own lists, so they work on
 * the same data rather than on copies. Session values and hand-overs to other windows go through
 * callbacks that look at the window when called.
 */
#include "shop/ui/shopwiring.h"

#include "pages/ui/copybar.h"
#include "pages/ui/pageeditor.h"
#include "shell/ui/mainwindow.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/productgrid.h"
#include "shop/ui/productpanel.h"
#include "shop/ui/supplierpanel.h"
#include "templates/engine.h"

#include <QLineEdit>
#include <QPushButton>

ShopWiring::ShopWiring(TForm1 *form) : QObject(form), catalogue(form->productList), m_form(form) {
    context.platform = form->platform;
    context.programFolder = form->programFolder;
    context.products = &form->productList;
    context.stock = &form->stockList;
    context.pending = &form->pendingChanges;
    context.suppliers = &form->supplierList;
    context.calc = &form->calcList;
    context.categories = form->ListBox1;
    context.window = form;
    // Evaluated on each call, so a new login or a starting upload counts at once. An unset
    // uploadInProgress is tested first, because calling an empty std::function throws; it counts
    // as no upload.
    context.rights = [this] {
        const Session &s = m_form->session;
        return EditRights{s.right(Session::Products), s.right(Session::Suppliers), s.workAccount,
                          uploadInProgress && uploadInProgress()};
    };
    context.shopName = [this] {
        return m_form->session.localMode ? QStringLiteral("供货商") : m_form->session.shopName;
    };

    form->Panel1->setContext(&context);
    form->Panel4->setContext(&context);
    grid = new ProductGrid(form->StringGrid1, form->Edit1, form->Button1, form->Button26, form->ListBox1,
                           form->Panel1, this);
    grid->setContext(&context);
    connect(form->Button3, &QPushButton::clicked, form->Panel1, &ProductPanel::Button3Click);
    connect(form->Button20, &QPushButton::clicked, form->Panel4, &SupplierPanel::Button20Click);

    grid->pageEditorOpen = [this] { return m_form->Form2 && m_form->Form2->isVisible(); };
    // Form2 is checked on each call, as it can be null; the request is then dropped.
    grid->openPageEditor = [this](const QString &handover) {
        if (!m_form->Form2)
            return;
        m_form->Form2->setWindowTitle(handover);
        m_form->Form2->show();
    };
    grid->orderItem = [this](const QString &itemNo, const QString &price) {
        m_form->Panel2->Edit8->setText(itemNo);
        m_form->Panel2->Edit8->setFocus();
        m_form->Panel2->Edit30->setText(price);
    };
    grid->showCopyBar = [this](int) {
        if (m_form->Form7)
            m_form->Form7->show();
    };
    // The engine is built per call, so the image address settings are loaded afresh for each
    // description.
    grid->renderDescription = [this](const QString &itemNo) {
        const TemplateEngine engine(m_form->programFolder, ImageAddressSettings::load(m_form->programFolder),
                                    &catalogue);
        return engine.RenderDescription(itemNo, false);
    };
}
