/*
 * Builds the designer's catalogue of insertable classes. engineEntries holds a fixed list of
 * bands, views and dialog controls, built once in a function-local static. paletteEntries copies
 * that list and appends one entry per object in TfrxObjectPalette, read again on each call, so
 * components registered later still appear. paletteEntry and bandKindCaption search only the fixed
 * engine list, so data components are never found by them.
 */
#include "platform/report/designer/palette.h"

#include "platform/report/designer/designdocument.h"
#include "platform/report/engine/datacomponents.h"

namespace quandor::designer {

namespace {

// The helper lambdas capture the local category strings by reference; they only run while the
// static list is being initialised on the first call.
const std::vector<PaletteEntry>& engineEntries() {
    const double cm = kUnitsPerCm;
    const QString bands = QStringLiteral("Bänder");
    const QString objects = QStringLiteral("Objekte");
    const QString controls = QStringLiteral("Dialogelemente");
    auto band = [&](const char* cls, const char* caption) {
        return PaletteEntry{QString::fromLatin1(cls), QString::fromUtf8(caption), bands,
                            PaletteKind::Band, QSizeF()};
    };
    // View sizes are in report units derived from centimetres; e.g. Text is 2.5 × 0.5 cm, which is
    // about 94.5 × 18.9 units.
    auto view = [&](const char* cls, const char* caption, double w, double h) {
        return PaletteEntry{QString::fromLatin1(cls), QString::fromUtf8(caption), objects,
                            PaletteKind::View, QSizeF(w, h)};
    };
    // Dialog control sizes are given as plain report units, not as centimetres.
    auto control = [&](const char* cls, const char* caption, double w, double h) {
        return PaletteEntry{QString::fromLatin1(cls), QString::fromUtf8(caption), controls,
                            PaletteKind::DialogControl, QSizeF(w, h)};
    };
    // Built once and shared; every later call returns this same vector, so pointers into it stay
    // valid for the rest of the program.
    static const std::vector<PaletteEntry> entries = {
        band("TfrxReportTitle", "Berichtstitel"),
        band("TfrxReportSummary", "Berichtsabschluss"),
        band("TfrxPageHeader", "Seitenkopf"),
        band("TfrxPageFooter", "Seitenfuß"),
        band("TfrxColumnHeader", "Spaltenkopf"),
        band("TfrxColumnFooter", "Spaltenfuß"),
        band("TfrxHeader", "Kopfbereich"),
        band("TfrxFooter", "Fußbereich"),
        band("TfrxMasterData", "Stammdaten"),
        band("TfrxDetailData", "Detaildaten"),
        band("TfrxSubdetailData", "Unterdetaildaten"),
        band("TfrxDataBand4", "Datenband 4. Ebene"),
        band("TfrxDataBand5", "Datenband 5. Ebene"),
        band("TfrxDataBand6", "Datenband 6. Ebene"),
        band("TfrxGroupHeader", "Gruppenkopf"),
        band("TfrxGroupFooter", "Gruppenfuß"),
        band("TfrxChild", "Unterband"),
        band("TfrxOverlay", "Hintergrund"),
        view("TfrxMemoView", "Text", 2.5 * cm, 0.5 * cm),
        view("TfrxSysMemoView", "Systemtext", 2.5 * cm, 0.5 * cm),
        view("TfrxTableObject", "Tabelle", 3 * 2.5 * cm, 3 * 0.5 * cm), // three by three cells
        view("TfrxLineView", "Linie", 2.5 * cm, 0),
        view("TfrxShapeView", "Form", 2.5 * cm, 1 * cm),
        view("TfrxPictureView", "Bild", 2 * cm, 2 * cm),
        view("TfrxBarCodeView", "Barcode", 3 * cm, 1.5 * cm),
        view("TfrxBarcode2DView", "2D-Barcode", 2 * cm, 2 * cm),
        view("TfrxCheckBoxView", "Kontrollkästchen", 0.5 * cm, 0.5 * cm),
        view("TfrxGradientView", "Farbverlauf", 2.5 * cm, 1 * cm),
        view("TfrxRichView", "Formatierter Text", 5 * cm, 2 * cm),
        view("TfrxSubreport", "Unterbericht", 5 * cm, 0.5 * cm),
        control("TfrxLabelControl", "Beschriftung", 60, 13),
        control("TfrxEditControl", "Eingabefeld", 121, 21),
        control("TfrxMemoControl", "Mehrzeiliges Eingabefeld", 185, 89),
        control("TfrxButtonControl", "Schaltfläche", 75, 25),
        control("TfrxCheckBoxControl", "Kontrollkästchen", 97, 17),
        control("TfrxRadioButtonControl", "Optionsfeld", 113, 17),
        control("TfrxListBoxControl", "Listenfeld", 121, 97),
        control("TfrxComboBoxControl", "Auswahlliste", 145, 21),
        control("TfrxDateEditControl", "Datumsfeld", 145, 21),
        control("TfrxMaskEditControl", "Maskenfeld", 121, 21),
        control("TfrxGroupBoxControl", "Gruppe", 185, 105),
        control("TfrxPanelControl", "Panel", 185, 41),
    };
    return entries;
}

} // namespace

std::vector<PaletteEntry> paletteEntries() {
    // A copy, so the appended data components never reach the shared engine list.
    std::vector<PaletteEntry> out = engineEntries();
    const TfrxObjectPalette& palette = TfrxObjectPalette::instance();
    for (const TfrxPaletteObject& o : palette.objects()) {
        QString category = o.category;
        // When a palette category with this name has a hint key, the category is replaced by the
        // text frxResource gives for that key; if several categories match, the last one wins.
        for (const TfrxPaletteCategory& c : palette.categories())
            if (c.name == o.category && !c.hintKey.isEmpty()) category = frxResource(c.hintKey);
        // Every data component gets the same default size, 2.5 × 0.8 cm.
        out.push_back({o.className, o.caption, category, PaletteKind::DataComponent,
                       QSizeF(kUnitsPerCm * 2.5, kUnitsPerCm * 0.8)});
    }
    return out;
}

const PaletteEntry* paletteEntry(const QString& className) {
    // The class name is matched without regard to case, and the first match is returned as a
    // pointer into the static list.
    for (const PaletteEntry& e : engineEntries())
        if (e.className.compare(className, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

QString bandKindCaption(const QString& className) {
    const PaletteEntry* e = paletteEntry(className);
    // E.g. "tfrxmasterdata" gives "Stammdaten", while "TfrxMemoView" is a View and comes back
    // unchanged.
    return e && e->kind == PaletteKind::Band ? e->caption : className;
}

} // namespace quandor::designer
