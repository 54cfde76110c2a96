#pragma once
// What the product page editor works on, without its windows: the open product's page (the lines of
// 0.txt) with its sections, the section being edited, the section chooser's entries, the editing
// target, and the editor's operations on them — adding, opening, committing and deleting sections and
// items, the CSV group line. The editor window binds its controls to this.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class PageDocument {
public:
    // The chooser's first entry: the page's source instead of a section.
    static const QString &sourceEntry();   // "显示源代码"
    static const QString &freeCodeEntry(); // "自由代码"

    // Start-up lists of the workspace (program folder ending in "/").
    static QStringList templateNames(const QString &workspace); // "自由代码", then mb/*.ini names
    static QStringList csvGroups(const QString &workspace);     // "CSV", then mb/*.csv names
    static QStringList commonImages(const QString &workspace);  // "@" + image/ file names

    // Opens a product's page: the lines of 0.txt (as the page data gives them) and the chooser entries
    // taken from its section headers.
    void open(const QStringList &pageLines);

    const QStringList &page() const { return m_page; }
    const QStringList &chooser() const { return m_chooser; }
    const QStringList &section() const { return m_section; }

    // Adds a section from a template's lines (or a free-code section when templateLines is null) after
    // the section chosen at chooserIndex; stamp makes the name unique. Returns the new section's
    // chooser index, or -1 when the template is missing or empty.
    int addSection(const QString &templateName, const QStringList *templateLines, int chooserIndex,
                   const QString &stamp);

    // Makes the section at chooserIndex the current section (index 0: none) and returns its name.
    QString openSection(int chooserIndex);
    static bool isFreeCode(const QString &sectionName) { return sectionName.contains(u'*'); }

    // The grid rows of the current section: key and the value's first 10 characters + "...".
    struct GridRow {
        QString key;
        QString shown;
    };
    QList<GridRow> gridRows() const;

    // The value of an item, as the text editor shows it, and whether it keeps its line breaks.
    struct ItemValue {
        QString key;
        QStringList lines;
        bool keepBreaks = false;
        bool image = false; // the key holds an "i": offer the image pickers
    };
    // row: an index into gridRows(); nothing for a row without a key.
    std::optional<ItemValue> item(int row) const;

    enum class Commit { Done, Ignored, SectionMissing };
    // Commits an item of the section at chooserIndex (the text editor's lines).
    Commit commitItem(const QString &key, QStringList lines, bool keepBreaks, int chooserIndex);
    // Replaces a free-code section's body.
    Commit commitFreeCode(const QString &sectionName, const QStringList &lines);

    // Deletes the section at chooserIndex (> 0) from the page and the chooser.
    bool deleteSection(int chooserIndex);
    // Deletes the whole page: it becomes the single line "CSV".
    void deleteAll();

    // The page's group line ("" when the page has none: empty, or its first line holds "{").
    QString groupLine() const;
    // Makes name the page's group line.
    void setGroup(const QString &name);

private:
    // Index of the page line equal to "{" + name + "}", or -1.
    qsizetype headerOf(const QString &name) const;
    qsizetype footerAfter(qsizetype header, const QString &name) const;
    static bool refused(const QStringList &lines);

    QStringList m_page;
    QStringList m_chooser;
    QStringList m_section;
};

// The common image gallery page (100 images a page) and the links of the pages the editor writes.
namespace gallery {

inline constexpr int kPerPage = 100;

// Shown size of a thumbnail: natural when neither side exceeds 150, else the longer side 150 and the
// other scaled, truncated, plus 1; a square 150 × 150.
QSize thumbnailSize(const QSize &natural);
// The page for the images (names without "@") of page p; natural sizes by name; imageFolder ends in "/".
QString page(const QStringList &images, int page, const QString &imageFolder,
             const std::function<QSize(const QString &name)> &naturalSize);
// The sealed code of an image name in an "img:" link, and back ("" when it does not decode).
QString code(const QString &name);
QString name(const QString &code);

// What a navigation request of the editor's browser asks for.
struct Navigation {
    enum Kind { Allow, Cancel, GalleryPage, Crop, PickImage } kind = Cancel;
    int pageNumber = 0;
    QList<int> crop; // the four numbers after "copy:"
    QString image;   // the decoded image name
};
Navigation classify(QString address);

} // namespace gallery
