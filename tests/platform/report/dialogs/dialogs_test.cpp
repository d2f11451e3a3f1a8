// A dialog page shown offscreen and filled through QTest: the prepared pages show what was
// entered, a script behind a button changes a control, Cancel ends the run without pages.
#include "platform/report/dialogs/qtdialogrunner.h"
#include "platform/report/engine/reportengine.h"
#include "platform/report/model/report.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace quandor {
namespace {

// Creates a registered class by name, names it and sets each attribute as a string, in list order.
// It then inserts the object under parent and returns the pointer insertChild gives back.
TfrxComponent* add(TfrxComponent* parent, const char* cls, const QString& name,
                   std::initializer_list<std::pair<const char*, QString>> attrs = {}) {
    auto c = TfrxClassRegistry::instance().create(QString::fromLatin1(cls));
    c->setName(name);
    for (const auto& [k, v] : attrs)
        c->setProp(QString::fromLatin1(k), v);
    return parent->insertChild(std::move(c));
}

struct DialogReport {
    TfrxReport report;
    DialogReport() {
        // The dialog page is inserted before the report page, and the memo below reads its
        // controls by name.
        auto* d = add(&report, "TfrxDialogPage", QStringLiteral("Auswahl"),
                      {{"Caption", "Auswahl"}, {"ClientWidth", "300"}, {"ClientHeight", "200"}});
        add(d, "TfrxEditControl", QStringLiteral("Edit1"),
            {{"Left", "10"},
             {"Top", "10"},
             {"Width", "150"},
             {"Height", "21"},
             {"Text", "vorher"}});
        // Two items, Nord and Süd: ItemIndex 0 starts on Nord, and one Key_Down in the first test
        // moves to Süd.
        add(d, "TfrxComboBoxControl", QStringLiteral("ComboBox1"),
            {{"Left", "10"},
             {"Top", "40"},
             {"Width", "150"},
             {"Height", "21"},
             {"Items.Text", "Nord\r\nSüd"},
             {"ItemIndex", "0"},
             {"Style", "csDropDownList"}});
        // Left untouched, this Date prints as 15.03.2023, as the second test expects.
        add(d, "TfrxDateEditControl", QStringLiteral("DateEdit1"),
            {{"Left", "10"}, {"Top", "70"}, {"Width", "150"}, {"Height", "21"}, {"Date", "45000"}});
        add(d, "TfrxCheckBoxControl", QStringLiteral("CheckBox1"),
            {{"Left", "10"},
             {"Top", "100"},
             {"Width", "150"},
             {"Height", "17"},
             {"Caption", "Mit Details"}});
        // OnClick names FuellenClick, the script procedure below that sets Edit1's text.
        add(d, "TfrxButtonControl", QStringLiteral("Fuellen"),
            {{"Left", "170"},
             {"Top", "10"},
             {"Width", "75"},
             {"Height", "25"},
             {"Caption", "Füllen"},
             {"OnClick", "FuellenClick"}});
        // ModalResult 1 closes the dialog and lets the run go on to prepare pages.
        add(d, "TfrxButtonControl", QStringLiteral("Ok"),
            {{"Left", "40"},
             {"Top", "160"},
             {"Width", "75"},
             {"Height", "25"},
             {"Caption", "OK"},
             {"ModalResult", "1"}});
        // ModalResult 2 closes the dialog as cancelled, so the engine reports cancelled and
        // prepares no page.
        add(d, "TfrxButtonControl", QStringLiteral("Abbruch"),
            {{"Left", "130"},
             {"Top", "160"},
             {"Width", "75"},
             {"Height", "25"},
             {"Caption", "Abbrechen"},
             {"ModalResult", "2"}});
        report.setScriptText(
            QStringLiteral("procedure FuellenClick(Sender: TfrxComponent);\r\nbegin\r\n"
                           "  Edit1.Text := 'vom Skript';\r\nend;\r\n\r\nbegin\r\nend."));
        auto* page = add(&report, "TfrxReportPage", QStringLiteral("Page1"));
        auto* title = add(page, "TfrxReportTitle", QStringLiteral("T"), {{"Height", "20"}});
        // The four values are joined with '|' on one unwrapped line, so each test compares a
        // single string.
        add(title, "TfrxMemoView", QStringLiteral("M"),
            {{"Width", "600"},
             {"Height", "20"},
             {"WordWrap", "False"},
             {"Text", "[Edit1.Text]|[ComboBox1.Text]|[FormatDateTime('dd.mm.yyyy', "
                      "DateEdit1.Date)]|[IIF(CheckBox1.Checked, 'ja', 'nein')]"}});
    }
};

// Runs the report with the Qt dialog; `fill` works on the dialog once it is shown.
QString prepareWith(DialogReport& r, std::function<void(QDialog&)> fill, bool* cancelled) {
    // Queued before the engine starts. prepareAll blocks in the dialog's modal loop, and this
    // lambda runs there with the dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        fill(*dialog);
    });
    QtDialogRunner runner;
    ReportEngineOptions options;
    options.dialogRunner = &runner;
    ReportEngine engine;
    engine.start(r.report, options);
    engine.prepareAll();
    *cancelled = engine.cancelled();
    // A cancelled run prepares no page, and an empty string stands for that.
    if (engine.pageCount() == 0) return QString();
    const auto page = engine.preparedReport().page(0);
    // The first item of the first page is read as text, and its lines are joined with newlines.
    return std::get<pages::Text>(page->items.at(0)).lines.join(u'\n');
}

TEST(QtDialogRunner, PagesShowTheValuesEntered) {
    DialogReport r;
    // Starts true, so a false value afterwards shows prepareWith wrote it.
    bool cancelled = true;
    const QString text = prepareWith(
        r,
        [](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("Edit1"));
            // Selecting first makes the typed name replace "vorher" instead of adding to it.
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Meier"));
            QTest::keyClick(d.findChild<QComboBox*>(QStringLiteral("ComboBox1")), Qt::Key_Down);
            d.findChild<QDateEdit*>(QStringLiteral("DateEdit1"))->setDate(QDate(2024, 2, 29));
            // The box starts unchecked; one click checks it, so the IIF prints 'ja'.
            QTest::mouseClick(d.findChild<QCheckBox*>(QStringLiteral("CheckBox1")), Qt::LeftButton);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
        },
        &cancelled);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(text.toStdString(), "Meier|Süd|29.02.2024|ja");
}

TEST(QtDialogRunner, ButtonScriptChangesAControl) {
    DialogReport r;
    bool cancelled = true;
    const QString text = prepareWith(
        r,
        [](QDialog& d) {
            // The click runs FuellenClick at once, so the new text is visible in the line edit
            // before Ok is pressed.
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Fuellen")), Qt::LeftButton);
            EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text(),
                      QStringLiteral("vom Skript"));
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Ok")), Qt::LeftButton);
        },
        &cancelled);
    // The other controls keep their starting values: ItemIndex 0, the stored Date and the
    // unchecked box.
    EXPECT_EQ(text.toStdString(), "vom Skript|Nord|15.03.2023|nein");
}

TEST(QtDialogRunner, CancelEndsTheRunWithoutPages) {
    DialogReport r;
    // Starts false, so a true value afterwards shows the cancel set it.
    bool cancelled = false;
    const QString text = prepareWith(
        r,
        [](QDialog& d) {
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("Abbruch")), Qt::LeftButton);
        },
        &cancelled);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(text.isEmpty());
}

} // namespace
} // namespace quandor
