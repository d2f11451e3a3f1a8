// The inspector shows what the selected objects have in common and reports every edit as a
// property name with the value as the report file writes it; it never writes the model.
#include "platform/report/designer/panels/objectinspector.h"

#include "panelfixture.h"
#include "platform/report/designer/panels/propertyeditorregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace quandor::test {
namespace {

using Edits = std::vector<std::pair<QString, QString>>;

// Records every propertyEdited pair in order and every jump target; text() joins the pairs as
// "name=value" with ";", so one action that reports two edits reads e.g.
// "Font.Height=-16;ParentFont=False". The lambdas capture this, so the Recorder must stay where it
// is and live as long as the inspector emits.
struct Recorder {
    explicit Recorder(ObjectInspector& inspector) {
        QObject::connect(&inspector, &ObjectInspector::propertyEdited,
                         [this](const QString& n, const QString& v) { edits.emplace_back(n, v); });
        QObject::connect(&inspector, &ObjectInspector::eventJumpRequested,
                         [this](const QString& p) { jumps << p; });
    }
    std::string text() const {
        QStringList out;
        for (const auto& [n, v] : edits)
            out << n + QLatin1Char('=') + v;
        return out.join(u';').toStdString();
    }
    Edits edits;
    QStringList jumps;
};

// Works on a bare line edit or on a composite editor holding one; selectAll makes the typed text
// replace the old value. Return and then editingFinished both reach the editor, yet each test
// expects one reported edit, so the inspector must not report the same value twice.
void typeInto(QWidget* editor, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) line = editor->findChild<QLineEdit*>();
    // An ASSERT in a void helper returns from the helper only; the calling test goes on.
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    Q_EMIT line->editingFinished(); // focus leaves the editor
}

// Picks by shown text; setCurrentIndex does not emit textActivated, the signal of a user's choice,
// so it is emitted here.
void choose(QWidget* editor, const QString& text) {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) box = editor->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    Q_EMIT box->textActivated(text);
}

