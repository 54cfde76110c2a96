// The seller circle panel bound to its logic with fake platform services: the grid shows the rows with
// their colours, keys and clicks on the grid become the right requests, the publish form follows the
// service's answer.

#include "support/fakeplatform.h"
#include "support/namedchild.h"

#include "shared/ui/stringgrid.h"
#include "shell/sellercircle.h"
#include "shell/ui/publishpanel.h"
#include "shell/ui/sellercirclebinder.h"
#include "shell/ui/sellercirclepanel.h"
#include "shop/session.h"
#include "storage/ansi.h"
#include "storage/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Checks the panel, the publish form and the binder that joins them to the SellerCircle logic,
// without a server. init() builds a fresh window with these parts for each test and records what
// the logic wants to send; the tests feed the service's replies in by hand. Results are read from
// the grid, the recorded requests, the fake dialogs and shell, and the ads.txt file. Tests that
// look at rows must call loadTen() first, and dialog answers must be queued before the input that
// raises the dialog.
class TestSellerCirclePanel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void gridShowsRowsAndTheTimerTurns();
    void enterReportsOnlyWhenConfirmed_data();
    void enterReportsOnlyWhenConfirmed();
    void doubleClickOpensAndCounts();
    void publishFormClosesOnAcceptance();

private:
    QStringList sent(int type) const;
    void loadTen();

    // One folder for the whole run: files written by one test are still there in the next, so
    // init() has to reset what matters.
    QTemporaryDir m_dir;
    FakePlatform m_fake;
    Session m_session;
    // The panel, form and binder are created on this window, so the raw pointers below are valid
    // only between init() and cleanup().
    std::unique_ptr<QWidget> m_window;
    SellerCirclePanel *m_panel = nullptr;
    PublishPanel *m_form = nullptr;
    SellerCircleBinder *m_binder = nullptr;
    // Request type and text, in the order the logic emitted them.
    QList<QPair<int, QString>> m_sent;
};

void TestSellerCirclePanel::init() {
    // New fakes for each test, so the exact counts of dialogs and opened addresses start from
    // zero.
    m_fake = makeFakePlatform();
    // The binder is given the address of this member, so a test can still change the session after
    // init(), as the publish test does.
    m_session = Session();
    m_session.merchant = QStringLiteral("10001");
    m_sent.clear();
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 600);
    m_panel = new SellerCirclePanel(m_window.get());
    m_form = new PublishPanel(m_window.get());
    const QString folder = m_dir.path() + QLatin1Char('/');
    QDir().mkpath(folder + QStringLiteral("default"));
    // Puts the file back to one line, because the publish test leaves seven lines in the shared
    // folder.
    saveTextFile(folder + QStringLiteral("ads.txt"), {QStringLiteral("0")});
    SellerCircleBinder::Parts parts{m_panel, m_form, m_window.get(), [] { return nullptr; }, {}};
    m_binder = new SellerCircleBinder(parts, folder, &m_session, nullptr, m_fake.bundle, m_window.get());
    // Connected before any test calls start(), so the first requests are recorded too.
    connect(m_binder->circle(), &SellerCircle::requestReady, this, [this](int type, const QString &text) {
        m_sent.append({type, text});
    });
    m_window->show();
}

void TestSellerCirclePanel::cleanup() {
    // The window and the binder on it go first, before the next init() replaces the fakes and the
    // session they were given.
    m_window.reset();
}

// Filters by type so that a test can compare one kind of request without regard to others sent in
// between.
QStringList TestSellerCirclePanel::sent(int type) const {
    QStringList out;
    for (const auto &[t, text] : m_sent)
        if (t == type)
            out << text;
    return out;
}

void TestSellerCirclePanel::loadTen() {
    m_binder->start();
    for (int r = 0; r < 10; ++r)
        m_binder->circle()->handleRowReply(ansi::fromUnicode(
            QStringLiteral("%1}http://127.0.0.1/p.png}http://127.0.0.1/s/%1}广告%2}%2元}-#00AA00{%2-%1")
                .arg(100 + r)
                .arg(r)));
}

