#pragma once
// A throw-away program folder for tests: fixtures are copied in from tests/fixtures/<name>, files are
// written and read back as bytes. Paths given to it are relative to the workspace and use "/".

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestWorkspace {
public:
    TestWorkspace();
    ~TestWorkspace();
    TestWorkspace(const TestWorkspace &) = delete;
    TestWorkspace &operator=(const TestWorkspace &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // The workspace folder, ending in "/".
    QString path() const;
    // The absolute path of a file or folder inside the workspace.
    QString file(const QString &relative) const;

    // Copies tests/fixtures/<name> (a folder, recursively, or a single file) into the workspace.
    bool copyFixture(const QString &name, const QString &targetRelative = {});
    // Writes bytes, creating folders on the way.
    bool write(const QString &relative, const QByteArray &bytes);
    bool mkdir(const QString &relative);
    // The file's bytes, or an empty array when it cannot be read.
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;

    // Makes this folder the program folder (QUILLMART_HOME) until the workspace is destroyed.
    void useAsProgramFolder();

    static QString fixturesFolder();

private:
    QTemporaryDir m_dir;
    bool m_setHome = false;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};
