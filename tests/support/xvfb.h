#pragma once
// An Xvfb of our own on a display it picks itself (-displayfd), stopped when the object goes. For tests
// that need a real X server: global hot keys, input typed with xdotool.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

class Xvfb {
public:
    bool start() {
        const QString program = QStandardPaths::findExecutable("Xvfb");
        int fds[2];
        if (program.isEmpty() || pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const QByteArray exe = program.toLocal8Bit(), fd = QByteArray::number(fds[1]);
            execl(exe.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1920x1080x24",
                  "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        pollfd p{fds[0], POLLIN, 0};
        while (m_pid > 0 && !number.endsWith('\n') && poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        close(fds[0]);
        if (number.trimmed().isEmpty())
            return false;
        display = ":" + number.trimmed();
        return true;
    }
    ~Xvfb() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Xvfb() = default;
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    // Points this process's X clients (and xdotool) at the server; false when it did not start.
    static bool startFor(Xvfb &server) {
        if (!server.start())
            return false;
        qputenv("DISPLAY", server.display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }

    QByteArray display;

private:
    pid_t m_pid = -1;
};

// Presses keys on the X server as a user would: "xdotool key shift+a ctrl+alt+z".
inline void xdotoolKey(const QStringList &keys) {
    QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
}
