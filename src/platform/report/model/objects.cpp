/*
 * Implements the typed accessors of the report object classes on top of the generic attribute
 * store, and registers those classes under their file names. Every getter reads the attributes
 * anew. Fonts are built from Font.* attributes over a base inherited from a band or page.
 * Enumerations go through enumProp with identifier lists in ordinal order. Binary content
 * (pictures, rich text, 2D barcode data, data component lists) is unpacked from hex attributes
 * with the property stream helpers. Objects looked up through the owning report, such as data sets
 * and subreport pages, come back as nullptr outside a report tree.
 */
#include "platform/report/model/objects.h"

#include "platform/report/model/propstream.h"
#include "platform/report/model/report.h"

#include <cmath>

namespace quandor {

namespace {

// Each Font.* attribute present overrides the base; missing or non-numeric ones keep the base
// value. A view writing only Font.Height therefore inherits name, style, color and charset.
TfrxFont readFont(const TfrxComponent& c, const TfrxFont& base) {
    TfrxFont f = base;
    f.name = c.prop(QStringLiteral("Font.Name"), f.name);
    f.height = c.intProp(QStringLiteral("Font.Height"), f.height);
    f.style = c.intProp(QStringLiteral("Font.Style"), f.style);
    f.color = c.intProp(QStringLiteral("Font.Color"), f.color);
    f.charset = c.intProp(QStringLiteral("Font.Charset"), f.charset);
    return f;
}

QByteArray hexProp(const TfrxComponent& c, const QString& name) {
    bool ok = false;
    // Text that is not valid hex gives an empty array, the same as an absent attribute.
    const QByteArray bytes = fr3::fromHex(c.prop(name), &ok);
    return ok ? bytes : QByteArray();
}

// The payload of a binary value in a one-property stream (pictures, rich text).
QByteArray streamBinary(const QByteArray& stream) {
    // Only the first entry of the stream is used.
    const auto entries = fr3::splitPropStream(stream);
    if (!entries || entries->empty()) return {};
    const QByteArray& v = entries->front().value;
    // The value needs at least five bytes and must start with one of two accepted tag bytes. The
    // first five bytes are dropped and the rest is returned; any other shape gives an empty array.
    if (v.size() < 5 || (v[0] != 10 && v[0] != 12)) return {};
    return v.mid(5);
}

} // namespace

TfrxFont TfrxPage::font() const {
    return readFont(*this, TfrxFont());
}

TfrxPrinterOrientation TfrxReportPage::orientation() const {
    // "poLandscape" and ordinal "1" both mean landscape; absent, unknown or out-of-range values
    // mean portrait.
    return enumProp(QStringLiteral("Orientation"),
                    {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}, 0) == 1
               ? TfrxPrinterOrientation::Landscape
               : TfrxPrinterOrientation::Portrait;
}

double TfrxReportPage::printableWidth() const {
    // Paper and margins are millimetres, converted to pixels at 96 dpi. 210 mm paper with 10 mm
    // side margins leaves 190 mm: 190 * 96 / 25.4 = 718.11.
    return (paperWidth() - leftMargin() - rightMargin()) * 96.0 / 25.4;
}

bool TfrxReportPage::setPaper(const TfrxPaper& paper) {
    bool changed = false;
    // Typed values differ from stored ones by their rounding only: those stay as they are.
    const auto store = [&](const QString& name, double value, double fallback) {
        // A value within 0.05 of the stored one (or of the fallback when absent) is not rewritten,
        // so a stored "209,97" stays for 210 and an unchanged paper leaves the attributes alone.
        if (std::fabs(floatProp(name, fallback) - value) < 0.05) return;
        setFloatProp(name, value);
        changed = true;
    };
    // Taken before any change, so bands spanning the old printable width can still be recognised
    // afterwards.
    const double oldWidth = printableWidth();
    store(QStringLiteral("PaperWidth"), paper.width, 210);
    store(QStringLiteral("PaperHeight"), paper.height, 297);
    if (paperSize() != paper.size) {
        setIntProp(QStringLiteral("PaperSize"), paper.size);
        changed = true;
    }
    // only landscape is written
    if (paper.landscape != (orientation() == TfrxPrinterOrientation::Landscape)) {
        if (paper.landscape)
            setProp(QStringLiteral("Orientation"), QStringLiteral("poLandscape"));
        else
            removeProp(QStringLiteral("Orientation"));
        changed = true;
    }
    // paper.margins is read in left, top, right, bottom order, each with fallback 10.
    const char* names[4] = {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"};
    for (int i = 0; i < 4; ++i)
        store(QString::fromLatin1(names[i]), paper.margins[i], 10);
    const double newWidth = printableWidth();
    // Only bands as wide as the old printable width, within 0.01, follow the change; narrower
    // bands keep their width. Moving both side margins from 10 to 20 on 210 mm paper turns 718.11
    // into 642.52.
    if (std::fabs(newWidth - oldWidth) > 1e-6)
        for (TfrxBand* band : bands())
            if (std::fabs(band->width() - oldWidth) < 0.01) band->setWidth(newWidth);
    return changed;
}

std::vector<TfrxBand*> TfrxReportPage::bands() const {
    // Direct children only; views inside bands are not included.
    std::vector<TfrxBand*> out;
    for (TfrxComponent* c : children())
        if (auto* b = dynamic_cast<TfrxBand*>(c)) out.push_back(b);
    return out;
}

TfrxFont TfrxBand::font() const {
    const auto* page = dynamic_cast<const TfrxPage*>(parent());
    const TfrxFont base = page ? page->font() : TfrxFont();
    // With ParentFont true (the default) and no own Font.Name, the page font is used whole.
    // Otherwise the band's Font.* attributes are read over the page font. Without a page parent,
    // the base is a default TfrxFont.
    return boolProp(QStringLiteral("ParentFont"), true) && !hasProp(QStringLiteral("Font.Name"))
               ? base
               : readFont(*this, base);
}

TfrxCustomDataset* TfrxDataBand::dataSet() const {
    const TfrxReport* r = report();
    if (!r) return nullptr;
    // Tried first by data set name through the report. Otherwise the component name is resolved,
    // and the result is kept only if it is a TfrxCustomDataset.
    if (auto* d = r->findDataSet(dataSetName())) return d;
    return dynamic_cast<TfrxCustomDataset*>(r->FindObject(dataSetComponentName()));
}

TfrxFont TfrxView::font() const {
    return readFont(*this, TfrxFont());
}

TfrxFont TfrxView::effectiveFont() const {
    if (!parentFont()) return font();
    // The nearest band or page above, whichever comes first, supplies the font, so a band's own
    // inheritance from its page applies too. With neither above, the view's own font is used.
    for (const TfrxComponent* p = parent(); p; p = p->parent()) {
        if (auto* band = dynamic_cast<const TfrxBand*>(p)) return band->font();
        if (auto* page = dynamic_cast<const TfrxPage*>(p)) return page->font();
    }
    return font();
}

int TfrxView::fillColor() const {
    // Fill.BackColor wins over Color when present; non-numeric or absent values give clNone.
    if (hasProp(QStringLiteral("Fill.BackColor")))
        return intProp(QStringLiteral("Fill.BackColor"), clNone);
    return intProp(QStringLiteral("Color"), clNone);
}

TfrxAlign TfrxView::align() const {
    // The list position is the enum ordinal; absent or unknown values give ordinal 0.
    return static_cast<TfrxAlign>(
        enumProp(QStringLiteral("Align"),
                 {QStringLiteral("baNone"), QStringLiteral("baLeft"), QStringLiteral("baRight"),
                  QStringLiteral("baCenter"), QStringLiteral("baWidth"), QStringLiteral("baBottom"),
                  QStringLiteral("baClient")},
                 0));
}

QString TfrxCustomMemoView::memoText() const {
    // Lookup ignores case, so this also finds "text"; Memo.Text is read only when no spelling of
    // Text exists.
    if (hasProp(QStringLiteral("Text"))) return prop(QStringLiteral("Text"));
    return prop(QStringLiteral("Memo.Text"));
}

void TfrxCustomMemoView::setMemoText(const QString& text) {
    // keep the spelling the file used
    if (!hasProp(QStringLiteral("Text")) && hasProp(QStringLiteral("Memo.Text")))
        setProp(QStringLiteral("Memo.Text"), text);
    else
        setProp(QStringLiteral("Text"), text);
}

TfrxHAlign TfrxCustomMemoView::hAlign() const {
    // A converted file's "1" means haRight here, as "haright" does.
    return static_cast<TfrxHAlign>(enumProp(QStringLiteral("HAlign"),
                                            {QStringLiteral("haLeft"), QStringLiteral("haRight"),
                                             QStringLiteral("haCenter"), QStringLiteral("haBlock")},
                                            0));
}

TfrxVAlign TfrxCustomMemoView::vAlign() const {
    return static_cast<TfrxVAlign>(enumProp(
        QStringLiteral("VAlign"),
        {QStringLiteral("vaTop"), QStringLiteral("vaBottom"), QStringLiteral("vaCenter")}, 0));
}

TfrxFormatKind TfrxCustomMemoView::displayFormatKind() const {
    return static_cast<TfrxFormatKind>(
        enumProp(QStringLiteral("DisplayFormat.Kind"),
                 {QStringLiteral("fkText"), QStringLiteral("fkNumeric"),
                  QStringLiteral("fkDateTime"), QStringLiteral("fkBoolean")},
                 0));
}

TfrxShapeKind TfrxShapeView::shape() const {
    return static_cast<TfrxShapeKind>(enumProp(
        QStringLiteral("Shape"),
        {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"),
         QStringLiteral("skEllipse"), QStringLiteral("skTriangle"), QStringLiteral("skDiamond"),
         QStringLiteral("skDiagonal1"), QStringLiteral("skDiagonal2")},
        0));
}

QByteArray TfrxPictureView::imageData() const {
    // Empty when the attribute is absent, not valid hex, or its stream holds no usable binary
    // value.
    QByteArray data = streamBinary(hexProp(*this, QStringLiteral("Picture.PropData")));
    if (data.isEmpty()) return {};
    // The payload names the graphic class first (length byte + name) in most files; some
    // store the image alone. Find the image by its signature instead of trusting the name.
    static const QByteArray signatures[] = {QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8", 2),
                                            QByteArray("BM"), QByteArray("\xD7\xCD\xC6\x9A", 4),
                                            QByteArray("\x01\x00\x00\x00", 4)};
    // Each signature is tried at offset 0 and then after a length-prefixed name before moving to
    // the next signature; with data[0] = 8 the image would start at offset 9.
    for (const QByteArray& sig : signatures) {
        if (data.startsWith(sig)) return data;
        const int nameLen = static_cast<unsigned char>(data[0]);
        if (data.size() > nameLen + 1 && data.mid(nameLen + 1).startsWith(sig))
            return data.mid(nameLen + 1);
    }
    // When no signature matches, the whole payload is returned unchanged.
    return data;
}

QString TfrxBarcode2DView::sampleText() const {
    const QByteArray utf16 = hexProp(*this, QStringLiteral("HexData"));
    // Without usable HexData the plain Text attribute is used.
    if (utf16.isEmpty()) return prop(QStringLiteral("Text"));
    QString out;
    // Bytes are read as UTF-16 little-endian pairs: 41 00 gives U+0041. An odd trailing byte is
    // ignored.
    for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
        out.append(QChar(char16_t(static_cast<unsigned char>(utf16[i]) |
                                  (static_cast<unsigned char>(utf16[i + 1]) << 8))));
    return out;
}

QByteArray TfrxRichView::richData() const {
    return streamBinary(hexProp(*this, QStringLiteral("RichEdit.PropData")));
}

TfrxReportPage* TfrxSubreport::page() const {
    const TfrxReport* r = report();
    // Only a TfrxReportPage is returned; any other object, or no report, gives nullptr.
    return r ? dynamic_cast<TfrxReportPage*>(r->FindObject(pageName())) : nullptr;
}

QStringList TfrxListBoxControl::items() const {
    // Lines split on CR LF and empty lines are dropped, so blank entries never appear in the list.
    return prop(QStringLiteral("Items.Text")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
QStringList TfrxComboBoxControl::items() const {
    return prop(QStringLiteral("Items.Text")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

std::vector<TfrxXMLAttributes> TfrxDataComponent::streamList(const QString& propertyName) const {
    std::vector<TfrxXMLAttributes> out;
    bool ok = false;
    // Bad hex or a stream that does not split gives an empty list.
    const QByteArray bytes = fr3::fromHex(prop(QStringLiteral("PropData")), &ok);
    if (!ok) return out;
    const auto entries = fr3::splitPropStream(bytes);
    if (!entries) return out;
    for (const auto& e : *entries) {
        // Entry names compare ignoring case, and every matching entry adds its items in stream
        // order.
        if (QString::fromLatin1(e.name).compare(propertyName, Qt::CaseInsensitive) != 0) continue;
        // Values that are not UTF-8 decode as windows-1252; an entry whose list does not parse is
        // skipped.
        if (auto list = fr3::readPropList(e.value, "windows-1252"))
            for (auto& item : list->items)
                out.push_back(std::move(item.attributes));
    }
    return out;
}

QString TfrxCustomDataset::userName() const {
    const QString u = prop(QStringLiteral("UserName"));
    // The component name serves when UserName is absent or empty.
    return u.isEmpty() ? name() : u;
}

void registerStandardReportClasses(TfrxClassRegistry& r) {
    r.registerClass<TfrxReport>(QStringLiteral("TfrxReport"));
    r.registerClass<TfrxDataPage>(QStringLiteral("TfrxDataPage"));
    r.registerClass<TfrxReportPage>(QStringLiteral("TfrxReportPage"));
    r.registerClass<TfrxDMPPage>(QStringLiteral("TfrxDMPPage"));
    r.registerClass<TfrxDialogPage>(QStringLiteral("TfrxDialogPage"));

    r.registerClass<TfrxReportTitle>(QStringLiteral("TfrxReportTitle"));
    r.registerClass<TfrxReportSummary>(QStringLiteral("TfrxReportSummary"));
    r.registerClass<TfrxPageHeader>(QStringLiteral("TfrxPageHeader"));
    r.registerClass<TfrxPageFooter>(QStringLiteral("TfrxPageFooter"));
    r.registerClass<TfrxColumnHeader>(QStringLiteral("TfrxColumnHeader"));
    r.registerClass<TfrxColumnFooter>(QStringLiteral("TfrxColumnFooter"));
    r.registerClass<TfrxHeader>(QStringLiteral("TfrxHeader"));
    r.registerClass<TfrxFooter>(QStringLiteral("TfrxFooter"));
    r.registerClass<TfrxMasterData>(QStringLiteral("TfrxMasterData"));
    r.registerClass<TfrxDetailData>(QStringLiteral("TfrxDetailData"));
    r.registerClass<TfrxSubdetailData>(QStringLiteral("TfrxSubdetailData"));
    // These three share TfrxDataBand and differ only in the class name and band kind given to its
    // constructor, so each needs its own factory; create then sets the requested spelling again.
    r.registerClass(QStringLiteral("TfrxDataBand4"), [] {
        return std::make_unique<TfrxDataBand>(QStringLiteral("TfrxDataBand4"),
                                              TfrxBandKind::DataBand4);
    });
    r.registerClass(QStringLiteral("TfrxDataBand5"), [] {
        return std::make_unique<TfrxDataBand>(QStringLiteral("TfrxDataBand5"),
                                              TfrxBandKind::DataBand5);
    });
    r.registerClass(QStringLiteral("TfrxDataBand6"), [] {
        return std::make_unique<TfrxDataBand>(QStringLiteral("TfrxDataBand6"),
                                              TfrxBandKind::DataBand6);
    });
    r.registerClass<TfrxGroupHeader>(QStringLiteral("TfrxGroupHeader"));
    r.registerClass<TfrxGroupFooter>(QStringLiteral("TfrxGroupFooter"));
    r.registerClass<TfrxChild>(QStringLiteral("TfrxChild"));
    r.registerClass<TfrxOverlay>(QStringLiteral("TfrxOverlay"));

    r.registerClass<TfrxMemoView>(QStringLiteral("TfrxMemoView"));
    r.registerClass<TfrxSysMemoView>(QStringLiteral("TfrxSysMemoView"));
    r.registerClass<TfrxDMPMemoView>(QStringLiteral("TfrxDMPMemoView"));
    r.registerClass<TfrxTableCell>(QStringLiteral("TfrxTableCell"));
    r.registerClass<TfrxLineView>(QStringLiteral("TfrxLineView"));
    r.registerClass<TfrxDMPLineView>(QStringLiteral("TfrxDMPLineView"));
    r.registerClass<TfrxShapeView>(QStringLiteral("TfrxShapeView"));
    r.registerClass<TfrxPictureView>(QStringLiteral("TfrxPictureView"));
    r.registerClass<TfrxCheckBoxView>(QStringLiteral("TfrxCheckBoxView"));
    r.registerClass<TfrxBarCodeView>(QStringLiteral("TfrxBarCodeView"));
    r.registerClass<TfrxBarcode2DView>(QStringLiteral("TfrxBarcode2DView"));
    r.registerClass<TfrxRichView>(QStringLiteral("TfrxRichView"));
    r.registerClass<TfrxGradientView>(QStringLiteral("TfrxGradientView"));
    r.registerClass<TfrxSubreport>(QStringLiteral("TfrxSubreport"));

    r.registerClass<TfrxLabelControl>(QStringLiteral("TfrxLabelControl"));
    r.registerClass<TfrxButtonControl>(QStringLiteral("TfrxButtonControl"));
    r.registerClass<TfrxBitBtnControl>(QStringLiteral("TfrxBitBtnControl"));
    r.registerClass<TfrxEditControl>(QStringLiteral("TfrxEditControl"));
    r.registerClass<TfrxMemoControl>(QStringLiteral("TfrxMemoControl"));
    r.registerClass<TfrxCheckBoxControl>(QStringLiteral("TfrxCheckBoxControl"));
    r.registerClass<TfrxRadioButtonControl>(QStringLiteral("TfrxRadioButtonControl"));
    r.registerClass<TfrxListBoxControl>(QStringLiteral("TfrxListBoxControl"));
    r.registerClass<TfrxComboBoxControl>(QStringLiteral("TfrxComboBoxControl"));
    r.registerClass<TfrxDateEditControl>(QStringLiteral("TfrxDateEditControl"));
    r.registerClass<TfrxMaskEditControl>(QStringLiteral("TfrxMaskEditControl"));
    r.registerClass<TfrxGroupBoxControl>(QStringLiteral("TfrxGroupBoxControl"));
    r.registerClass<TfrxPanelControl>(QStringLiteral("TfrxPanelControl"));

    r.registerClass<TfrxDBDataset>(QStringLiteral("TfrxDBDataset"));
    r.registerClass<TfrxIBXQuery>(QStringLiteral("TfrxIBXQuery"));
}

} // namespace quandor
