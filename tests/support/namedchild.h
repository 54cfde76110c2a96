#pragma once
// Controls as a test reaches them: by object name, as a user's tool would.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

// The named child of root; a missing one ends the test run, since every later check would be void.
template <class T> T *namedChild(const QObject *root, const char *name) {
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control named %s under %s", name, qPrintable(root->objectName()));
    return found;
}

// As namedChild, but the name must be unique under root: a window holds several panels whose
// controls may share a name, and picking the wrong one would test the wrong control.
template <class T> T *uniqueChild(const QObject *root, const char *name) {
    const QList<T *> found = root->findChildren<T *>(QString::fromLatin1(name));
    if (found.size() != 1)
        qFatal("%d controls named %s under %s", int(found.size()), name, qPrintable(root->objectName()));
    return found.front();
}
template <class T, class W> T *uniqueChild(const std::unique_ptr<W> &root, const char *name) {
    return uniqueChild<T>(root.get(), name);
}
