#pragma once
// Controls as a test reaches them: by object name, as a user's tool would.

#include <QObject>
#include <QString>

// The named child of root; a missing one ends the test run, since every later check would be void.
template <class T> T *namedChild(const QObject *root, const char *name) {
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control named %s under %s", name, qPrintable(root->objectName()));
    return found;
}
