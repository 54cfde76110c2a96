#pragma once
// One run of the program on a test workspace: the tool windows and the main window, with fake platform
// services, created as the program entry creates them.

#include "pages/ui/copybar.h"
#include "pages/ui/floatingreference.h"
#include "pages/ui/pageeditor.h"
#include "pages/ui/quickbrowse.h"
#include "shell/ui/mainwindow.h"
#include "shop/shopmodel.h"
#include "support/fakeplatform.h"
#include "support/workspace.h"
#include "templates/ui/editmanager.h"

#include <memory>

struct ProgramRun {
    explicit ProgramRun(TestWorkspace &ws, FakePlatform f = makeFakePlatform(),
                        TForm1::StartMode mode = TForm1::StartMode::Whole)
        : fake(std::move(f)) {
        form2 = std::make_unique<TForm2>(fake.bundle);
        form3 = std::make_unique<TForm3>(fake.bundle);
        form6 = std::make_unique<TForm6>(fake.bundle);
        form7 = std::make_unique<TForm7>(fake.bundle);
        shop = std::make_unique<ShopModel>(ws.path());
        form1 = std::make_unique<TForm1>(fake.bundle, shop.get(), nullptr, mode);
        form4 = std::make_unique<TForm4>(fake.bundle, shop.get());
        form1->setToolWindows(form2.get(), form3.get(), form4.get(), form6.get(), form7.get());
    }

    // The session values local mode leaves behind, without going through the login view.
    void enterLocalSession() {
        Session &s = form1->shopModel()->session();
        s.localMode = true;
        s.workAccount = QStringLiteral("0");
        s.workerName = QStringLiteral("guest");
        s.rights = {3, 3, 3, 1};
    }

    TForm1 &w() { return *form1; }

    FakePlatform fake;
    // The shop model outlives every window, as in the program.
    std::unique_ptr<ShopModel> shop;
    // Tool windows outlive the main window, as in the program.
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;
    std::unique_ptr<TForm6> form6;
    std::unique_ptr<TForm7> form7;
    std::unique_ptr<TForm1> form1;
};

// A start of the main window alone on folder: a window from an earlier start goes first, then its
// shop model, as when that program ended.
inline void startMainWindow(std::unique_ptr<ShopModel> &shop, std::unique_ptr<TForm1> &form,
                            const platform::Platform &bundle, const QString &folder) {
    form.reset();
    shop = std::make_unique<ShopModel>(folder);
    form = std::make_unique<TForm1>(bundle, shop.get());
}
