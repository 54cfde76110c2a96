#include "updater/scriptrunner.h"

#include "platform/platform.h"
#include "storage/codecs.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"
#include "updater/confine.h"
#include "updater/extractor.h"
#include "updater/updatelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace updater {

namespace {

constexpr int kBarWidth = 400;

QString failedFile(const QString &path) {
    return QStringLiteral("更新文件失败：%1，请关闭其他程序后重新运行升级程序继续更新！").arg(path);
}

// rename replaces an existing target in one step, so a reader finds either the old file or the new
// one.
bool replaceByRename(const QString &from, const QString &to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool isFileLocked(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    // A missing file or a folder counts as not locked; other errors, such as a running program or
    // missing rights, count as locked.
    if (fd < 0)
        return errno != ENOENT && errno != EISDIR;
    // LOCK_NB makes the test return at once instead of waiting for the holder. A lock gained here
    // ends with the close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

ScriptRunner::ScriptRunner(const QString &programFolder, platform::Shell *shell, Extractor *extractor,
                           QObject *parent)
    : QObject(parent), m_folder(programFolder), m_selfPath(programFolder + QStringLiteral("updater")),
      m_shell(shell), m_extractor(extractor) {}

QString ScriptRunner::upTxt() const {
    return Workspace(m_folder).updateScriptFile();
}
QString ScriptRunner::upPos() const {
    return Workspace(m_folder).scriptPositionFile();
}

bool ScriptRunner::hasSavedScript(const QString &programFolder) {
    return QFileInfo::exists(Workspace(programFolder).updateScriptFile());
}

void ScriptRunner::start(const QStringList &script, int firstLine) {
    m_script = script;
    m_i = m_s = qBound(0, firstLine, int(script.size()));
    m_busy = false;
    m_wait = 0;
    m_running = true;
    QDir().mkpath(Workspace(m_folder).updateFolder());
    saveTextFile(upTxt(), m_script);
    saveJournal(m_i);
}

bool ScriptRunner::resume() {
    // Packages checked in an earlier run may have changed since, so a resumed script reads their
    // CRC again.
    m_verified.clear();
    QStringList script;
    if (!loadTextFile(upTxt(), script))
        return false;
    // A missing or unreadable position counts as 0, which starts the script from its first line.
    const int done = readTextLines(upPos()).value(0).trimmed().toInt();
    start(script, done);
    return true;
}

void ScriptRunner::saveJournal(int finishedLines) {
    saveTextFile(upPos(), {QString::number(finishedLines)});
}

void ScriptRunner::clearJournal() {
    // up.txt is what marks a saved script, so it goes first; a position left alone is ignored by
    // resume.
    QFile::remove(upTxt());
    QFile::remove(upPos());
}

void ScriptRunner::stop(const QString &message) {
    m_running = false;
    m_busy = false;
    emit failed(message);
}

void ScriptRunner::tick() {
    if (!m_running)
        return;
    const int n = int(m_script.size());
    if (m_i == m_s) {
        // Set before the line runs, so that an extractor calling back at once can clear it without
        // being overruled afterwards.
        m_busy = true;
        switch (runLine(m_i)) {
        case Outcome::Done:
            m_busy = false;
            ++m_s;
            break;
        case Outcome::Busy:
            ++m_s;
            break;
        // m_s stays equal to m_i, so the same line runs again on the next tick.
        case Outcome::Again:
            m_busy = false;
            break;
        case Outcome::Stop:
            // stop or selfReplace has already settled the state and the journal; nothing may be
            // advanced here.
            return;
        }
        emit caption(QString::number(m_s) + QLatin1Char(',') + QString::number(m_i));
        return;
    }
    if (m_busy)
        return;
    emit barWidth(n > 0 ? (m_i + 1) * kBarWidth / n : kBarWidth);
    ++m_i;
    m_s = m_i;
    // Written one tick after the line's work is done. An interruption in between makes that line
    // run again, so commands should tolerate being repeated.
    saveJournal(m_i);
    if (m_i >= n) {
        emit barWidth(kBarWidth);
        m_running = false;
        clearJournal();
        emit finished();
    }
}

void ScriptRunner::secondTick() {
    if (m_wait <= 0)
        return;
    // "8|3|text" sets m_wait to 3, and the third call releases the line.
    if (--m_wait == 0)
        m_busy = false;
}

ScriptRunner::Outcome ScriptRunner::runLine(int index) {
    if (index >= m_script.size())
        return Outcome::Done;
    const ScriptLine line = parseScriptLine(m_script[index]);
    QString bad;
    if (!scriptLinePathsConfined(line, m_folder, &bad)) {
        stop(QStringLiteral("更新脚本中的路径超出程序目录：%1，更新已停止！").arg(bad));
        return Outcome::Stop;
    }
    switch (line.command.unicode()) {
    case '0': {
        bool ok = false;
        const int version = line.arg(0).trimmed().toInt(&ok);
        if (!ok || !writeVersionLine(m_folder, 0, QString::number(version))) {
            stop(failedFile(QStringLiteral("update/vs.ini")));
            return Outcome::Stop;
        }
        return Outcome::Done;
    }
    case '1':
        return extract(*confinedPath(m_folder, line.arg(0)), *confinedPath(m_folder, line.arg(1)));
    case '7':
        if (isFileLocked(*confinedPath(m_folder, line.arg(0)))) {
            emit status(line.arg(1));
            return Outcome::Again;
        }
        return Outcome::Done;
    case '8': {
        emit status(line.arg(1));
        m_wait = qMax(0, line.arg(0).trimmed().toInt());
        return m_wait > 0 ? Outcome::Busy : Outcome::Done;
    }
    case '9':
        if (m_packaged) {
            emit status(QString::fromUtf16(kPackagedNote));
            return Outcome::Done;
        }
        return selfReplace(line, index);
    case 'A':
        return startProgram(line);
    default:
        return runFileCommand(line);
    }
}

ScriptRunner::Outcome ScriptRunner::runFileCommand(const ScriptLine &line) {
    // Unknown commands also arrive here, and their arguments were not checked, so the first may
    // have no value.
    const QString a = confinedPath(m_folder, line.arg(0)).value_or(QString());
    const QString b = line.pathArgs() > 1 ? *confinedPath(m_folder, line.arg(1)) : QString();
    bool ok = true;
    switch (line.command.unicode()) {
    case '2':
        // A move already made (the line ran before an interruption) is done.
        ok = (!QFileInfo::exists(a) && QFileInfo::exists(b)) || replaceByRename(a, b);
        break;
    case '3': {
        // The copy is made beside the target and renamed over it, so an interrupted copy never
        // leaves a half-written target. QFile::copy refuses an existing file, hence the removal of
        // a leftover first.
        const QString temp = b + QStringLiteral(".qmnew");
        QFile::remove(temp);
        ok = QFile::copy(a, temp) && replaceByRename(temp, b);
        if (!ok)
            QFile::remove(temp);
        break;
    }
    case '4':
        // exists follows links and reports a dangling one as absent, so links are tested
        // separately. A file already gone counts as deleted.
        ok = !QFileInfo(a).isSymLink() && !QFileInfo::exists(a) ? true : QFile::remove(a);
        break;
    case '5':
        ok = QDir().mkpath(a);
        break;
    case '6':
        // For a link only the link is removed, not the contents of the folder it points to.
        ok = QFileInfo(a).isSymLink() ? QFile::remove(a)
                                      : (!QFileInfo::exists(a) || QDir(a).removeRecursively());
        break;
    default:
        return Outcome::Done; // unknown commands are skipped
    }
    if (!ok) {
        // Moves and copies report their target, the other commands their only path.
        stop(failedFile(
            line.arg(line.command == QLatin1Char('2') || line.command == QLatin1Char('3') ? 1 : 0)));
        return Outcome::Stop;
    }
    return Outcome::Done;
}

ScriptRunner::Outcome ScriptRunner::extract(const QString &archive, const QString &folder) {
    // A package is named by its own CRC text: one that no longer matches is never opened.
    static const QRegularExpression kPackage(QStringLiteral("^([0-9A-F]{8})\\.upd$"));
    const auto m = kPackage.match(QFileInfo(archive).fileName());
    // "0A1B2C3D.upd" must have the CRC text 0A1B2C3D. Archives named otherwise are extracted
    // without this comparison.
    if (m.hasMatch() && !m_verified.contains(archive) && CrcFile(archive) != m.captured(1)) {
        QFile::remove(archive);
        stop(QStringLiteral("校验文件出错，请稍后重试！"));
        return Outcome::Stop;
    }
    QPointer<ScriptRunner> self(this);
    m_extractor->extract(archive, folder, [self](bool ok, const QString &) {
        // The result can arrive after the runner is gone or has stopped; it must not change the
        // state then.
        if (!self || !self->m_running)
            return;
        if (!ok) {
            self->stop(QStringLiteral("解压更新文件出错，请稍后重新运行升级程序继续更新！"));
            return;
        }
        self->m_busy = false;
    });
    return Outcome::Busy;
}

ScriptRunner::Outcome ScriptRunner::selfReplace(const ScriptLine &line, int index) {
    const QString crc = line.arg(0).trimmed();
    const QString parameter = line.arg(1).trimmed();
    const QString bf = m_folder + QStringLiteral("update.bf");
    // Nothing to do when update.bf is not the announced file, or when the updater already has that
    // CRC, as after a completed swap.
    if (CrcFile(bf) != crc || CrcFile(m_selfPath) == crc)
        return Outcome::Done;
    m_running = false;
    // With "1" the script goes on after this line at the next start. The position is saved now
    // because this run ends with the handover.
    if (parameter == QLatin1String("1"))
        saveJournal(index + 1);
    else
        clearJournal();
    if (!m_shell || !m_shell->startProgram(m_folder, QStringLiteral("upd.exe"), {parameter})) {
        stop(QStringLiteral("无法启动upd，升级程序未能替换，请稍后重新运行升级程序！"));
        return Outcome::Stop;
    }
    emit handedOver();
    return Outcome::Stop;
}

ScriptRunner::Outcome ScriptRunner::startProgram(const ScriptLine &line) {
    QString program = line.arg(0).trimmed();
    program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The shell gets the name relative to m_folder, so "$/app" becomes "app".
    while (program.startsWith(QLatin1Char('$')) || program.startsWith(QLatin1Char('/')))
        program.remove(0, 1);
    // Splitting the line also cut "|" inside the parameters; joining restores it, so "A|$app|-m
    // a|b" passes "-m" and "a|b".
    const QStringList params = QProcess::splitCommand(line.args.mid(1).join(QLatin1Char('|')));
    if (!m_shell || !m_shell->startProgram(m_folder, program, params))
        emit status(QStringLiteral("无法启动程序：%1").arg(line.arg(0)));
    // A program that does not start is only reported; the script continues.
    return Outcome::Done;
}

} // namespace updater
