/*
 * Parses job files and paints them, measuring in points. A receipt is one strip: layoutLine both
 * measures and paints a tagged line, so receiptHeight can size the paper before paintReceipt fills
 * it. A sheet is parsed into a SheetJob, rowsPerPage settles the page capacity, and paintSheet
 * repeats title, captions and page number on each page. The caller must have scaled the painter to
 * points, because fonts, gaps and rectangles all use that unit.
 */
#include "shop/printout.h"

#include "shop/printjobs.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QSizeF>
#include <algorithm>

namespace printout {

namespace {

// Sizes in points; fonts are sized in the painter's units, which are points.
constexpr double kReceiptFont = 9.0;
constexpr double kTitleFont = 11.0;
constexpr double kRuleHeight = 7.0;
constexpr double kHeaderFeed = 14.0; // "0|": room above the first rule
constexpr double kFooterFeed = 28.0; // "R|": room to tear the paper off

QFont font(double size, bool bold = false) {
    QFont f;
    // A pixel size follows the painter's own scale, whereas a point size would be scaled again by
    // the device resolution. The fraction is cut off.
    f.setPixelSize(int(size));
    f.setBold(bold);
    return f;
}

struct Styled {
    QChar tag;
    QString text;
};

// "C|Title" splits into tag C and "Title". A line without a bar in second place is kept whole and
// treated as left-aligned text.
Styled split(const QString &line) {
    if (line.size() >= 2 && line.at(1) == u'|')
        return {line.at(0), line.mid(2)};
    return {u'L', line};
}

QFont fontFor(QChar tag) {
    if (tag == u'C')
        return font(kTitleFont, true);
    return font(kReceiptFont, tag == u'F');
}

int alignmentFor(QChar tag) {
    if (tag == u'C')
        return Qt::AlignHCenter;
    if (tag == u'T')
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// One line's height; with painter, it is also painted at y.
double layoutLine(QPainter *painter, const QString &line, double width, double y) {
    const Styled s = split(line);
    // The feed tags return a height without drawing, and any text after them is ignored.
    if (s.tag == u'0')
        return kHeaderFeed;
    if (s.tag == u'R')
        return kFooterFeed;
    if (s.tag == u'-') {
        if (painter) {
            QPen pen(Qt::black, 0.6, Qt::DashLine);
            painter->setPen(pen);
            // The rule is drawn through the middle of its 7-point band, leaving 3.5 points of air
            // on each side.
            painter->drawLine(QPointF(0, y + kRuleHeight / 2), QPointF(width, y + kRuleHeight / 2));
        }
        return kRuleHeight;
    }
    const QFont f = fontFor(s.tag);
    const QFontMetricsF metrics(f);
    const bool wrap = s.tag == u'B';
    // Overlong lines are cut short, unless the tag asks for wrapping.
    const QString text = wrap ? s.text : metrics.elidedText(s.text, Qt::ElideRight, width);
    const int flags = alignmentFor(s.tag) | (wrap ? Qt::TextWrapAnywhere : Qt::TextSingleLine);
    // The huge height leaves wrapped text room to grow, so the box reports what it really needs.
    // The same flags are used for drawing below; if they differed, the text could outgrow its
    // measured height.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, text);
    // An empty text may measure as nothing, so the font's own height is the minimum and a blank
    // line still takes up space.
    const double height = std::max(box.height(), metrics.height()) + 1.5;
    if (painter) {
        painter->setFont(f);
        painter->setPen(Qt::black);
        painter->drawText(QRectF(0, y, width, height), flags, text);
    }
    return height;
}

} // namespace

ReceiptJob parseReceiptJob(const QStringList &fileLines) {
    ReceiptJob job;
    job.printer = fileLines.value(0);
    job.lines = fileLines.mid(1);
    return job;
}

double receiptHeight(const QStringList &lines, double width) {
    // With no painter, layoutLine only measures. Text width must match the one later given to
    // paintReceipt, or wrapping and total height will differ.
    double y = 0;
    for (const QString &line : lines)
        y += layoutLine(nullptr, line, width, y);
    return y;
}

void paintReceipt(QPainter &painter, const QStringList &lines, double width) {
    double y = 0;
    for (const QString &line : lines)
        y += layoutLine(&painter, line, width, y);
}

// ---- Sheets ----

namespace {
constexpr double kSheetFont = 9.0;
constexpr double kRowHeight = 18.0;
constexpr double kTitleHeight = 26.0;
constexpr double kPageNumberHeight = 16.0;
constexpr double kMmToPt = 72.0 / 25.4;
// Item number, name, then four narrow columns.
constexpr double kColumnShares[6] = {0.15, 0.37, 0.12, 0.12, 0.12, 0.12};

bool isDark(const QColor &c) {
    return c.lightnessF() < 0.5;
}
} // namespace

bool parseSheetJob(const QStringList &fileLines, SheetJob *job) {
    // Returns before touching job, so a failed parse leaves the caller's value unchanged.
    if (fileLines.size() < 7)
        return false;
    job->printer = fileLines.at(0);
    // Unreadable or negative counts become 0, which means as many rows as fit.
    job->rowsPerPage = std::max(0, fileLines.at(1).trimmed().toInt());
    const int margin = fileLines.at(2).trimmed().toInt();
    job->marginMm = margin > 0 ? margin : 10;
    job->fill = printjobs::parseColourText(fileLines.at(3));
    job->line = printjobs::parseColourText(fileLines.at(4));
    job->header = fileLines.at(5).split(u'}');
    job->stamp = fileLines.at(6);
    for (qsizetype i = 7; i < fileLines.size(); ++i) {
        const QString &l = fileLines.at(i);
        // The footer is accepted only as the very last line, so a row with the same opening
        // elsewhere stays a row. A stock list without one leaves footer empty.
        if (i == fileLines.size() - 1 && l.startsWith(QStringLiteral("备注:}")))
            job->footer = l.split(u'}');
        else
            job->rows << l.split(u'}');
    }
    return true;
}

int rowsPerPage(const SheetJob &job, double pageHeight) {
    // Margins, title, page number and caption row come off first. On a page 842 points high with
    // 10 mm margins, about 725 points remain: 40 rows of 18 points, or 39 when a footer needs its
    // own row. At least one row is returned, so paintSheet never divides by zero.
    const double body =
        pageHeight - 2 * job.marginMm * kMmToPt - kTitleHeight - kPageNumberHeight - kRowHeight;
    const int fit = std::max(1, int((body - (job.footer.isEmpty() ? 0 : kRowHeight)) / kRowHeight));
    return job.rowsPerPage > 0 ? job.rowsPerPage : fit;
}

namespace {

void paintRow(QPainter &p, const QStringList &cells, double x, double y, double width, double height,
              const SheetJob &job, bool header) {
    const QFont f = font(kSheetFont, header);
    const QFontMetricsF metrics(f);
    p.setFont(f);
    double cx = x;
    // The six column shares add up to 1, so the cells fill the width exactly. Missing cells are
    // drawn blank and extra ones are ignored.
    for (int c = 0; c < 6; ++c) {
        const double w = width * kColumnShares[c];
        const QRectF cell(cx, y, w, height);
        if (header)
            p.fillRect(cell, job.fill);
        // Set again for each cell, because the text below changes the pen colour.
        p.setPen(QPen(job.line, 0.6));
        p.drawRect(cell);
        p.setPen(header && isDark(job.fill) ? Qt::white : Qt::black);
        // The 4 points match the 2-point inset on either side of the drawn text.
        const QString text = metrics.elidedText(cells.value(c), Qt::ElideRight, w - 4);
        p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | (c == 1 ? Qt::AlignLeft : Qt::AlignHCenter),
                   text);
        cx += w;
    }
}

QString titleOf(const SheetJob &job) {
    // The name column's caption carries the kind: "商品名称（销售单）".
    const QString caption = job.header.value(1);
    const qsizetype open = caption.indexOf(u'（');
    // Takes the text after the opening bracket and drops a closing one: "商品名称（销售单）" becomes "销售单".
    // Without a bracket the whole caption is the title.
    return open < 0 ? caption : caption.mid(open + 1).chopped(caption.endsWith(u'）') ? 1 : 0);
}

} // namespace

int paintSheet(QPainter &p, QPagedPaintDevice &device, const SheetJob &job, const QSizeF &pageSize) {
    const double margin = job.marginMm * kMmToPt;
    const double width = pageSize.width() - 2 * margin;
    const int perPage = rowsPerPage(job, pageSize.height());
    // Room for the footer is set aside on every page, although only the last one prints it, so
    // that row heights stay equal across pages.
    const double body = pageSize.height() - 2 * margin - kTitleHeight - kPageNumberHeight - kRowHeight -
                        (job.footer.isEmpty() ? 0 : kRowHeight);
    // A fixed row count shrinks the rows when they would not fit.
    const double rowHeight = std::min(kRowHeight, body / perPage);
    // Rounds up: 81 rows at 40 a page make (81 + 39) / 40 = 3 pages. No rows still gives one page
    // with its captions.
    const int pages = std::max<int>(1, int((job.rows.size() + perPage - 1) / perPage));
    for (int page = 0; page < pages; ++page) {
        // An active painter already stands on the first page, so a new one is requested only from
        // the second onwards.
        if (page > 0)
            device.newPage();
        double y = margin;
        p.setPen(Qt::black);
        p.setFont(font(12, true));
        p.drawText(QRectF(margin, y, width, kTitleHeight), Qt::AlignLeft | Qt::AlignVCenter, titleOf(job));
        p.setFont(font(kSheetFont));
        p.drawText(QRectF(margin, y, width, kTitleHeight), Qt::AlignRight | Qt::AlignVCenter, job.stamp);
        y += kTitleHeight;
        paintRow(p, job.header, margin, y, width, kRowHeight, job, true);
        y += kRowHeight;
        const qsizetype first = qsizetype(page) * perPage;
        for (qsizetype r = first; r < std::min<qsizetype>(first + perPage, job.rows.size()); ++r) {
            paintRow(p, job.rows.at(r), margin, y, width, rowHeight, job, false);
            y += rowHeight;
        }
        // y now stands just below the last row, so the footer follows the table directly, not at
        // the page bottom.
        if (page == pages - 1 && !job.footer.isEmpty()) {
            p.setPen(Qt::black);
            p.setFont(font(kSheetFont, true));
            p.drawText(QRectF(margin, y, width, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       job.footer.join(QLatin1Char(' ')));
        }
        p.setFont(font(kSheetFont));
        p.setPen(Qt::black);
        p.drawText(QRectF(margin, pageSize.height() - margin - kPageNumberHeight, width, kPageNumberHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pages));
    }
    return pages;
}

} // namespace printout
