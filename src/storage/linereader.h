#pragma once
// A file's lines as raw bytes, read a block at a time and split where splitLines splits them (CR LF,
// LF or CR; a final break makes no empty last line), so that a file of a million lines is never held
// whole.

#include <QByteArrayView>
#include <QString>
#include <functional>

// Calls line for each line in order until it returns false. False when the file cannot be read.
bool forEachRawLine(const QString &path, const std::function<bool(QByteArrayView)> &line);
