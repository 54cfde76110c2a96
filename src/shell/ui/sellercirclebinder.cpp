#include "shell/ui/sellercirclebinder.h"

#include "platform/ui/browserview.h"
#include "shared/ui/controls.h"
#include "shared/ui/stringgrid.h"
#include "shell/channel.h"
#include "shell/sellercircle.h"
#include "shell/ui/publishpanel.h"
#include "shell/ui/sellercirclepanel.h"
#include "shop/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Rows 1..10 centred; the selected ad on pink, the others on white.
class AdRowDelegate : public QStyledItemDelegate {
public:
    // Keeps a pointer to the binder's row number rather than a copy, so a repaint picks up a new
    // selection without a call to the delegate.
    AdRowDelegate(const int *selected, QObject *parent) : QStyledItemDelegate(parent), m_selected(selected) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignCenter;
        option->backgroundBrush = index.row() == *m_selected ? QColor(0xFF, 0xD6, 0xE9) : QColor(Qt::white);
        option->state &= ~QStyle::State_Selected;
        option->state &= ~QStyle::State_HasFocus;
    }

private:
    const int *m_selected;
};

} // namespace

SellerCircleBinder::SellerCircleBinder(const Parts &parts, const QString &programFolder, Session *session,
                                       ServiceChannel *channel, const platform::Platform &platform,
                                       QObject *parent)
    : QObject(parent), m_parts(parts), m_folder(programFolder),
      m_circle(new SellerCircle(programFolder, session, this)), m_channel(channel),
      m_platform(platform.withDefaults()), m_timer(new QTimer(this)) {
    m_timer->setObjectName(QStringLiteral("Timer2"));
    connect(m_timer, &QTimer::timeout, m_circle, &SellerCircle::Timer2Timer);
    connect(m_circle, &SellerCircle::timerChanged, this, [this](bool running, int interval) {
        if (running)
            m_timer->start(interval);
        else
            m_timer->stop();
    });
    if (m_channel) {
        using S = ServiceChannel::Socket;
        m_channel->setHandler(S::Service, 5, [this](const QByteArray &p) { m_circle->handleRowReply(p); });
        m_channel->setHandler(S::Service, 6,
                              [this](const QByteArray &p) { m_circle->handleStatisticsReply(p); });
        m_channel->setHandler(S::Service, 8,
                              [this](const QByteArray &p) { m_circle->handlePublishReply(p); });
        connect(m_circle, &SellerCircle::requestReady, this, [this](int type, const QString &text) {
            m_channel->send(text, ServiceChannel::Socket::Service, type);
        });
    }
    connect(m_circle, &SellerCircle::pageReady, this, &SellerCircleBinder::showPage);
    connect(m_circle, &SellerCircle::openAddress, this,
            [this](const QString &address) { m_platform.shell->openUrl(address); });
    connect(m_circle, &SellerCircle::message, this,
            [this](const QString &text) { m_platform.dialogs->information(m_parts.window, text); });
    connect(m_circle, &SellerCircle::statisticsChanged, m_parts.panel->Label48, &QLabel::setText);
    bindGrid();
    bindForm();
}

// The default picture is ensured before the circle starts. The category chosen in the box at this
// moment is the one the circle begins with.
void SellerCircleBinder::start() {
    circle::ensureDefaultPicture(m_folder);
    m_circle->start(m_parts.panel->ComboBox10->currentIndex());
}

void SellerCircleBinder::bindGrid() {
    SellerCirclePanel *p = m_parts.panel;
    StringGrid *grid = p->StringGrid4;
    grid->setItemDelegate(new AdRowDelegate(&m_selected, grid));
    grid->installEventFilter(this);
    connect(m_circle, &SellerCircle::gridRowChanged, this,
            [grid](int row, const QString &txt, const QString &mon, const QString &clr) {
                grid->setText(row, 0, txt);
                grid->setText(row, 1, mon);
                grid->textModel()->setCellForeground(row, 0, circle::titleColour(clr));
                grid->textModel()->setCellForeground(row, 1, QColor(0xFF, 0x29, 0x00));
            });
    connect(m_circle, &SellerCircle::selectedRowChanged, this, [this, grid](int row) {
        m_selected = row;
        m_selecting = true;
        grid->setCurrent(row, 0);
        m_selecting = false;
        grid->viewport()->update();
    });
    connect(grid, &StringGrid::currentMoved, this, [this](int row, int) {
        if (!m_selecting && row >= 0)
            m_circle->StringGrid4SelectCell(row);
    });
    connect(grid, &StringGrid::clickedCell, this, [this, p](int, int) {
        p->ComboBox10->hide();
        m_circle->StringGrid4Click();
    });
    connect(grid, &StringGrid::doubleClickedCell, m_circle,
            [this](int, int) { m_circle->StringGrid4DblClick(); });
    connect(p->ComboBox10, &QComboBox::activated, this, [this, p](int index) {
        p->ComboBox10->hide();
        p->setHeader(index, p->StringGrid4->hasFocus());
        m_circle->ComboBox10Change(index);
    });
    connect(p->Label48, &ClickLabel::clicked, m_circle, &SellerCircle::Label48Click);
    connect(p->Button45, &QPushButton::clicked, this, [this] {
        if (m_parts.vendorPage)
            m_platform.shell->openUrl(m_parts.vendorPage(QStringLiteral("soft.htm?url=3")));
    });
}

