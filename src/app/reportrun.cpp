/*
 * Drives the single report object through a run: loading a file and applying the running section's
 * VAR_/SQL_ lines, preparing pages with a fresh engine, then printing, writing PDF or showing a
 * modal preview. The engine in m_engine owns the prepared pages. Prepare creates it, and a failed
 * or cancelled Prepare, ClearPrepared, LoadFormular and PreviewFile drop it. The preview works on
 * its own copy of the pages, so the engine is dropped before the window opens. The preview's edit
 * and page-setup callbacks refresh that copy through prepareAgain.
 */
#include "app/reportrun.h"

#include "app/errorfile.h"
#include "platform/report/designer/reportdesigner.h"
#include "platform/report/export/pdfexport.h"
#include "platform/report/model/objects.h"
#include "platform/report/pages/pagecodec.h"
#include "platform/report/preview/previewwindow.h"
#include "platform/report/preview/printing.h"
#include "reportdata/absdatasets.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace quandor {

TReportRun::TReportRun(TkbmMemTable& errors) : m_errors(errors) {}

TReportRun::~TReportRun() = default;

bool TReportRun::LoadFormular(const QString& fileName) {
    // The earlier engine's pages belong to the previous report, so they are dropped before the
    // report is cleared.
    m_engine.reset();
    Report.Clear();
    if (fileName.isEmpty()) return false;
    const bool loaded = Report.LoadFromFile(fileName);
    // Done even when loading failed.
    PointAbsComponentsAt(Report, QStringLiteral("ABS")); // the main window's ABSDatabase
    if (loaded) {
        // Outside a run m_runLines is null and an empty list is applied, which changes nothing.
        ApplyReportParams(m_runLines ? *m_runLines : QStringList());
    } else {
        AddError(m_errors, QStringLiteral("[Report laden]"),
                 QStringLiteral("Datei '%1' wurde nicht gefunden.").arg(fileName));
    }
    return loaded;
}

void TReportRun::ApplyReportParams(const QStringList& lines) {
    for (const QString& line : lines) {
        // Only the prefix is compared case-insensitively; name and value keep their case. Example:
        // "sql_Q1=select 1" gives kind SQL_, name Q1, value "select 1". A line without '=' makes
        // the whole rest the name, with an empty value.
        const QString kind = line.left(4).toUpper();
        if (kind != QStringLiteral("VAR_") && kind != QStringLiteral("SQL_")) continue;
        const QString rest = line.mid(4);
        const qsizetype eq = rest.indexOf(u'=');
        const QString name = eq < 0 ? rest : rest.left(eq);
        const QString value = eq < 0 ? QString() : rest.mid(eq + 1);
        if (kind == QStringLiteral("VAR_")) {
            // Only variables the report already has are set; unknown names are ignored.
            if (Report.Variables().IndexOf(name) >= 0)
                Report.Variables().SetValue(name, u'\'' + value + u'\'');
        } else if (Report.PagesCount() > 0) {
            // Only the first page is searched, and the search stops at the first name match even
            // when that object is not a TfrxIBXQuery.
            for (TfrxComponent* object : Report.Pages(0)->allObjects()) {
                if (object->name().compare(name, Qt::CaseInsensitive) != 0) continue;
                if (auto* query = dynamic_cast<TfrxIBXQuery*>(object)) query->setSql(value);
                break;
            }
        }
    }
}

bool TReportRun::Prepare(ReportDataSetList datasets, TDialogMode dialogs) {
    // Every Prepare starts a new engine, discarding pages from an earlier one.
    m_engine = std::make_unique<ReportEngine>();
    ReportEngineOptions options;
    options.datasets = std::move(datasets);
    options.maxMemoryMb = kMaxMemorySize;
    options.connection = Connection;
    // A null dialogRunner means dialog pages are not shown and controls keep their stored values.
    options.dialogRunner = dialogs == ShowDialogs ? &m_dialogs : nullptr;
    try {
        m_engine->start(Report, std::move(options));
        // A cancelled dialog is not an error: the engine is dropped so Prepared() is false.
        if (m_engine->cancelled()) {
            m_engine.reset();
            return false;
        }
        m_engine->prepareAll();
    } catch (...) {
        m_engine.reset();
        throw;
    }
    return true;
}

bool TReportRun::Prepared() const {
    // False also when no engine exists.
    return m_engine && m_engine->finished() && !m_engine->cancelled();
}

const pages::PreparedReport& TReportRun::PreparedReport() const {
    // Callers check Prepared() first; the engine pointer is dereferenced without a check.
    return m_engine->preparedReport();
}

void TReportRun::ClearPrepared() {
    m_engine.reset();
}

bool TReportRun::PrintPrepared(const TPrintRequest& request, QString* error) {
    if (!Prepared()) {
        if (error) *error = QStringLiteral("Der Report ist nicht vorbereitet.");
        return false;
    }
    preview::PrintDocument doc = preview::printDocumentOf(PreparedReport());
    // Titled after the file name without folder and last suffix: /r/Rechnung.v2.fr3 gives
    // Rechnung.v2.
    doc.title = QFileInfo(Report.FileName()).completeBaseName();
    preview::PrintSettings settings;
    // An empty printer falls back to kPrinter.
    settings.printer = request.printer.isEmpty() ? kPrinter : request.printer;
    settings.strictPrinter = true;
    const preview::PrintResult result =
        request.dialog ? preview::printDocumentWithDialog(doc, settings, request.parent)
                       : preview::printDocument(doc, settings);
    // error is set from the result even when printing succeeded.
    if (error) *error = result.error;
    return result.ok;
}

