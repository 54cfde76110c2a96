#pragma once
// The install script's step clock. tick() is Timer1 (one call per step tick) and secondTick() is Timer2
// (the wait command's countdown); the window drives both, tests call them directly.
//
// While a script runs it is kept as update/up.txt, and the number of finished lines as update/up.pos,
// so an interrupted install resumes at the line it had reached and no finished line runs twice.

#include "updater/scriptline.h"

#include <QObject>
#include <QStringList>

namespace platform {
class Shell;
}

namespace updater {

// Said by an installed copy, whose program files only the package manager changes.
inline constexpr auto kPackagedNote = u"程序更新请使用系统的软件包管理器";

class Extractor;

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    // programFolder ends in "/". selfPath is the running updater's program file.
    ScriptRunner(const QString &programFolder, platform::Shell *shell, Extractor *extractor,
                 QObject *parent = nullptr);

    void setSelfPath(const QString &path) { m_selfPath = path; }
    // Packages whose CRC was checked just before this run: extraction need not read them twice.
    void setVerifiedPackages(const QStringList &paths) { m_verified = paths; }
    // The programs come from the system's package manager: the updater is never replaced, only the
    // workspace's files are installed.
    void setPackagedPrograms(bool packaged) { m_packaged = packaged; }

    // Saves the journal and starts at line firstLine.
    void start(const QStringList &script, int firstLine = 0);
    // Loads update/up.txt and update/up.pos; false when there is no saved script.
    bool resume();
    static bool hasSavedScript(const QString &programFolder);

    void tick();
    void secondTick();

    bool running() const { return m_running; }
    bool waiting() const { return m_wait > 0; }
    int stepIndex() const { return m_i; }
    const QStringList &script() const { return m_script; }

signals:
    void status(const QString &text);
    void barWidth(int width);
    void caption(const QString &text);
    // The script has run to its end; the window closes.
    void finished();
    // A line could not be carried out; the script stops and stays saved for the next start.
    void failed(const QString &message);
    // The updater hands over to upd and closes.
    void handedOver();

private:
    enum class Outcome { Done, Busy, Again, Stop };
    Outcome runLine(int index);
    Outcome runFileCommand(const ScriptLine &line);
    Outcome extract(const QString &archive, const QString &folder);
    Outcome selfReplace(const ScriptLine &line, int index);
    Outcome startProgram(const ScriptLine &line);
    void stop(const QString &message);
    void saveJournal(int finishedLines);
    void clearJournal();
    QString upTxt() const;
    QString upPos() const;

    QString m_folder;
    QString m_selfPath;
    platform::Shell *m_shell;
    Extractor *m_extractor;
    QStringList m_script;
    QStringList m_verified;
    bool m_packaged = false;
    int m_i = 0;
    int m_s = 0;
    bool m_busy = false;
    bool m_running = false;
    int m_wait = 0;
};

// True when the file exists and another program holds it: it cannot be opened for reading and writing,
// or someone holds a lock on it (a running program file cannot be opened for writing at all).
bool isFileLocked(const QString &path);

} // namespace updater
