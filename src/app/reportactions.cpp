// The main window's report actions and its command-list run: wiring of the report object
// and the runner to the window's connection, catalogue and error table.
#include "app/mainform.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/rtl/exception.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QTabWidget>

namespace quandor {

bool TMainform::RunCommandList() {
    CommandRunner.ExePath = FExePath;
    CommandRunner.ReportFolder = FReportPfad.isEmpty() ? FExePath : FReportPfad;
    CommandRunner.Database = &IB_Main;
    CommandRunner.DialogsAllowed = !HeadlessMode();
    CommandRunner.DialogParent = this;
    CommandRunner.OpenDatabase = [this](const QString& dataPath) {
        FDatenpfad = dataPath; // the data-path edit stays as it is
        OpenDatabase();
        return IB_Main.Connected();
    };
    CommandRunner.OnSection = [this](const QString& heading) { SetRunningSection(heading); };
    CommandRunner.OnProgress = [] { QCoreApplication::processEvents(); };
    const TCommandRunner::TResult result = CommandRunner.RunCommandList(FCommandList);
    FSection.Clear();
    return result.blocks == 0 && result.failedErrorFile.isEmpty() && !result.errorFile.isEmpty();
}

// Connects unless a database is open, then loads the catalogue's current report.
static void loadCurrent(TMainform& form, const QString& reportPfad) {
    if (!form.IB_Main.Connected() && !form.ABSDatabase.Connected()) form.OpenDatabase();
    QString name;
    if (form.TA_Files.Active() && !form.TA_Files.IsEmpty())
        name = form.TA_Files.FieldByName(QStringLiteral("Tablename")).AsString();
    form.LoadFormular(reportPfad + name);
}

void TMainform::PreviewExecute() {
    if (PG_Control->currentWidget() == TS_Selektion) return RunSelection(QStringLiteral("PREVIEW"));
    loadCurrent(*this, FReportPfad.isEmpty() ? FExePath : FReportPfad);
    if (ReportRun.Prepare(ReportDataSetList(), TReportRun::ShowDialogs))
        ReportRun.ShowPreview(this, true);
}

void TMainform::DruckenExecute() {
    if (PG_Control->currentWidget() == TS_Selektion)
        return RunSelection(QStringLiteral("PRINTERDIALOG"));
    loadCurrent(*this, FReportPfad.isEmpty() ? FExePath : FReportPfad);
    if (!ReportRun.Prepare(ReportDataSetList(), TReportRun::ShowDialogs)) return;
    TReportRun::TPrintRequest request;
    request.printer =
        ReportRun.Report.prop(QStringLiteral("PrintOptions.Printer"), TReportRun::kPrinter);
    request.dialog = true;
    request.parent = this;
    QString error;
    const bool printed = ReportRun.PrintPrepared(request, &error);
    ReportRun.ClearPrepared();
    if (!printed && !error.isEmpty()) throw Exception(error);
}

// The modal designer on the program's report object. Its preview button prepares and shows
// the report as designed through the same run as the catalogue's preview.
static void design(TMainform& form) {
    designer::ReportDesigner designer(form.ReportRun.Report, &form);
    designer.setHostData(nullptr, form.IB_Main.Connected() ? &form.IB_Main : nullptr);
    designer.setPreviewHandler([&form, &designer](TfrxReport&) {
        if (form.ReportRun.Prepare(ReportDataSetList(), TReportRun::ShowDialogs))
            form.ReportRun.ShowPreview(&designer);
    });
    designer.exec();
}

void TMainform::ReportdesignerExecute() {
    if (!TA_Files.Active() || TA_Files.IsEmpty()) return;
    loadCurrent(*this, FReportPfad.isEmpty() ? FExePath : FReportPfad);
    ReportRun.Report.setPreviewMaximized(true);
    design(*this);
}

void TMainform::NeuExecute() {
    if (!IB_Main.Connected() && !ABSDatabase.Connected()) OpenDatabase();
    ReportRun.LoadFormular(QString()); // clears the report
    ReportRun.Report.setFileName(QStringLiteral("Unbekannt"));
    designer::ReportDesigner::addFirstPage(ReportRun.Report);
    design(*this);
}

} // namespace quandor
