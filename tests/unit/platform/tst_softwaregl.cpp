/*
 * Checks two pure decisions: whether GL would be drawn in software, given a set of Facts, and
 * which switches the web engine then starts with, given the user's own. The facts are handed in as
 * a plain struct, so the tables cover desktops the test machine does not have and need no display.
 */
#include "platform/softwaregl.h"

#include <QTest>

using platform::softwaregl::Facts;

class TestSoftwareGl : public QObject {
    Q_OBJECT
private slots:
    void softwareOnly_data();
    void softwareOnly();
    void engineSwitches_data();
    void engineSwitches();
};

// Lets Facts be stored in a QVariant, which the test table's columns need.
Q_DECLARE_METATYPE(Facts)

namespace {

// A desktop with a GPU its X server renders on directly.
Facts gpuDesktop() {
    Facts f;
    f.renderDevice = true;
    f.onX11 = true;
    f.serverRendersDirect = true;
    return f;
}

// Applies one change to a fresh GPU desktop, so each row shows which fact tips the answer.
Facts with(std::function<void(Facts &)> change) {
    Facts f = gpuDesktop();
    change(f);
    return f;
}

} // namespace

void TestSoftwareGl::softwareOnly_data() {
    QTest::addColumn<Facts>("facts");
    QTest::addColumn<bool>("software");
    QTest::newRow("gpu desktop") << gpuDesktop() << false;
    // Off X11 the server's direct rendering does not count: false here still means hardware, while
    // the same false on X11 below means software.
    QTest::newRow("wayland with a gpu")
        << with([](Facts &f) { f.onX11 = f.serverRendersDirect = false; }) << false;
    QTest::newRow("no device node") << with([](Facts &f) { f.renderDevice = false; }) << true;
    QTest::newRow("server without direct rendering (Xvfb)")
        << with([](Facts &f) { f.serverRendersDirect = false; }) << true;
    QTest::newRow("LIBGL_ALWAYS_SOFTWARE=1") << with([](Facts &f) { f.libglAlwaysSoftware = "1"; }) << true;
    // The value matters and not just its presence: 0 leaves the GPU in use.
    QTest::newRow("LIBGL_ALWAYS_SOFTWARE=0") << with([](Facts &f) { f.libglAlwaysSoftware = "0"; }) << false;
    QTest::newRow("GALLIUM_DRIVER=llvmpipe") << with([](Facts &f) { f.galliumDriver = "llvmpipe"; }) << true;
    QTest::newRow("GALLIUM_DRIVER=iris") << with([](Facts &f) { f.galliumDriver = "iris"; }) << false;
    // The device node and the server are still fine in this row; the missing integration alone
    // decides.
    QTest::newRow("no GL integration") << with([](Facts &f) { f.xcbGlIntegration = "none"; }) << true;
}

void TestSoftwareGl::softwareOnly() {
    QFETCH(Facts, facts);
    QFETCH(bool, software);
    QCOMPARE(platform::softwaregl::softwareOnly(facts), software);
}

void TestSoftwareGl::engineSwitches_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("result");
    const QString ours = "--disable-gpu --disable-gpu-compositing";
    QTest::newRow("none") << QString() << ours;
    // Spaces alone count as nothing given, and they are not carried into the result.
    QTest::newRow("blank") << "  " << ours;
    // The input ends in a space, yet the result has just one between their switch and ours.
    QTest::newRow("kept and added to") << "--no-sandbox "
                                       << "--no-sandbox " + ours;
    // Theirs decide the GPU: left exactly as they are.
    QTest::newRow("their gpu choice") << "--ignore-gpu-blocklist"
                                      << "--ignore-gpu-blocklist";
    // One GL switch among others is enough: nothing is added, not even beside --no-sandbox.
    QTest::newRow("their GL") << "--no-sandbox --use-gl=egl"
                              << "--no-sandbox --use-gl=egl";
    QTest::newRow("their angle") << "--use-angle=swiftshader"
                                 << "--use-angle=swiftshader";
}

void TestSoftwareGl::engineSwitches() {
    QFETCH(QString, user);
    QFETCH(QString, result);
    QCOMPARE(platform::softwaregl::engineSwitches(user), result);
}

QTEST_GUILESS_MAIN(TestSoftwareGl)
#include "tst_softwaregl.moc"