TEST(ObjectInspector, ShowsThePropertiesTwoObjectsHaveInCommon) {
    PanelReport r;
    ObjectInspector inspector;
    // With two memos only what both have is listed.
    inspector.setObjects({r.memo1, r.memo2});
    const QStringList names = inspector.propertyNames();
    for (const char* name : {"Left", "Top", "HAlign", "Font", "Font.Height", "DisplayFormat.Kind",
                             "WordWrap", "Fill.BackColor", "Text"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // Name differs from object to object, so it appears only when one object is selected, as
    // checked below.
    EXPECT_FALSE(names.contains(QStringLiteral("Name"))); // each object's own
    // agreeing values are shown, differing ones are not; lengths in cm
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Top")).toStdString(), "0,5");
    EXPECT_EQ(inspector.shownValue(QStringLiteral("HAlign")).toStdString(), "haRight");
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Left")).toStdString(), "");
    EXPECT_EQ(inspector.shownValue(QStringLiteral("WordWrap")).toStdString(), "True"); // default

    // Memo and line: only shared properties remain, so HAlign of the memo and Diagonal of the line
    // drop out.
    inspector.setObjects({r.memo1, r.line});
    const QStringList mixed = inspector.propertyNames();
    EXPECT_TRUE(mixed.contains(QStringLiteral("Left")));
    EXPECT_TRUE(mixed.contains(QStringLiteral("Frame.Color")));
    EXPECT_FALSE(mixed.contains(QStringLiteral("HAlign")));
    EXPECT_FALSE(mixed.contains(QStringLiteral("Diagonal")));
    // Both objects stand at 1 cm, that is 37,7953 units, as the typed 2,5 turning into 94,48825
    // further down shows.
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Left")).toStdString(), "1");

    inspector.setObjects({r.memo1});
    EXPECT_TRUE(inspector.propertyNames().contains(QStringLiteral("Name")));
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Left")).toStdString(), "1");

    // the report's own: what the catalogue shows, not the script the code page edits
    r.report.setScriptText(QStringLiteral("begin\r\nend."));
    r.report.setProp(QStringLiteral("ReportOptions.Author"), QStringLiteral("Erika"));
    // The report itself can be inspected: its options appear under dotted names and its events are
    // listed, but the script text is not a row.
    inspector.setObjects({&r.report});
    EXPECT_EQ(inspector.shownValue(QStringLiteral("ReportOptions.Author")).toStdString(), "Erika");
    EXPECT_FALSE(inspector.propertyNames().contains(QStringLiteral("ScriptText.Text")));
    EXPECT_TRUE(inspector.eventNames().contains(QStringLiteral("OnStartReport")));
}

TEST(ObjectInspector, ATableCellHasNoPlaceOfItsOwnButEverythingElseOfAText) {
    PanelReport r;
    TfrxComponent* table = addObject(*r.band, "TfrxTableObject", "TableObject1");
    table->setProp(QStringLiteral("Left"), QStringLiteral("37,7953"));
    addObject(*table, "TfrxTableColumn", "TableColumn1")
        ->setProp(QStringLiteral("Width"), QStringLiteral("94,48825"));
    TfrxComponent* row = addObject(*table, "TfrxTableRow", "TableRow1");
    row->setProp(QStringLiteral("Height"), QStringLiteral("18,89765"));
    TfrxComponent* cell = addObject(*row, "TfrxTableCell", "TableCell1");
    // The cell's frame is written so that its value can be read back below.
    cell->setProp(QStringLiteral("Frame.Typ"), QStringLiteral("15"));
    // a cell that carries a place anyway (written by some other tool) does not offer it either
    TfrxComponent* stray = addObject(*row, "TfrxTableCell", "TableCell2");
    stray->setProp(QStringLiteral("Left"), QStringLiteral("10"));
    stray->setProp(QStringLiteral("Width"), QStringLiteral("50"));
    stray->setProp(QStringLiteral("Frame.Typ"), QStringLiteral("15"));

    // Where an object sits: no cell offers these, whether it carries such values or not, while a
    // memo does.
    const QStringList placed = {QStringLiteral("Left"),  QStringLiteral("Top"),
                                QStringLiteral("Width"), QStringLiteral("Height"),
                                QStringLiteral("Align"), QStringLiteral("ShiftMode")};
    // What a cell shares with a text object; every case must list all of these.
    const QStringList own = {QStringLiteral("Text"),        QStringLiteral("Font"),
                             QStringLiteral("Font.Name"),   QStringLiteral("Frame.Typ"),
                             QStringLiteral("Frame.Color"), QStringLiteral("Fill.BackColor"),
                             QStringLiteral("HAlign"),      QStringLiteral("VAlign"),
                             QStringLiteral("DataField"),   QStringLiteral("DisplayFormat.Kind"),
                             QStringLiteral("WordWrap"),    QStringLiteral("Visible")};
    const struct {
        std::vector<TfrxComponent*> objects;
        bool hasPlace;
    } cases[] = {
        {{cell}, false},
        {{stray}, false},
        {{cell, stray}, false},
        {{r.memo1}, true}, // a text beside it keeps its place
    };
    ObjectInspector inspector;
    for (const auto& c : cases) {
        // One inspector serves all cases; setObjects replaces the whole selection each time.
        inspector.setObjects(c.objects);
        const QStringList names = inspector.propertyNames();
        const std::string shown = names.join(u'|').toStdString();
        for (const QString& p : placed)
            EXPECT_EQ(names.contains(p), c.hasPlace) << p.toStdString() << ": " << shown;
        for (const QString& p : own)
            EXPECT_TRUE(names.contains(p)) << p.toStdString() << ": " << shown;
    }
    inspector.setObjects({cell});
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Frame.Typ")).toStdString(), "15");
    Recorder recorder(inspector);
    // A colour typed by name is reported as a number, here 65535.
    typeInto(inspector.editor(QStringLiteral("Fill.BackColor")), QStringLiteral("clYellow"));
    EXPECT_EQ(recorder.text(), "Fill.BackColor=65535");

    // the table: its corner in the designer's unit, its size made by its columns and rows
    inspector.setObjects({table});
    const QStringList names = inspector.propertyNames();
    // The table's corner shows 37,7953 as 1 cm; Width and Height are left out since its columns
    // and rows make them.
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Left")).toStdString(), "1");
    EXPECT_TRUE(names.contains(QStringLiteral("Top")));
    EXPECT_FALSE(names.contains(QStringLiteral("Width")));
    EXPECT_FALSE(names.contains(QStringLiteral("Height")));
}

TEST(ObjectInspector, TypedEditorsReportTheValueAsTheFileWritesIt) {
    const struct {
        const char* property;
        std::function<void(QWidget*)> edit;
        const char* expected;
    } rows[] = {
        {"Left", [](QWidget* e) { typeInto(e, QStringLiteral("2,5")); }, "Left=94,48825"},
        {"Width", [](QWidget* e) { typeInto(e, QStringLiteral("1.5")); }, "Width=56,69295"},
        {"Fill.BackColor", [](QWidget* e) { typeInto(e, QStringLiteral("clRed")); },
         "Fill.BackColor=255"},
        {"Frame.Color", [](QWidget* e) { typeInto(e, QStringLiteral("$00FF0000")); },
         "Frame.Color=16711680"},
        {"Font.Height", [](QWidget* e) { typeInto(e, QStringLiteral("12")); },
         "Font.Height=-16;ParentFont=False"},
        {"Font.Style",
         [](QWidget* e) {
             // The bold button is found by its object name.
             auto* bold = e->findChild<QToolButton*>(QStringLiteral("Fett"));
             ASSERT_NE(bold, nullptr);
             QTest::mouseClick(bold, Qt::LeftButton);
         },
         "Font.Style=1;ParentFont=False"},
        {"HAlign", [](QWidget* e) { choose(e, QStringLiteral("haCenter")); }, "HAlign=haCenter"},
        {"DisplayFormat.Kind", [](QWidget* e) { choose(e, QStringLiteral("fkNumeric")); },
         "DisplayFormat.Kind=fkNumeric"},
        {"DisplayFormat.FormatStr", [](QWidget* e) { typeInto(e, QStringLiteral("%2.2n")); },
         "DisplayFormat.FormatStr=%2.2n"},
        {"WordWrap",
         [](QWidget* e) {
             // The WordWrap editor is the check box itself; Space turns its default True to False.
             auto* box = qobject_cast<QCheckBox*>(e);
             ASSERT_NE(box, nullptr);
             QTest::keyClick(box, Qt::Key_Space);
         },
         "WordWrap=False"},
        {"Highlight.Condition",
         [](QWidget* e) { typeInto(e, QStringLiteral("<Kunden.\"Umsatz\"> > 1000")); },
         "Highlight.Condition=<Kunden.\"Umsatz\"> > 1000"},
    };
    // Each row gets a fresh report and inspector, so no earlier edit carries over.
    for (const auto& row : rows) {
        PanelReport r;
        const QString before = r.memo1->prop(QStringLiteral("Left"));
        ObjectInspector inspector;
        inspector.setObjects({r.memo1, r.memo2});
        inspector.show();
        Recorder recorder(inspector);
        QWidget* editor = inspector.editor(QString::fromLatin1(row.property));
        ASSERT_NE(editor, nullptr) << row.property;
        row.edit(editor);
        // Lengths typed in cm are reported in units with a decimal comma: 2,5 × 37,7953 =
        // 94,48825, and 1.5 typed with a dot gives 56,69295. $00FF0000 is 16711680 in decimal;
        // font height 12 is reported as −16 (12 × 4 / 3, negated), and every font edit adds
        // ParentFont=False.
        EXPECT_EQ(recorder.text(), row.expected) << row.property;
        // the model is the designer's to change
        EXPECT_EQ(r.memo1->prop(QStringLiteral("Left")), before);
        EXPECT_FALSE(r.memo1->hasProp(QStringLiteral("Font.Height")));
    }
}

TEST(ObjectInspector, InvalidNumbersAreTakenBackAndUnitsFollowTheDesigner) {
    PanelReport r;
    ObjectInspector inspector;
    inspector.setObjects({r.memo1});
    Recorder recorder(inspector);
    // "zwei" is no number: nothing is reported and the editor goes back to the shown "1".
    typeInto(inspector.editor(QStringLiteral("Left")), QStringLiteral("zwei"));
    EXPECT_EQ(recorder.text(), "");
    EXPECT_EQ(
        qobject_cast<QLineEdit*>(inspector.editor(QStringLiteral("Left")))->text().toStdString(),
        "1");

    // Display units change what is shown and parsed, not what is reported: 1 cm shows as 10 mm,
    // and 25 mm typed gives the same 94,48825 as 2,5 cm.
    inspector.setUnits(DesignUnits::Millimetres);
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Left")).toStdString(), "10");
    typeInto(inspector.editor(QStringLiteral("Left")), QStringLiteral("25"));
    EXPECT_EQ(recorder.text(), "Left=94,48825");
}

TEST(ObjectInspector, RefreshRenewsOnlyTheRowsWhoseValueChanged) {
    PanelReport r;
    ObjectInspector inspector;
    inspector.setObjects({r.memo1});
    // The editor widgets are kept to compare identity after refresh: a row whose value changed
    // gets a new widget, an unchanged one keeps its own.
    QWidget* left = inspector.editor(QStringLiteral("Left"));
    QWidget* align = inspector.editor(QStringLiteral("HAlign"));
    QWidget* font = inspector.editor(QStringLiteral("Font"));
    // 75,5906 is 2 × 37,7953, shown as "2".
    r.memo1->setProp(QStringLiteral("Left"), QStringLiteral("75,5906")); // the designer moved it
    r.memo1->setProp(QStringLiteral("Font.Name"), QStringLiteral("Courier New"));
    inspector.refresh();
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Left")).toStdString(), "2");
    EXPECT_NE(inspector.editor(QStringLiteral("Left")), left);
    EXPECT_EQ(
        qobject_cast<QLineEdit*>(inspector.editor(QStringLiteral("Left")))->text().toStdString(),
        "2");
    EXPECT_EQ(inspector.editor(QStringLiteral("HAlign")), align);
    EXPECT_NE(inspector.editor(QStringLiteral("Font")), font); // its summary names the font
    // The font row's summary reads "name, size pt".
    EXPECT_EQ(inspector.shownValue(QStringLiteral("Font")).toStdString(), "Courier New, 10 pt");
}

TEST(ObjectInspector, EventsJumpToTheirProcedure) {
    PanelReport r;
    // memo2 already names its handler; memo1 has none.
    r.memo2->setProp(QStringLiteral("OnAfterPrint"), QStringLiteral("Memo2Fertig"));
    ObjectInspector inspector;
    Recorder recorder(inspector);
    inspector.setObjects({r.memo1});
    EXPECT_TRUE(inspector.eventNames().contains(QStringLiteral("OnBeforePrint")));
    // without a handler the usual name is written first
    inspector.jumpToEvent(QStringLiteral("OnBeforePrint"));
    // The default handler name is the object name followed by the event name; it is reported as an
    // edit before the jump.
    EXPECT_EQ(recorder.text(), "OnBeforePrint=Memo1OnBeforePrint");
    EXPECT_EQ(recorder.jumps.join(u',').toStdString(), "Memo1OnBeforePrint");

    recorder.edits.clear();
    recorder.jumps.clear();
    inspector.setObjects({r.memo2});
    inspector.jumpToEvent(QStringLiteral("OnAfterPrint"));
    EXPECT_EQ(recorder.text(), "");
    // An existing handler is only jumped to, with no edit.
    EXPECT_EQ(recorder.jumps.join(u',').toStdString(), "Memo2Fertig");
}

TEST(ObjectInspector, RegisteredEditorsServeTheirClassesProperty) {
    PanelReport r;
    r.memo1->setProp(QStringLiteral("TagStr"), QStringLiteral("a"));
    r.line->setProp(QStringLiteral("TagStr"), QStringLiteral("a"));
    // The address of owner serves only as the key that removeEditors uses below.
    const int owner = 0;
    PropertyEditorRegistry::instance().registerEditor(
        QStringLiteral("TfrxMemoView"), QStringLiteral("TagStr"),
        [](const PropertyEditorContext& c, QWidget* parent) -> QWidget* {
            auto* label = new QLabel(QStringLiteral("eigen:") + c.value, parent);
            label->setObjectName(QStringLiteral("eigen"));
            // The factory commits while it is building, so showing the row alone reports an edit.
            c.commit(c.property.name, QStringLiteral("vom Editor"));
            return label;
        },
        &owner);
    ObjectInspector inspector;
    Recorder recorder(inspector);
    inspector.setObjects({r.memo1});
    auto* label = qobject_cast<QLabel*>(inspector.editor(QStringLiteral("TagStr")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), "eigen:a");
    EXPECT_EQ(recorder.text(), "TagStr=vom Editor");
    // a line is not of the class: its own editor
    inspector.setObjects({r.memo1, r.line});
    EXPECT_EQ(qobject_cast<QLabel*>(inspector.editor(QStringLiteral("TagStr"))), nullptr);
    // The registry is one instance for all tests, so the editors registered under owner are
    // removed; afterwards a memo alone gets its usual editor again.
    PropertyEditorRegistry::instance().removeEditors(&owner);
    inspector.setObjects({r.memo1});
    EXPECT_EQ(qobject_cast<QLabel*>(inspector.editor(QStringLiteral("TagStr"))), nullptr);
}

} // namespace
} // namespace quandor::test
