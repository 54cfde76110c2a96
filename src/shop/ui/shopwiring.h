#pragma once
// Binds the product panel, the supplier panel and the product grid to the main window: its lists, its
// session and the hand-overs to the other windows.

#include "shop/catalogue.h"
#include "shop/ui/shopcontext.h"

#include <QObject>
#include <functional>

class TForm1;
class ProductGrid;

class ShopWiring : public QObject {
    Q_OBJECT
public:
    explicit ShopWiring(TForm1 *form);

    // True while an upload runs; the sync code sets it (until then nothing is refused for it).
    std::function<bool()> uploadInProgress;

    ShopContext context;
    Catalogue catalogue;
    ProductGrid *grid;

private:
    TForm1 *m_form;
};
