// The variables editor, the report options and the page setup change the model only when the
// user confirms, and then only what was changed.
#include "panelfixture.h"
#include "platform/report/designer/panels/designerpagesetupdialog.h"
#include "platform/report/designer/panels/reportoptionsdialog.h"
#include "platform/report/designer/panels/variableseditor.h"
#include "platform/report/model/objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace quandor::test {
namespace {

// Flattens the list into one comparable line: a category as "[name]", a variable as "name=value";
// mid(1) drops the first character of a category's stored name, which "[Kopf]" in the expected
// text shows.
std::string variablesText(const TfrxVariables& v) {
    QStringList out;
    for (int i = 0; i < v.Count(); ++i)
        out << (v.isCategory(i) ? QStringLiteral("[%1]").arg(v.name(i).mid(1))
                                : v.name(i) + QLatin1Char('=') + v.value(i));
    return out.join(u' ').toStdString();
}

// Two categories with one variable each, in this order; each test starts from its own copy.
struct VariablesReport {
    TfrxReport report;
    VariablesReport() {
        report.Variables().AddCategory(QStringLiteral("Selektionen"));
        report.Variables().AddVariable(QStringLiteral("Selektionen"), QStringLiteral("SELECT0"),
                                       QStringLiteral("''"));
        report.Variables().AddCategory(QStringLiteral("Kopf"));
        report.Variables().AddVariable(QStringLiteral("Kopf"), QStringLiteral("Titel"),
                                       QStringLiteral("'Liste'"));
    }
};

TEST(VariablesEditor, ChangesReachTheReportOnlyOnOk) {
    VariablesReport r;
    const std::string before = variablesText(r.report.Variables());
    {
        VariablesEditor editor(r.report);
        ASSERT_TRUE(editor.addCategory(QStringLiteral("Neu")));
        ASSERT_TRUE(editor.addVariable(QStringLiteral("Jahr"), QStringLiteral("2024")));
        // Reject discards the editor's working copy: changed() stays false, and the report is
        // compared with the snapshot after the editor is gone.
        editor.reject();
        EXPECT_FALSE(editor.changed());
    }
    EXPECT_EQ(variablesText(r.report.Variables()), before);

    VariablesEditor editor(r.report);
    ASSERT_TRUE(editor.addCategory(QStringLiteral("Neu")));
    ASSERT_TRUE(editor.addVariable(QStringLiteral("Jahr"), QStringLiteral("2024")));
    ASSERT_TRUE(editor.select(QStringLiteral("Titel")));
    editor.setCurrentValue(QStringLiteral("'Kundenliste'"));
    ASSERT_TRUE(editor.renameCurrent(QStringLiteral("Ueberschrift")));
    ASSERT_TRUE(editor.select(QStringLiteral("Selektionen")));
    // The category goes together with SELECT0, so neither appears in the result.
    editor.deleteCurrent(); // the category with its variables
    // Until accept every edit lives in the editor only.
    EXPECT_EQ(variablesText(r.report.Variables()), before);
    editor.accept();
    EXPECT_TRUE(editor.changed());
    // Kopf keeps its place with the renamed variable and its new value; Neu with Jahr is appended
    // behind it.
    EXPECT_EQ(variablesText(r.report.Variables()),
              "[Kopf] Ueberschrift='Kundenliste' [Neu] Jahr=2024");
}

TEST(VariablesEditor, RefusesANameThatIsTaken) {
    VariablesReport r;
    VariablesEditor editor(r.report); // message boxes answer themselves on this platform
    // Names are compared without case: "titel" clashes with the variable Titel, "kopf" with the
    // category Kopf, and renaming SELECT0 to Titel is refused as well.
    EXPECT_FALSE(editor.addVariable(QStringLiteral("titel")));
    EXPECT_FALSE(editor.addCategory(QStringLiteral("kopf")));
    ASSERT_TRUE(editor.select(QStringLiteral("SELECT0")));
    EXPECT_FALSE(editor.renameCurrent(QStringLiteral("Titel")));
    // With every edit refused there is nothing to write, so accept leaves changed() false.
    editor.accept();
    EXPECT_FALSE(editor.changed());
}

TEST(ReportOptionsDialog, WritesAuthorAndDescriptionOnlyOnOk) {
    TfrxReport report;
    report.setProp(QStringLiteral("ReportOptions.Author"), QStringLiteral("Alt"));
    {
        ReportOptionsDialog dialog(report);
        dialog.authorEdit()->setText(QStringLiteral("Neu"));
        dialog.reject();
    }
    EXPECT_EQ(report.author().toStdString(), "Alt");
    {
        ReportOptionsDialog dialog(report);
        dialog.accept();
        EXPECT_FALSE(dialog.changed());
        // An untouched dialog writes nothing, not even an empty description.
        EXPECT_FALSE(report.hasProp(QStringLiteral("ReportOptions.Description.Text")));
    }
    ReportOptionsDialog dialog(report);
    dialog.authorEdit()->setText(QStringLiteral("Erika Muster"));
    dialog.descriptionEdit()->setPlainText(QStringLiteral("Kundenliste\nnach Orten"));
    dialog.doublePassBox()->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(dialog.changed());
    EXPECT_EQ(report.author().toStdString(), "Erika Muster");
    // The line break typed as LF is stored as CR LF.
    EXPECT_EQ(report.description().toStdString(), "Kundenliste\r\nnach Orten");
    EXPECT_TRUE(report.doublePass());
}

TEST(DesignerPageSetupDialog, TurningThePageSwapsItsSizeAndWidensTheBands) {
    PanelReport r;
    auto& page = static_cast<TfrxReportPage&>(*r.page);
    {
        DesignerPageSetupDialog dialog(page);
        dialog.landscapeButton()->setChecked(true);
        dialog.reject();
        EXPECT_FALSE(dialog.changed());
    }
    // After reject neither orientation nor size has been written.
    EXPECT_FALSE(page.hasProp(QStringLiteral("Orientation")));
    EXPECT_FALSE(page.hasProp(QStringLiteral("PaperWidth")));

    DesignerPageSetupDialog dialog(page);
    dialog.landscapeButton()->setChecked(true);
    // Turning the page swaps the boxes at once, 210 × 297 becomes 297 × 210, before anything is
    // accepted.
    EXPECT_DOUBLE_EQ(dialog.widthBox()->value(), 297);
    EXPECT_DOUBLE_EQ(dialog.heightBox()->value(), 210);
    dialog.marginBox(0)->setValue(15);
    // Accept writes only what changed and widens the band to the space between the margins: 297 −
    // 15 − 10 = 272 mm, at 3.77953 units per millimetre.
    dialog.accept();
    EXPECT_TRUE(dialog.changed());
    EXPECT_EQ(page.prop(QStringLiteral("Orientation")).toStdString(), "poLandscape");
    EXPECT_EQ(page.prop(QStringLiteral("PaperWidth")).toStdString(), "297");
    EXPECT_EQ(page.prop(QStringLiteral("PaperHeight")).toStdString(), "210");
    EXPECT_EQ(page.prop(QStringLiteral("LeftMargin")).toStdString(), "15");
    EXPECT_FALSE(page.hasProp(QStringLiteral("TopMargin"))); // untouched stays unwritten
    // (297 - 15 - 10) mm
    EXPECT_NEAR(r.band->width(), 272 * 3.77953, 1e-3);
}

TEST(DesignerPageSetupDialog, AFormatSetsTheSizeATypedSizeMakesItCustom) {
    PanelReport r;
    auto& page = static_cast<TfrxReportPage&>(*r.page);
    DesignerPageSetupDialog dialog(page);
    QComboBox* paper = dialog.paperBox();
    // The entry whose item data is 11 is chosen; the test expects it to give 148 × 210 mm.
    paper->setCurrentIndex(paper->findData(11));
    // setCurrentIndex does not emit activated, the signal a user's choice sends, so it is emitted
    // by hand.
    Q_EMIT paper->activated(paper->currentIndex());
    EXPECT_DOUBLE_EQ(dialog.widthBox()->value(), 148);
    EXPECT_DOUBLE_EQ(dialog.heightBox()->value(), 210);
    dialog.widthBox()->setValue(100);
    // Typing a width moves the combo to the entry with data 256, and accept writes that size with
    // the typed width.
    EXPECT_EQ(paper->currentData().toInt(), 256);
    dialog.accept();
    EXPECT_EQ(page.paperSize(), 256);
    EXPECT_DOUBLE_EQ(page.paperWidth(), 100);
}

} // namespace
} // namespace quandor::test
