// The dialog pages of real report files as the user sees them when the report runs: the
// page's font, every caption whole inside its control. Each dialog is kept as a picture in
// the build folder (dialogs/<file>.png) to be looked at.
#include "platform/report/dialogs/qtdialogrunner.h"
#include "platform/report/engine/memoformat.h"
#include "platform/report/model/objects.h"
#include "platform/report/model/report.h"
#include "storedsession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

namespace quandor {
namespace {

// Room the text of a control needs beside what the style draws around it.
int neededWidth(const QWidget& w, const QString& text) {
    // The caption is measured in the widget's own font, so a control that took the page font is
    // measured in that font.
    const int advance = w.fontMetrics().horizontalAdvance(text);
    const QStyle* style = w.style();
    // A check box needs the indicator and the gap after it besides the text: a 60 px caption
    // beside a 13 px indicator and a 4 px gap needs 77 px.
    if (qobject_cast<const QCheckBox*>(&w))
        return advance + style->pixelMetric(QStyle::PM_IndicatorWidth) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    if (qobject_cast<const QRadioButton*>(&w))
        return advance + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    // The style's button margin is counted on both sides of the text.
    if (qobject_cast<const QPushButton*>(&w))
        return advance + 2 * style->pixelMetric(QStyle::PM_ButtonMargin);
    // Labels and any other widget need only the width of the text itself.
    return advance;
}

// The parameter is a file name under the samples' fr3 folder.
class SampleDialog : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleDialog, ShowsThePageFontAndWholeCaptions) {
    const QString file = QString::fromLatin1(GetParam());
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3/") + file));
    const TfrxDialogPage* page = nullptr;
    // When a report has more than one dialog page, the last one found is checked.
    for (TfrxPage* p : report.pages())
        if (auto* d = dynamic_cast<TfrxDialogPage*>(p)) page = d;
    ASSERT_NE(page, nullptr);
    const QFont pageFont = qfontOf(page->font());

    // The controls show the values stored in the file, because no script runs to change them.
    StoredSession session(*page);
    bool looked = false;
    // `run` below blocks in the dialog's modal loop, so the checks are queued to fire once that
    // loop spins and the dialog is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed assertion here returns only from the lambda; `looked` then stays false, and the
        // check after `run` reports it.
        ASSERT_NE(dialog, nullptr);
        looked = true;
        const QString out = QStringLiteral(QT_TESTCASE_BUILDDIR "/dialogs");
        QDir().mkpath(out);
        dialog->grab().save(out + u'/' + QFileInfo(file).completeBaseName() +
                            QStringLiteral(".png"));
        EXPECT_EQ(dialog->font().family(), pageFont.family());
        EXPECT_EQ(dialog->font().pixelSize(), pageFont.pixelSize());
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            // Widgets without an object name are skipped, and so are hidden ones, since the user
            // never sees their text.
            if (w->objectName().isEmpty() || !w->isVisibleTo(dialog)) continue;
            QString text;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
            if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
            if (text.isEmpty()) continue;
            // A failure names the file, the control and the caption, so the saved picture can be
            // matched to it.
            EXPECT_LE(neededWidth(*w, text), w->width())
                << file.toStdString() << ": " << w->objectName().toStdString() << " \""
                << text.toStdString() << "\" is cut";
            EXPECT_TRUE(dialog->rect().contains(w->geometry()))
                << w->objectName().toStdString() << " lies outside the dialog";
        }
        // Rejecting ends the modal loop; `run` then returns false.
        dialog->reject();
    });
    QtDialogRunner runner;
    EXPECT_FALSE(runner.run(*page, session)); // closed without OK
    EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleDialog,
    ::testing::Values("gf_consommation_par_agent_dialog.fr3",
                      "breeding_register_report_dialog.fr3"),
    [](const auto& info) {
        // The test name is the file name without its extension, e.g.
        // "breeding_register_report_dialog".
        return QFileInfo(QString::fromLatin1(info.param)).completeBaseName().toStdString();
    });

} // namespace
} // namespace quandor