void TReportRun::ExportPdf(const QString& fileName) {
    if (!Prepared()) throw Exception(QStringLiteral("Der Report ist nicht vorbereitet."));
    exporting::exportPdf(PreparedReport(), fileName);
}

} // namespace quandor

namespace quandor {

namespace {

// A copy of prepared pages that a preview owns (it can load other pages into it).
void copyPages(const pages::PreparedReport& from, pages::PreparedReport& to) {
    // Clearing first keeps earlier pages from staying in front of the copied ones.
    to.clear();
    to.info() = from.info();
    to.outline() = from.outline();
    for (int i = 0; i < from.pageCount(); ++i)
        to.addPage(*from.page(i));
}

// A file that cannot be opened, or is shorter than the magic, counts as a report file.
bool isPreparedReportFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(sizeof pages::codec::kMagic);
    return head == QByteArray(pages::codec::kMagic, sizeof pages::codec::kMagic);
}

} // namespace

// The editable callbacks capture `shown` by reference. This is valid because the preview is modal
// and returns before `shown` goes out of scope.
void TReportRun::showPages(pages::PreparedReport& shown, QWidget* parent, bool editable) {
    preview::PreviewOptions options;
    options.title = QFileInfo(Report.FileName()).fileName();
    options.maximized = Report.previewMaximized();
    options.zoom = kPreviewZoom;
    options.print.printer = Report.prop(QStringLiteral("PrintOptions.Printer"), kPrinter);
    options.printDialog = true;
    options.settingsFile = SettingsFile;
    if (editable) {
        options.edit = [this, &shown, parent] {
            design(parent);
            prepareAgain(shown);
            return preview::PageSource(); // prepared completely
        };
        // For this run only: the file keeps its paper unless the designer saves it.
        options.pageSetup = [this, &shown](const preview::PageSetup& setup) {
            TfrxPaper paper;
            paper.size = setup.paperSize;
            paper.width = setup.paperWidth;
            paper.height = setup.paperHeight;
            paper.landscape = setup.orientation == pages::Orientation::Landscape;
            // Margins go into slots 0 to 3 as left, top, right, bottom.
            paper.margins[0] = setup.margins.left();
            paper.margins[1] = setup.margins.top();
            paper.margins[2] = setup.margins.right();
            paper.margins[3] = setup.margins.bottom();
            // Only TfrxReportPage pages take the paper; other page kinds are skipped.
            for (TfrxPage* page : Report.pages())
                if (auto* reportPage = dynamic_cast<TfrxReportPage*>(page))
                    reportPage->setPaper(paper);
            prepareAgain(shown);
            return preview::PageSource();
        };
    }
    preview::showPreview(shown, std::move(options), parent);
}

void TReportRun::design(QWidget* parent) {
    // Over the preview that asks, which is the modal window at that moment.
    QWidget* owner = QApplication::activeModalWidget();
    designer::ReportDesigner designer(Report, owner ? owner : parent);
    // Passes the run's connection, which may be null.
    designer.setHostData(nullptr, Connection);
    // The designer's own preview shows the report as designed, without a second designer.
    designer.setPreviewHandler([this, &designer](TfrxReport&) {
        if (Prepare(ReportDataSetList(), ShowDialogs)) ShowPreview(&designer);
    });
    designer.exec();
}

void TReportRun::prepareAgain(pages::PreparedReport& shown) {
    // an error or a cancelled dialog leaves the pages shown as they were
    Prepare(ReportDataSetList(), ShowDialogs);
    // Pages are copied only after a successful Prepare, and the engine is dropped either way.
    if (Prepared()) copyPages(PreparedReport(), shown);
    ClearPrepared();
}

void TReportRun::ShowPreview(QWidget* parent, bool editable) {
    if (!Prepared()) return;
    // The preview owns what it shows (it can load other pages into it): a copy of the run's.
    pages::PreparedReport shown(PreparedReport().memoryLimit());
    copyPages(PreparedReport(), shown);
    // Dropped before the modal window opens, so an edit from the preview prepares on a fresh
    // engine.
    ClearPrepared();
    showPages(shown, parent, editable);
}

void TReportRun::PreviewFile(const QString& fileName, QWidget* parent) {
    // A prepared-report file bypasses the engine. The report is cleared and keeps only the file
    // name for the window title, so editing is off.
    if (isPreparedReportFile(fileName)) {
        pages::PreparedReport shown;
        shown.loadFromFile(fileName);
        Report.Clear();
        Report.setFileName(fileName);
        showPages(shown, parent, false); // no report to edit
        return;
    }
    // Drops pages from an earlier run before the report is replaced.
    m_engine.reset();
    Report.Clear();
    Report.LoadFromFile(fileName); // a missing file leaves the report empty
    // A cancelled dialog page ends here without a preview.
    if (Prepare(ReportDataSetList(), ShowDialogs)) ShowPreview(parent, true);
}

} // namespace quandor
