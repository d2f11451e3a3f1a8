/*
 * Helpers for the export tests: they run external reader tools, build text and bar code
 * primitives, make two fixed prepared reports, and read back what pdftotext and qpdf find in a
 * PDF. A failing tool run records a GoogleTest failure and returns empty output without throwing,
 * so callers go on with empty data. Expected texts and the words read from a PDF both pass through
 * normalized, which lets them be compared.
 */
#include "testpages.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <functional>
#include <gtest/gtest.h>
#include <zint.h>

namespace quandor::testpages {

using namespace quandor::pages;

// An empty result from findExecutable means the program is not on the search path.
bool haveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QByteArray runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A run fails if it has not finished within 60 seconds, if it crashes or starts not at all, or
    // if it exits non-zero. The output of a failed run is dropped.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

Text text(const QRectF& rect, const QStringList& lines, const QString& family, double points) {
    Text t;
    t.rect = rect;
    t.lines = lines;
    t.font.family = family;
    t.font.size = points;
    // Every text built here gets the same padding, so the tests need not set it.
    t.padding = QMarginsF(2, 1, 2, 1);
    return t;
}

Barcode barcode(const QRectF& rect, int symbology, const QString& data) {
    Barcode b;
    b.rect = rect;
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    // The human-readable text is off, so only the modules come back as rectangles.
    symbol->show_hrt = 0;
    const QByteArray bytes = data.toUtf8();
    // Results below ZINT_ERROR are warnings and pass. On an error the barcode is returned with no
    // modules.
    if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(bytes.constData()),
                        int(bytes.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol, 0) >= ZINT_ERROR) {
        ADD_FAILURE() << "zint: " << symbol->errtxt;
        ZBarcode_Delete(symbol);
        return b;
    }
    // The symbol is stretched from zint's own units to fill rect. A symbol 100 units wide in a
    // rect 190 wide gives sx = 1.9.
    const double sx = rect.width() / symbol->vector->width;
    const double sy = rect.height() / symbol->vector->height;
    // rectangles is a linked list owned by the symbol. Its boxes are copied out before
    // ZBarcode_Delete frees it.
    for (zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        b.modules.push_back(
            QRectF(rect.left() + r->x * sx, rect.top() + r->y * sy, r->width * sx, r->height * sy));
    ZBarcode_Delete(symbol);
    return b;
}

namespace {

// A 40 by 20 PNG of one colour, encoded in memory, for the picture item.
QByteArray pngImage() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 1-wide pen on all four sides, used for the table cells, the centred text and the check box.
Frame box() {
    Frame f;
    f.sides = Frame::All;
    f.pen.width = 1;
    return f;
}

} // namespace

PreparedReport sampleReport() {
    PreparedReport report;
    report.info().title = QStringLiteral("Rechnung 4711");
    report.info().author = QStringLiteral("Jörg Müller");

    Page first;
    Text title = text({37.8, 37.8, 400, 30}, {QStringLiteral("Rechnung Nr. 4711")},
                      QStringLiteral("Arial"), 16);
    title.font.bold = true;
    first.items.push_back(title);
    Text right = text({450, 37.8, 268, 20}, {QStringLiteral("Datum: 16.12.2026")},
                      QStringLiteral("Times New Roman"));
    right.hAlign = HAlign::Right;
    first.items.push_back(right);
    Text address = text({37.8, 80, 300, 60},
                        {QStringLiteral("Müller & Söhne GmbH"), QStringLiteral("Hauptstraße 5"),
                         QStringLiteral("12345 Großstadt")});
    first.items.push_back(address);
    Text centred = text({37.8, 150, 680, 40}, {QStringLiteral("Zentriert mittig")},
                        QStringLiteral("Courier New"), 12);
    centred.hAlign = HAlign::Center;
    centred.vAlign = VAlign::Center;
    centred.frame = box();
    centred.fill.color = qRgb(230, 240, 255);
    first.items.push_back(centred);
    const QStringList header = {QStringLiteral("Pos"), QStringLiteral("Artikel"),
                                QStringLiteral("Menge"), QStringLiteral("Betrag")};
    const double widths[] = {60, 360, 120, 140};
    // Row 0 is the header. Rows 1 to 3 are derived from the row number: row 2 gives 2, Schraube
    // M4, 20 and 6,50 €.
    for (int row = 0; row < 4; ++row) {
        double x = 37.8;
        for (int col = 0; col < 4; ++col) {
            // The list literal builds all four cells of a data row, and [col] picks one of them.
            QString cell = row == 0 ? header[col]
                                    : QStringList{QString::number(row),
                                                  QStringLiteral("Schraube M%1").arg(row * 2),
                                                  QString::number(row * 10),
                                                  QStringLiteral("%1,50 €").arg(row * 3)}[col];
            // Cells abut: y grows by the row height of 22, and x grows by each column width, for a
            // row 680 wide.
            Text t = text({x, 210 + row * 22.0, widths[col], 22}, {cell});
            t.frame = box();
            t.font.bold = row == 0;
            // Columns 2 and 3 (quantity and amount) are right aligned.
            t.hAlign = col >= 2 ? HAlign::Right : HAlign::Left;
            t.vAlign = VAlign::Center;
            first.items.push_back(t);
            x += widths[col];
        }
    }
    Text tagged =
        text({37.8, 320, 500, 20}, {QStringLiteral("Summe: <b>40,50 €</b> <i>inkl.</i> MwSt")});
    // With htmlTags set, the b and i tags are markup, not printed characters.
    tagged.htmlTags = true;
    first.items.push_back(tagged);
    Text scripts =
        text({37.8, 350, 600, 80}, {QStringLiteral("Кириллица Счёт"),
                                    QStringLiteral("中文报表 合计"), QStringLiteral("مرحبا")});
    first.items.push_back(scripts);
    Line line;
    line.line = QLineF(37.8, 440, 718, 440);
    line.pen.width = 2;
    first.items.push_back(line);
    Shape ellipse;
    ellipse.rect = QRectF(37.8, 460, 120, 60);
    ellipse.kind = ShapeKind::Ellipse;
    ellipse.fill.color = qRgb(255, 200, 200);
    ellipse.fill.endColor = qRgb(200, 0, 0);
    // The fill runs elliptically from fill.color to endColor.
    ellipse.fill.gradient = GradientStyle::Elliptic;
    first.items.push_back(ellipse);
    Picture picture;
    picture.rect = QRectF(200, 460, 80, 40);
    picture.image = pngImage();
    first.items.push_back(picture);
    CheckBox check;
    check.rect = QRectF(320, 460, 20, 20);
    check.checked = true;
    check.mark = CheckMark::Check;
    check.frame = box();
    first.items.push_back(check);
    Text rotated = text({400, 460, 24, 120}, {QStringLiteral("Gedreht")});
    rotated.rotation = 90;
    first.items.push_back(rotated);
    Placeholder chart;
    chart.rect = QRectF(450, 460, 200, 100);
    chart.className = QStringLiteral("TfrxChartView");
    chart.source.object = QStringLiteral("Chart1");
    first.items.push_back(chart);
    report.addPage(first);

    Page second;
    second.paperWidth = 210;
    second.paperHeight = 148;
    second.orientation = Orientation::Landscape;
    second.paperSize = 11;
    second.number = 2;
    second.items.push_back(text({37.8, 37.8, 500, 20}, {QStringLiteral("Zweite Seite quer")}));
    second.items.push_back(
        barcode({37.8, 80, 190, 90}, BARCODE_EANX, QStringLiteral("400638133393")));
    second.items.push_back(
        barcode({300, 70, 120, 120}, BARCODE_QRCODE, QStringLiteral("https://example.org/4711")));
    report.addPage(second);

    OutlineNode a{QStringLiteral("Rechnung"), 0, 37.8, {}};
    OutlineNode b{QStringLiteral("Barcodes"), 1, 80, {}};
    report.outline().children = {a, b};
    return report;
}

PreparedReport listReport(int rows) {
    PreparedReport report;
    report.info().title = QStringLiteral("Kundenliste");
    const int perPage = 40;
    // Ceiling division, with at least one page. rows = 0 still gives one page with only its head,
    // and rows = 81 gives 3 pages.
    const int pagesNeeded = std::max(1, (rows + perPage - 1) / perPage);
    for (int p = 0; p < pagesNeeded; ++p) {
        Page page;
        page.number = p + 1;
        page.total = pagesNeeded;
        Text head =
            text({37.8, 37.8, 680, 22}, {QStringLiteral("Kundenliste Seite %1").arg(p + 1)});
        head.font.bold = true;
        page.items.push_back(head);
        // Page p holds rows p*40 up to the smaller of rows and (p+1)*40, so the last page takes
        // the rest.
        for (int r = p * perPage; r < std::min(rows, (p + 1) * perPage); ++r) {
            // y starts again at 70 on each page. Row 41 lands at 70 + 1*22 = 92 on page 2.
            const double y = 70 + (r - p * perPage) * 22.0;
            page.items.push_back(text({37.8, y, 80, 20}, {QString::number(10000 + r)}));
            page.items.push_back(text({120, y, 300, 20}, {QStringLiteral("Kunde %1").arg(r)}));
            page.items.push_back(text({420, y, 160, 20}, {QStringLiteral("Ort %1").arg(r % 97)}));
            Text amount =
                text({580, y, 130, 20},
                     {QStringLiteral("%1,%2").arg(r * 7).arg(r % 100, 2, 10, QLatin1Char('0'))});
            amount.hAlign = HAlign::Right;
            page.items.push_back(amount);
        }
        report.addPage(page);
    }
    return report;
}

QString normalized(const QString& text) {
    // NFKC folds compatibility forms such as ligatures and full-width letters into plain ones.
    // simplified trims white space and collapses inner runs to single spaces.
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

std::vector<std::vector<PdfWord>> pdfWords(const QString& pdf) {
    const QString html = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    static const QRegularExpression wordRx(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<std::vector<PdfWord>> pages;
    // Splitting at each page tag leaves the document head in chunk 0, which is skipped. Each later
    // chunk holds one page.
    const QStringList chunks = html.split(QStringLiteral("<page "));
    for (qsizetype i = 1; i < chunks.size(); ++i) {
        std::vector<PdfWord> words;
        for (auto it = wordRx.globalMatch(chunks[i]); it.hasNext();) {
            const auto m = it.next();
            words.push_back(
                {QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                        QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                 normalized(QTextDocumentFragment::fromHtml(m.captured(5)).toPlainText())});
        }
        pages.push_back(words);
    }
    return pages;
}

QStringList outlineOf(const QString& pdf) {
    // The check's output is dropped. A failing check is recorded as a test failure through
    // runTool.
    runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    const QJsonObject json =
        QJsonDocument::fromJson(
            runTool(QStringLiteral("qpdf"),
                    {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), pdf}))
            .object();
    QStringList out;
    const std::function<void(const QJsonArray&, int)> walk = [&](const QJsonArray& items,
                                                                 int level) {
        for (const QJsonValue& v : items) {
            const QJsonObject o = v.toObject();
            const QJsonArray dest = o.value(QStringLiteral("dest")).toArray();
            // dest is a PDF destination array, so index 1 is its kind, such as /XYZ, and index 3
            // its top, printed with two decimals. Two spaces of indent are added per level.
            out << QStringLiteral("%1%2 p%3 %4 %5")
                       .arg(QString(level * 2, u' '), o.value(QStringLiteral("title")).toString())
                       .arg(o.value(QStringLiteral("destpageposfrom1")).toInt())
                       .arg(dest.at(1).toString())
                       .arg(dest.at(3).toDouble(), 0, 'f', 2);
            // The recursion goes into kids one level deeper. A missing kids value gives an empty
            // array, which ends the recursion.
            walk(o.value(QStringLiteral("kids")).toArray(), level + 1);
        }
    };
    walk(json.value(QStringLiteral("outlines")).toArray(), 0);
    return out;
}

} // namespace quandor::testpages