void TestSellerCirclePanel::gridShowsRowsAndTheTimerTurns() {
    loadTen();
    StringGrid *grid = namedChild<StringGrid>(m_panel, "StringGrid4");
    QCOMPARE(grid->text(3, 0), QStringLiteral("广告3"));
    QCOMPARE(grid->text(3, 1), QStringLiteral("3元"));
    const QModelIndex title = grid->model()->index(3, 0);
    QCOMPARE(title.data(Qt::ForegroundRole).value<QColor>(), QColor(0x00, 0xAA, 0x00));
    QCOMPARE(grid->model()->index(3, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0xFF, 0x29, 0x00));
    QVERIFY(m_binder->timer()->isActive());
    QCOMPARE(m_binder->timer()->interval(), SellerCircle::kRotatingInterval);
    QCOMPARE(grid->current().row, 0);
    // The ad timer drives the logic: hurried, one turn moves the selection on (stopped after that one, so
    // further turns cannot wrap it round before it is looked at).
    QSignalSpy turned(m_binder->timer(), &QTimer::timeout);
    m_binder->timer()->start(1);
    QVERIFY(turned.wait(5000));
    m_binder->timer()->stop();
    QVERIFY(grid->current().row > 0);
}

// The same key press is run with both answers, so the cancel row shows that the request hangs on
// the answer and not on the key.
void TestSellerCirclePanel::enterReportsOnlyWhenConfirmed_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("cancel") << false;
}

void TestSellerCirclePanel::enterReportsOnlyWhenConfirmed() {
    QFETCH(bool, confirm);
    loadTen();
    m_fake.dialogs->answers.enqueue(confirm);
    namedChild<StringGrid>(m_panel, "StringGrid4")->setFocus();
    QTest::keyClick(namedChild<StringGrid>(m_panel, "StringGrid4"), Qt::Key_Return);
    QCOMPARE(m_fake.dialogs->texts(FakeDialogs::Confirm),
             QStringList{QStringLiteral("确定要举报 广告0 吗？")});
    QVERIFY(m_fake.dialogs->shown.first().cancelIsDefault);
    QCOMPARE(sent(9).size(), confirm ? 1 : 0);
    QCOMPARE(m_fake.dialogs->texts(FakeDialogs::Information).size(), confirm ? 1 : 0);
}

void TestSellerCirclePanel::doubleClickOpensAndCounts() {
    loadTen();
    StringGrid *grid = namedChild<StringGrid>(m_panel, "StringGrid4");
    const QRect cell = grid->cellArea(2, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(m_fake.shell->openedUrls, QStringList{QStringLiteral("http://127.0.0.1/s/102")});
    QCOMPARE(sent(7), QStringList{QStringLiteral("102")});
}

void TestSellerCirclePanel::publishFormClosesOnAcceptance() {
    m_session.certified = QStringLiteral("1");
    m_session.sessionSecret = QStringLiteral("ABCD1234");
    namedChild<QPushButton>(m_panel, "Button46")->click();
    QVERIFY(m_form->isVisible());
    namedChild<QLineEdit>(m_form, "titleEdit")->setText(QStringLiteral("我的好货"));
    namedChild<QComboBox>(m_form, "categoryBox")->setCurrentIndex(4);
    namedChild<QPushButton>(m_form, "Button47")->click();
    QCOMPARE(sent(8), QStringList{QStringLiteral("10001}http://}http://}我的好货}☆}{ABCD1234-04")});
    QCOMPARE(namedChild<QLineEdit>(m_form, "priceEdit")->text(), QStringLiteral("☆"));
    m_binder->circle()->handlePublishReply("7");
    QVERIFY(m_form->isHidden());
    const QStringList ads = readTextLines(m_dir.filePath(QStringLiteral("ads.txt")));
    QCOMPARE(ads, (QStringList{"0", "0", "我的好货", "http://", "http://", "4", "☆"}));

    // Escape in a field closes the form as its close button does, keeping what was typed.
    namedChild<QPushButton>(m_panel, "Button46")->click();
    QVERIFY(m_form->isVisible());
    namedChild<QLineEdit>(m_form, "titleEdit")->setText(QStringLiteral("新标题"));
    QTest::keyClick(namedChild<QLineEdit>(m_form, "titleEdit"), Qt::Key_Escape);
    QVERIFY(m_form->isHidden());
    QCOMPARE(readTextLines(m_dir.filePath(QStringLiteral("ads.txt"))).value(2), QStringLiteral("新标题"));
}

QTEST_MAIN(TestSellerCirclePanel)
#include "tst_sellercirclepanel.moc"
