#pragma once
// "导出CSV" and "导出图" of the order panel with the image-export panel: the marked products' listing
// files or images into temp/, on the order panel's progress bar.

#include "shop/exports.h"

#include <QObject>
#include <functional>

class ImageExportPanel;
class OrderPanel;
struct ShopContext;

class ExportCommands : public QObject {
    Q_OBJECT
public:
    ExportCommands(OrderPanel *orders, ImageExportPanel *images, const ShopContext *context,
                   std::function<QStringList()> markedItems);

    void Button30Click(); // CSV export
    void Button29Click(); // show the image-export panel
    void Button42Click(); // image export

private:
    QStringList selection();
    bool localPicturesAccepted(const QString &folder, const QStringList &items);
    void run(const QString &target, const std::function<exports::Report(const exports::Progress &)> &work);

    OrderPanel *m_orders;
    ImageExportPanel *m_images;
    const ShopContext *m_context;
    std::function<QStringList()> m_marked;
};
