// The yardstick for the start-up benchmark: a QApplication with one 400×300 widget that reports its
// first paint and ends, like shopdesk under QUILLMART_PROBE_FIRST_PAINT. Built twice: bare, and linked
// with the web engine (QM_LINK_WEBENGINE) to show what loading those libraries alone costs.

#include <QApplication>
#ifdef QM_LINK_WEBENGINE
#include <QWebEngineProfile>
#endif
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Probe : public QObject {
public:
    explicit Probe(QWidget *window) : m_window(window) {}
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_seen && object->isWidgetType() &&
            static_cast<QWidget *>(object)->window() == m_window) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::puts("first-paint");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillmart"));
    window.setFixedSize(400, 300);
    Probe probe(&window);
    app.installEventFilter(&probe);
#ifdef QM_LINK_WEBENGINE
    // Never true; keeps the web engine libraries loaded at start, as in shopdesk.
    if (argc > 1000)
        QWebEngineProfile::defaultProfile();
#endif
    window.show();
    return app.exec();
}
