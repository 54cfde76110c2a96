#pragma once
// What the session allows the product, order and supplier commands: the write right (products right
// 2 or 3) and the own-records restriction (suppliers right 2: only the creator may change a record).
// Handed in by the main window so the commands stay testable.

#include <QString>

struct EditRights {
    int productsRight = 0;
    int suppliersRight = 0;
    QString workAccount;
    bool uploading = false; // an upload is running: every change is refused

    bool mayWrite() const { return productsRight == 2 || productsRight == 3; }
    bool mayChange(const QString &creator) const { return suppliersRight != 2 || creator == workAccount; }
};

// The products right is also the write right for orders and suppliers; an account without it is told
// which right it lacks instead of seeing nothing happen.
inline constexpr char16_t kNoProductRightMessage[] =
    u"无权限！当前帐号没有商品权限，不能添加或修改商品、订单和供货商，请与店主联系。";

inline constexpr char16_t kUploadingMessage[] = u"数据上传中，请在数据上完成后再进行更新操作！";
