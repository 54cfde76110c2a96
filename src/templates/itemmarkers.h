#pragma once
// Puts the item values of a template section in place of their "<!--key-->" markers.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

// Views into text that outlives the substitution (the page's lines, or values made for it).
struct ItemValue {
    QStringView key;
    QStringView value;
};

// Items are applied in order, each replacing every occurrence of its marker in every line, so a value
// that brings in the marker of a later item is filled too, and of two items with one key the first
// wins. The result is that of one replace-all per item and line, but each line is searched once for
// the markers it holds (again only after a value changed it). total: the lines' total length, kept
// within kMaxTextLength.
void SubstituteItems(QStringList &lines, std::span<const ItemValue> items, qsizetype &total);
