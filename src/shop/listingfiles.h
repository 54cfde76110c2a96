#pragma once
// Reading the listing files of the product folders for the CSV export: one combined listing of all
// exported products, and the pictures a listing would ship as paths on this computer.

#include <QList>
#include <QString>
#include <QStringList>

namespace exports {

// data/<item>/<item>.csv of the program folder.
QString listingFile(const QString &folder, const QString &item);
// The listing's text (rows joined by LF), without its byte-order mark and final CR LF.
QString readListing(const QString &path);

// The platform imports one file with one header: the header rows of the first listing of each
// header, then the product rows of every listing with that header.
class CombinedListing {
public:
    static QString fileName(int index); // "全部商品.csv", "全部商品-2.csv", ...
    void add(const QString &listing);
    // Writes one file per header into target; returns the files that could not be written.
    QStringList write(const QString &target) const;

private:
    struct Part {
        QStringList header;
        QStringList rows;
    };
    QList<Part> m_parts;
};

struct LocalPictures {
    QString item;
    int count = 0;
};
// The products whose listing points at pictures under the program folder (no web address set for
// them), with how many such pictures each has.
QList<LocalPictures> localPictures(const QString &folder, const QStringList &items);

} // namespace exports
