#pragma once
// Fills the placeholders of one row of a CSV group so that the row stays valid CSV whatever the values
// hold: inside a quoted cell a value's quotes are doubled; a value that needs quoting in an unquoted cell
// turns that whole cell into a quoted one.

#include <QString>
#include <functional>

// valueOf gets the placeholder's character ('#', '$', '!' or '.') and returns its plain text.
QString FillListingRow(const QString &row, const std::function<QString(QChar)> &valueOf);
