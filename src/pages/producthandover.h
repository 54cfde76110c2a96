#pragma once
// What the product grid hands the page editor when a product is opened: "<item no>|<price>|<name>".
// The editor shows it as its caption, as it stands.

#include <QString>

struct ProductHandover {
    QString itemNo;
    QString price;
    QString name;

    static ProductHandover parse(const QString &handover);
};
