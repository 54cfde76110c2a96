/*
 * Turns the export clicks of the order panel and the image-export panel into complete runs. Both
 * kinds of export begin with selection() for the marked items and end in run(), which drives the
 * progress bar and reports the result. In between, the CSV path may ask about pictures without a
 * network address, while the image path reads its filter from the image-export panel. The marks
 * are fetched again at each click, so nothing is remembered between runs.
 */
#include "shop/ui/exportcommands.h"

#include "shared/ui/controls.h"
#include "shop/listingfiles.h"
#include "shop/shopmodel.h"
#include "shop/ui/imageexportpanel.h"
#include "shop/ui/orderpanel.h"
#include "shop/ui/shopcontext.h"

// Parented to the order panel, which therefore deletes it; the other pointers are only kept and
// must stay valid while clicks can arrive.
ExportCommands::ExportCommands(OrderPanel *orders, ImageExportPanel *images, const ShopContext *context,
                               std::function<QStringList()> markedItems)
    : QObject(orders), m_orders(orders), m_images(images), m_context(context),
      m_marked(std::move(markedItems)) {
    connect(orders, &OrderPanel::csvExportClicked, this, &ExportCommands::Button30Click);
    connect(orders, &OrderPanel::imageExportClicked, this, &ExportCommands::Button29Click);
    connect(images, &ImageExportPanel::exportClicked, this, &ExportCommands::Button42Click);
}

// Without a callback the answer is the same as with no marks. The message is shown here, so
// callers just return on an empty list.
QStringList ExportCommands::selection() {
    const QStringList items = m_marked ? m_marked() : QStringList();
    if (items.isEmpty())
        m_context->message(m_orders, QStringLiteral("请选选择需要执行导出的商品！"));
    return items;
}

// The work runs inside this call, and its progress callback writes to the local last, so work must
// not keep that callback after it returns. A report with an error leaves the bar at the last step
// shown.
void ExportCommands::run(const QString &target,
                         const std::function<exports::Report(const exports::Progress &)> &work) {
    OrderPanel *orders = m_orders;
    orders->showProgress(TaskProgress::none());
    TaskProgress last = TaskProgress::none();
    const exports::Report report = work([orders, &last](int done, int count) {
        last = TaskProgress::of(done, count);
        orders->showProgress(last);
    });
    // A clean run turns the bar green where it stands.
    if (report.error.isEmpty()) {
        last.finished = true;
        orders->showProgress(last);
    }
    m_context->message(m_orders, exports::reportText(target, report));
}

// A listing with pictures under the program folder shows no picture on the platform: say so first.
bool ExportCommands::localPicturesAccepted(const QString &folder, const QStringList &items) {
    const QList<exports::LocalPictures> local = exports::localPictures(folder, items);
    if (local.isEmpty())
        return true;
    // Products holding 3 and 2 such pictures give a total of 5 and two lines, one for each; a
    // product the lookup misses is listed by item number alone.
    int count = 0;
    QStringList products;
    for (const exports::LocalPictures &p : local) {
        count += p.count;
        const std::optional<ProductFacts> facts = m_context->model->productLookup().findProduct(p.item);
        products << p.item + (facts ? u' ' + facts->name : QString()) +
                        QStringLiteral("（%1 张）").arg(p.count);
    }
    return m_context->confirm(
        m_orders,
        QStringLiteral("有 %1 张图片没有网络地址，CSV 中将是本机路径，上传后无法显示：\n").arg(count) +
            products.join(QStringLiteral("\n")) + QStringLiteral("\n\n仍要导出吗？"));
}

void ExportCommands::Button30Click() {
    const QStringList items = selection();
    if (items.isEmpty())
        return;
    const QString folder = m_context->model->programFolder();
    if (!localPicturesAccepted(folder, items))
        return;
    run(exports::csvTarget(folder),
        [&](const exports::Progress &progress) { return exports::exportCsv(folder, items, progress); });
}

void ExportCommands::Button29Click() {
    m_images->open();
}

void ExportCommands::Button42Click() {
    const QStringList items = selection();
    if (items.isEmpty())
        return;
    // Nothing happens while the form is incomplete.
    const std::optional<ImageExportPanel::Request> request = m_images->request();
    if (!request)
        return;
    const QString folder = m_context->model->programFolder();
    run(exports::imageTarget(folder), [&](const exports::Progress &progress) {
        return exports::exportImages(folder, items, request->mode, request->rules, progress);
    });
}
