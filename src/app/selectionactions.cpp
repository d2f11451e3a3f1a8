// The main window's selection page: preparing it for the current report, the six stored
// slots and the run of the report with the page's selection and sort order.
#include "app/errorfile.h"
#include "app/mainform.h"
#include "app/programinfo.h"
#include "app/savedselections.h"
#include "app/selectsql.h"
#include "basis/helpers.h"
#include "platform/data/csvformat.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>

namespace quandor {

namespace {

// The current row's report file name, or an empty string when the file table is closed or has no
// rows; callers append it to the report folder.
QString currentTablename(TkbmMemTable& files) {
    return files.Active() && !files.IsEmpty()
               ? files.FieldByName(QStringLiteral("Tablename")).AsString()
               : QString();
}

// An edit still open in a grid belongs to what is stored or run.
void postPending(TkbmMemTable& table) {
    if (table.Active()) table.CheckBrowseMode();
}

} // namespace

// Loads the current report file and takes its first master-data query as the page's query
// (FQueryName). Enabling the save button marks the page as prepared, which BT_SelLadenClick
// checks; a failed step returns false before that, leaving the button as it was.
bool TMainform::PrepareSelectionPage() {
    if (!OpenDatabase()) return false;
    const QString folder = FReportPfad.isEmpty() ? FExePath : FReportPfad;
    if (!LoadFormular(folder + currentTablename(TA_Files))) return false;
    const std::vector<TReportQuery> queries = GetReportQueries(ReportRun.Report);
    if (queries.empty()) return false;
    FQueryName = queries.front().name;
    if (IB_Main.Connected()) SelectionPage->LoadFieldList(queries.front().sql, IB_Main);
    BT_Selspeichern->setEnabled(true);
    RG_SelectButtons->button(0)->setChecked(true);
    return true;
}

void TMainform::BT_SelLadenClick() {
    if (!OpenDatabase()) return;
    // An unprepared page is prepared first; its result is not checked, so loading goes on with
    // whatever report is loaded.
    if (!BT_Selspeichern->isEnabled()) PrepareSelectionPage();
    const int slot = RG_SelectButtons->checkedId();
    if (slot < 0 || slot >= kSelectionSlots) return;
    TkbmCSVStreamFormat format;
    // Each load empties its table first, so a slot never stored leaves both grids empty.
    LoadSelection(ReportRun.Report, SelectVariableName(slot), TA_Selektion, format);
    LoadSelection(ReportRun.Report, SortVariableName(slot), TA_Sortierung, format);
}

void TMainform::BT_SelspeichernClick() {
    const int slot = RG_SelectButtons->checkedId();
    if (slot < 0 || slot >= kSelectionSlots) return;
    postPending(TA_Selektion);
    postPending(TA_Sortierung);
    TkbmCSVStreamFormat format;
    StoreSelection(ReportRun.Report, SelectVariableName(slot), TA_Selektion, format);
    StoreSelection(ReportRun.Report, SortVariableName(slot), TA_Sortierung, format);
    // The report, with the changed variables, is written to the file of the current file row.
    const QString folder = FReportPfad.isEmpty() ? FExePath : FReportPfad;
    ReportRun.Report.SaveToFile(folder + currentTablename(TA_Files)); // replaced only when whole
}

void TMainform::RunSelection(const QString& mode) {
    if (!OpenDatabase()) return;
    postPending(TA_Selektion);
    postPending(TA_Sortierung);
    const QString report = currentTablename(TA_Files);
    const QString folder = FReportPfad.isEmpty() ? FExePath : FReportPfad;
    LoadFormular(folder + report);

    const QString orderBy = GetOrderBy(TA_Sortierung);
    const QString where = GetWhere(TA_Selektion, TA_Tablefields);
    FSelectSQL.clear();
    // Only the query chosen by PrepareSelectionPage is used, matched by name with case ignored;
    // with no match or no FQueryName, FSelectSQL stays empty.
    for (const TReportQuery& query : GetReportQueries(ReportRun.Report))
        if (!FQueryName.isEmpty() && query.name.compare(FQueryName, Qt::CaseInsensitive) == 0) {
            FSelectSQL = BuildSelectSQL(query.sql, where, orderBy);
            break;
        }

    FCommandList.Clear();
    // With FQueryName "Q1" the first line reads SQL_Q1= followed by the statement.
    FCommandList.Add(QStringLiteral("SQL_") + FQueryName + u'=' + FSelectSQL);
    FCommandList.Add(QStringLiteral("Datenpfad=") + FDatenpfad);
    FCommandList.Add(QStringLiteral("Reportname=") + report);
    FCommandList.Add(QStringLiteral("Reportpfad=") + FReportPfad);
    FCommandList.Add(QStringLiteral("Ausgabe=") + mode);
    RunCommandList();
    // The collected error text goes in as the argument of "%s", not as the format text.
    if (TA_Errors.Active() && !TA_Errors.IsEmpty())
        CodedMessageDialog(QStringLiteral("XO"), QString::fromLatin1(ApplicationTitle),
                           QStringLiteral("%s"), {Variant(ErrorText(TA_Errors).trimmed())});
    // Loaded once more after the run, so the page again holds the file's state.
    LoadFormular(folder + report);
}

} // namespace quandor