void SellerCircleBinder::bindForm() {
    PublishPanel *f = m_parts.form;
    connect(m_parts.panel->Button46, &QPushButton::clicked, this, &SellerCircleBinder::Button46Click);
    connect(f->Button47, &QPushButton::clicked, this, &SellerCircleBinder::Button47Click);
    connect(f->Button48, &QPushButton::clicked, this, &SellerCircleBinder::Button48Click);
    // An automatic publish is skipped while the form is open, so half-edited values are not sent.
    // It takes the same path as the button.
    connect(m_circle, &SellerCircle::autoPublishDue, this, [this, f] {
        if (f->isHidden() && f->autoPublishBox->isChecked())
            Button47Click();
    });
    // An accepted publish ends like the close button: the form is hidden and its values are saved.
    connect(m_circle, &SellerCircle::publishAccepted, this, &SellerCircleBinder::Button48Click);
}

// Focus changes only update the header and then go on to the grid. Return, Enter and Space are
// consumed, even when StringGrid4KeyDown() decides to do nothing, so the grid never acts on them
// itself.
bool SellerCircleBinder::eventFilter(QObject *watched, QEvent *event) {
    SellerCirclePanel *p = m_parts.panel;
    if (watched == p->StringGrid4) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            p->setHeader(p->ComboBox10->currentIndex(), event->type() == QEvent::FocusIn);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                StringGrid4KeyDown(key);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void SellerCircleBinder::StringGrid4KeyDown(int key) {
    if (m_circle->loading())
        return;
    SellerCirclePanel *p = m_parts.panel;
    if (key == Qt::Key_Space) {
        p->ComboBox10->setGeometry(320, 9, p->StringGrid4->colWidth(0) - 7, p->ComboBox10->height());
        p->ComboBox10->show();
        p->ComboBox10->raise();
        return;
    }
    const int row = m_circle->selectedRow();
    if (!SellerCircle::validRow(row))
        return;
    // A report is not taken back: Enter alone must not send one.
    if (m_platform.dialogs->confirmCancelDefault(m_parts.window, QStringLiteral("确定要举报 ") +
                                                                     m_circle->record(row).txt +
                                                                     QStringLiteral(" 吗？")))
        m_circle->reportSelected();
}

void SellerCircleBinder::showPage(const QString &html) {
    platform::BrowserView *view = m_parts.browser ? m_parts.browser() : nullptr;
    if (!view)
        return;
    // Connects once per view, since a second connection would handle each navigation twice. The
    // QPointer becomes null when the view is destroyed, so a newly created one is connected again.
    if (m_connectedBrowser != view) {
        m_connectedBrowser = view;
        connect(view, &platform::BrowserView::navigationRequested, this,
                [this](const QUrl &url, bool &cancel) {
                    const QString address = url.toString();
                    // The blank page may load normally; every other address is cancelled in the
                    // view and handed to the circle, which decides what happens with it.
                    if (address == QLatin1String("about:blank"))
                        return;
                    cancel = true;
                    m_circle->WebBrowser1BeforeNavigate2(address);
                });
    }
    // A page written with a local base may not load remote pictures: the folder only for the local
    // stand-in picture.
    view->setHtml(html, html.contains(QLatin1String("file://")) ? m_folder : QString());
}

// The values are matched to the struct's fields by position, and four of them are texts, so a
// changed order would still compile but mix up the fields.
circle::PublishForm SellerCircleBinder::formValues() const {
    const PublishPanel *f = m_parts.form;
    return {f->titleEdit->text(), f->pictureEdit->text(), f->linkEdit->text(), f->priceEdit->text(),
            f->categoryBox->currentIndex()};
}

void SellerCircleBinder::Button46Click() {
    QWidget *f = m_parts.form;
    const QWidget *over = f->parentWidget() ? f->parentWidget() : m_parts.window;
    // Centred, then raised by 100 pixels: a 430×230 form over a 900×600 parent lands at x = 235, y
    // = 85. A child's position is relative to its parent, so the parent's size is preferred to the
    // window's.
    f->move((over->width() - f->width()) / 2, (over->height() - f->height()) / 2 - 100);
    f->show();
    f->raise();
}

void SellerCircleBinder::Button47Click() {
    PublishPanel *f = m_parts.form;
    circle::PublishForm form = formValues();
    const circle::PublishCheck check = m_circle->Button47Click(form, f->isVisible());
    f->pictureEdit->setText(form.picture);
    f->linkEdit->setText(form.link);
    f->priceEdit->setText(form.price);
    if (!check.message.isEmpty())
        m_platform.dialogs->information(m_parts.window, check.message);
}

// Saves on every close, whether or not anything was published. Hiding does not clear the controls,
// so their values can still be read afterwards.
void SellerCircleBinder::Button48Click() {
    m_parts.form->hide();
    m_circle->saveForm(formValues(), m_parts.form->autoPublishBox->isChecked());
}
