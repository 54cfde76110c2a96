#include "pages/producthandover.h"

ProductHandover ProductHandover::parse(const QString &handover) {
    ProductHandover h;
    // Item numbers are 8 characters; whatever follows the first bar after them is price, then name.
    h.itemNo = handover.left(8);
    const QString rest = handover.mid(9);
    const qsizetype bar = rest.indexOf(u'|');
    h.price = bar < 0 ? QString() : rest.left(bar);
    h.name = rest.mid(bar + 1);
    return h;
}
