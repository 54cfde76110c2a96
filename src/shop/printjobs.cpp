/*
 * Builds the text lines of print jobs and saves them to a file. For a receipt, writeReceiptJob
 * checks the preconditions, reads the settings, has the order laid out as tagged lines and writes
 * them. For stock lists and documents, separate functions make the header, rows and footer as
 * cells divided by "}", and sheetLines puts them behind the layout values. The functions share no
 * changing state, so apart from those that touch files, their result depends on the arguments
 * alone.
 */
#include "shop/printjobs.h"

#include "platform/programs.h"
#include "shop/catalogue.h"
#include "storage/textfile.h"
#include "storage/workspacefiles.h"

#include <QFileInfo>

namespace printjobs {

// "P1|101" means printer P1, header on, footer off, wrapping on. Without a bar the whole line is
// the printer and the flags are empty, which leaves header and footer off but wrapping on. Missing
// lines read as empty text.
ReceiptSettings parseReceiptSettings(const QStringList &lines) {
    ReceiptSettings s;
    const QString first = lines.value(0);
    const qsizetype bar = first.indexOf(u'|');
    s.printer = bar < 0 ? first : first.left(bar);
    const QString flags = bar < 0 ? QString() : first.mid(bar + 1);
    s.header = flags.mid(0, 1) == u"1";
    s.footer = flags.mid(1, 1) == u"1";
    // Anything but "0" wraps, as the item tag is chosen on "not 0".
    s.wrap = flags.mid(2, 1) != u"0";
    s.title = lines.value(1);
    s.footerLines = lines.mid(2);
    return s;
}

namespace {
// Text that is not a number counts as 0, so an empty total still yields a discount line.
double number(const QString &text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}
} // namespace

// The order of the lines is the order on paper. The merchant's stub and the buyer's copy share the
// middle part and differ in the line under the title and in the block after the total.
QStringList receiptLines(const ReceiptSettings &settings, const ReceiptInput &input) {
    const OrderFields &o = input.order;
    QStringList out;
    out << settings.printer;
    if (settings.header)
        out << QStringLiteral("0|");
    out << QStringLiteral("-|") << QStringLiteral("C|") + settings.title;
    out << (input.merchantStub ? QStringLiteral("T|商户存根") : QStringLiteral("-|"));
    out << QStringLiteral("L|编号:") + o.number;
    const QString tag = settings.wrap ? QStringLiteral("B|") : QStringLiteral("L|");
    for (const QString &text : o.lines) {
        const OrderLine line = parseOrderLine(text);
        out << tag + line.name;
        // "0" is what the note field holds until a note is typed.
        const bool noted = !line.note.isEmpty() && line.note != u"0";
        out << tag + line.price + u'*' + line.quantity +
                   (noted ? QStringLiteral(" [") + line.note + u']' : QString());
    }
    out << QStringLiteral("T|") + o.created;
    out << QStringLiteral("L|买家:") + o.buyer;
    out << QStringLiteral("L|邮费:") + o.freight;
    // Entered total less computed total, so a reduction is negative: 95 against 100 prints -5.
    out << QStringLiteral("F|折扣:") + formatAmount(number(o.total) - number(input.computedTotal));
    out << QStringLiteral("L|总价:") + o.total + QStringLiteral(" 元");
    if (input.merchantStub) {
        out << QStringLiteral("-|") << QStringLiteral("L|姓名:") + o.recipient
            << QStringLiteral("L|电话:") + o.phone << QStringLiteral("B|地址:") + o.address
            << QStringLiteral("L|经手:") + o.handler;
    } else {
        // These lines depend on the copy being printed, not on the footer flag, which only governs
        // the "R|." line at the end.
        for (const QString &footer : settings.footerLines)
            out << QStringLiteral("B|") + footer;
    }
    out << QStringLiteral("-|");
    if (input.merchant.isEmpty())
        out << QStringLiteral("C|Quillmart") << QStringLiteral("C|") + input.vendorSite;
    if (settings.footer)
        out << QStringLiteral("R|.");
    return out;
}

namespace {
// rgb is held as red, green, blue, the reverse of the byte order in the "$" texts.
struct NamedColour {
    const char *name;
    QRgb rgb;
};
// The standard colours that have a name of their own; every other colour is written in hexadecimal.
constexpr NamedColour kNamed[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},       {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0}, {"clCream", 0xFFFBF0}, {"clMedGray", 0xA0A0A4},
};
} // namespace

