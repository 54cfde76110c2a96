#pragma once
// The description renderer: expands templates, modules, item values and image references of a
// product page into HTML. Workspace files are kept decoded between calls but checked against the disk
// at each render (once per batch inside a RenderBatch), so an edit takes effect at the next render.

#include "storage/workspacefiles.h"
#include "templates/productlookup.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FileReads;
class FileCache;

// Export: published addresses, modules' export part. Preview: local files, modules' preview part.
enum class RenderMode { Export, Preview };

// What the editing-management window is showing.
enum class SourceKind { Template, Page, Module, Head, Foot };

// The three lines of default/img.txt. A value shorter than 2 characters counts as not set.
struct ImageAddressSettings {
    QString productPattern = QStringLiteral("0"); // "[#]" item number, "[*]" file name
    QString commonFolder = QStringLiteral("0");
    QString pageFolder = QStringLiteral("0");

    static ImageAddressSettings load(const QString &workspace);
    static bool isSet(const QString &value) { return value.size() >= 2; }
};

// Removes the parameter lines of a module and fills its "[key]" placeholders with their values;
// returns the lines of the chosen part. A module without parameters is returned unchanged.
QStringList ApplyModuleParameters(const QStringList &lines, RenderMode part);

class TemplateEngine {
    friend class RenderBatch;

public:
    // workspace: the program folder; a trailing "/" is added when missing.
    explicit TemplateEngine(const QString &workspace, ImageAddressSettings settings = {},
                            const ProductLookup *products = nullptr);

    const QString &workspace() const { return m_files.folder(); }
    const ImageAddressSettings &settings() const { return m_settings; }
    void setSettings(const ImageAddressSettings &settings) { m_settings = settings; }

    // Module blocks and module markers expanded, modules taking the given part.
    QStringList ExpandTemplate(const QStringList &lines, RenderMode part) const;

    // The product's description as one text without line breaks; empty when there is nothing to
    // render or a template is missing. The first form reads 0.txt and img.txt of the product.
    QString RenderDescription(const QString &itemNo, bool doubleQuotes) const;
    QString RenderDescription(const QString &itemNo, const QStringList &pageLines,
                              const QStringList &imageLines, bool doubleQuotes) const;

    // The page editor's view: Preview framed by the description head and foot, Export bare.
    // Nothing when the page has fewer than two lines, a template is missing or the output is empty.
    std::optional<QStringList> RenderPagePreview(const QString &itemNo, const QStringList &pageLines,
                                                 const QStringList &imageLines, RenderMode mode) const;

    // The editing-management window's preview (Preview) or source (Export) of the item being edited.
    QStringList RenderTemplatePreview(const QStringList &lines, SourceKind kind, RenderMode view) const;

    QString ResolveImageReference(const QString &itemNo, const QString &reference, RenderMode mode,
                                  const QStringList &imageLines) const;
    QString ResolvePageImage(const QString &name, RenderMode mode) const;
    QString RewriteItemLinks(const QString &text) const;

    // Writes data/<item>/<item>.csv from mb/<group>.csv; does nothing when the group file is missing.
    // False only when the write itself failed.
    bool WriteListingFile(const QString &itemNo, const QString &group, const QString &name,
                          const QString &price, const QStringList &pageLines,
                          const QStringList &imageLines) const;

private:
    // The public operations below each read a file once per call through a FileReads.
    QStringList expandTemplate(const QStringList &lines, RenderMode part, FileReads &reads) const;
    QStringList expandedTemplate(const QString &file, const QStringList &lines, RenderMode part,
                                 FileReads &reads) const;
    bool renderSections(const QString &itemNo, const QStringList &pageLines, const QStringList &imageLines,
                        RenderMode mode, QStringList &output, FileReads &reads) const;
    QString pageImagePass(const QString &text, RenderMode mode, FileReads &reads) const;
    QString imageReferencePass(const QString &text, const QString &itemNo, RenderMode mode,
                               const QStringList &imageLines, FileReads &reads) const;
    QString moduleBlockText(const QString &name, const QStringList &kept, const QString &closing,
                            RenderMode part, FileReads &reads) const;
    QString resolveImageReference(const QString &itemNo, const QString &reference, RenderMode mode,
                                  const QStringList &imageLines, FileReads &reads) const;
    QString resolvePageImage(const QString &name, RenderMode mode, FileReads &reads) const;

    Workspace m_files;
    ImageAddressSettings m_settings;
    const ProductLookup *m_products;
    // Decoded workspace files kept between renders while unchanged on disk.
    std::shared_ptr<FileCache> m_fileCache;
};

// Rendering many products at once (a batch update, an export): while a RenderBatch of the engine
// lives, each workspace file is checked once, at its first use, instead of at every render. An edit
// made during the batch takes effect at the first render after it.
class RenderBatch {
public:
    explicit RenderBatch(const TemplateEngine &engine);
    ~RenderBatch();
    RenderBatch(const RenderBatch &) = delete;
    RenderBatch &operator=(const RenderBatch &) = delete;

private:
    std::shared_ptr<FileCache> m_cache;
};