QString colourText(const QColor &colour) {
    // QColor::rgb() carries an alpha byte; it is masked off so the value can equal a table entry.
    const QRgb rgb = colour.rgb() & 0xFFFFFF;
    for (const NamedColour &c : kNamed)
        if (c.rgb == rgb)
            return QString::fromLatin1(c.name);
    // Red goes into the lowest byte: red 12, green 34, blue 56 in hexadecimal becomes $00563412.
    const uint bgr = (uint(colour.blue()) << 16) | (uint(colour.green()) << 8) | uint(colour.red());
    return QStringLiteral("$") + QStringLiteral("%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

// Reverses colourText. Names match in any case, "$" texts are read with red in the lowest byte and
// bits above the 24 colour bits are ignored; whatever cannot be read becomes black.
QColor parseColourText(const QString &text) {
    for (const NamedColour &c : kNamed)
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(c.rgb);
    if (text.startsWith(u'$')) {
        bool ok = false;
        const uint bgr = text.mid(1).toUInt(&ok, 16);
        if (ok)
            return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
    return Qt::black;
}

// A history item must begin with its time as yy/MM/dd HH:mm:ss, which is exactly 17 characters.
// The current time is formatted the same way, so both kinds of stamp look alike.
QString sheetStamp(const QString &historyItem, const QDateTime &now) {
    if (!historyItem.isEmpty())
        return QStringLiteral("20") + historyItem.left(17);
    return QStringLiteral("20") + now.toString(QStringLiteral("yy/MM/dd HH:mm:ss"));
}

namespace {
// Keeping the bar makes comparisons cover the whole id: "1|" and "12|" differ, and neither is a
// prefix of the other.
QString idAndBar(const QString &entry) {
    const qsizetype bar = entry.indexOf(u'|');
    return bar < 0 ? entry : entry.left(bar + 1);
}

// Positions 0 and 1 of filters stand for all records and for the uncategorised ones; categories
// begin at 2.
bool passes(const QString &record, const QStringList &filters, int chosen) {
    if (chosen <= 0)
        return true;
    if (chosen == 1) {
        // The uncategorised entry: every record whose category no later entry names.
        if (filters.size() <= 2)
            return true;
        // With categories 3 and 12 this becomes "|3|12|". A record of category 1 is looked up as
        // "|1|" and not found, so it counts as uncategorised although 12 contains a 1.
        QString named = QStringLiteral("|");
        for (qsizetype i = 2; i < filters.size(); ++i)
            named += idAndBar(filters.at(i));
        return !named.contains(u'|' + categoryIdOf(record) + u'|');
    }
    return idAndBar(record) == idAndBar(filters.value(chosen));
}
} // namespace

QString stockListHeader(const QStringList &filters, int chosen) {
    const QString entry = filters.value(chosen);
    const qsizetype bar = entry.indexOf(u'|');
    // Category entries lose their id, "12|Toys" becoming "Toys"; the entry for all records is used
    // as it stands.
    const QString name = chosen <= 0 || bar < 0 ? entry : entry.mid(bar + 1);
    return QStringLiteral("商品货号}商品名称（") + name + QStringLiteral(" - 库存单）}进价}售价}库存}盘点");
}

QStringList stockListRows(const QStringList &records, const QStringList &filters, int chosen,
                          bool showPurchasePrice, const std::function<QString(const QString &)> &stockOf) {
    QStringList out;
    for (const QString &record : records) {
        if (!passes(record, filters, chosen))
            continue;
        const ProductFields p = parseProduct(record);
        // A dash takes the place of a hidden price, so the later columns do not shift.
        const QString purchase = showPurchasePrice ? p.purchasePrice : QStringLiteral("-");
        // The closing "}" opens a sixth, empty cell under the last heading, 盘点, to match the six
        // in stockListHeader.
        out << p.itemNo + u'}' + p.name + u'}' + purchase + u'}' + p.salePrice + u'}' + stockOf(p.itemNo) +
                   u'}';
    }
    return out;
}

QString documentHeader(bool purchase, bool reversed) {
    const QString mark = reversed ? QStringLiteral(" 红字反冲 ") : QString();
    if (purchase)
        return QStringLiteral("商品货号}商品名称（进货单") + mark +
               QStringLiteral("）}进价}前库存}数量}现库存");
    return QStringLiteral("商品货号}商品名称（销售单") + mark + QStringLiteral("）}售价}前库存}数量}现库存");
}

// Each row comes out with six cells, as many as documentHeader has.
QStringList documentRows(const QList<QStringList> &rows) {
    QStringList out;
    for (const QStringList &row : rows) {
        const QString first = row.value(0);
        // An import row carries labelled amounts in its third and fourth cells. Only what follows
        // the first colon is kept, "x:12" giving 12, and the label gets a cell of its own.
        if (first.contains(QStringLiteral("导入"))) {
            const QString freight = row.value(2).section(u':', 1);
            const QString total = row.value(3).section(u':', 1);
            out << first + u'}' + row.value(1) + QStringLiteral("}运费:}") + freight +
                       QStringLiteral("}小结:}") + total;
            continue;
        }
        QStringList cells;
        // Short rows are filled up with empty cells, and cells past the sixth are dropped.
        for (int c = 0; c < 6; ++c)
            cells << row.value(c);
        out << cells.join(u'}');
    }
    return out;
}

QString documentFooter(bool purchase, const QString &remark, const QString &computedTotal,
                       const QString &amount) {
    return QStringLiteral("备注:}") + remark + QStringLiteral("}结算:}") + computedTotal +
           (purchase ? QStringLiteral("}实付:}") : QStringLiteral("}实收:}")) + amount;
}

QStringList sheetLines(const SheetLayout &layout, const QString &header, const QString &stamp,
                       const QStringList &rows, const std::optional<QString> &footer) {
    // These seven lines have fixed places and the rows begin at the eighth, so an empty value
    // still has to take up its line.
    QStringList out{layout.printer,          layout.rows, layout.margin, colourText(layout.fill),
                    colourText(layout.line), header,      stamp};
    out += rows;
    // An empty footer text still adds a line; only an absent one adds none.
    if (footer)
        out << *footer;
    return out;
}

bool writeJob(const QString &path, const QStringList &lines) {
    return saveTextFile(path, lines);
}

QString jobMessage(JobOutcome outcome, const QString &path) {
    switch (outcome) {
    case JobOutcome::NoSettings:
        return QStringLiteral("打印前请先在“编辑管理 → 默认设置 → 小票打印”中设置小票打印参数！");
    case JobOutcome::NoProgram:
        return QStringLiteral("缺少打印控件！");
    case JobOutcome::WriteFailed:
        return QStringLiteral("打印任务文件无法写入：") + path;
    // Neither outcome has anything to tell the user, so the text is empty.
    case JobOutcome::Written:
    case JobOutcome::Nothing:
        break;
    }
    return {};
}

bool hasProgram(const QString &folder, const QString &systemName) {
    const QString path = platform::programFilePath(folder, systemName, platform::ownProgramsFolder());
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Settings and program are tested before the order, so an incomplete setup is reported even for an
// order without lines. Written means the job file was saved; nothing is started here.
JobOutcome writeReceiptJob(const QString &folder, ReceiptInput input) {
    const QString settingsPath = Workspace(folder).receiptSettingsFile();
    if (!QFileInfo::exists(settingsPath))
        return JobOutcome::NoSettings;
    if (!hasProgram(folder, QStringLiteral("prt.exe")))
        return JobOutcome::NoProgram;
    if (input.order.lines.isEmpty())
        return JobOutcome::Nothing;
    const ReceiptSettings settings = parseReceiptSettings(readTextLines(settingsPath));
    if (!writeJob(Workspace(folder).receiptJobFile(), receiptLines(settings, input)))
        return JobOutcome::WriteFailed;
    return JobOutcome::Written;
}

} // namespace printjobs
