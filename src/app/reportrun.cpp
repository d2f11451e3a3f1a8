#include "app/reportrun.h"

#include "app/errorfile.h"
#include "platform/report/export/pdfexport.h"
#include "platform/report/model/objects.h"
#include "platform/report/preview/printing.h"
#include "platform/report/render/pagepainter.h"

#include <QFileInfo>
#include <QPainter>

namespace quandor {

TReportRun::TReportRun(TkbmMemTable& errors) : m_errors(errors) {}

TReportRun::~TReportRun() = default;

QStringList TReportRun::PreviewButtons() {
    return {QStringLiteral("Print"),   QStringLiteral("Load"),      QStringLiteral("Save"),
            QStringLiteral("Export"),  QStringLiteral("Zoom"),      QStringLiteral("Find"),
            QStringLiteral("Outline"), QStringLiteral("PageSetup"), QStringLiteral("Tools"),
            QStringLiteral("Edit"),    QStringLiteral("Navigator")};
}

bool TReportRun::LoadFormular(const QString& fileName) {
    m_engine.reset();
    Report.Clear();
    if (fileName.isEmpty()) return false;
    const bool loaded = Report.LoadFromFile(fileName);
    for (TfrxPage* page : Report.pages()) {
        if (!dynamic_cast<TfrxDialogPage*>(page)) continue;
        for (TfrxComponent* object : page->objects())
            if (object->className().startsWith(QStringLiteral("TfrxABS"), Qt::CaseInsensitive))
                object->setProp(QStringLiteral("DatabaseName"), QStringLiteral("ABS"));
    }
    if (loaded) {
        ApplyReportParams(m_runLines ? *m_runLines : QStringList());
    } else {
        AddError(m_errors, QStringLiteral("[Report laden]"),
                 QStringLiteral("Datei '%1' wurde nicht gefunden.").arg(fileName));
    }
    return loaded;
}

void TReportRun::ApplyReportParams(const QStringList& lines) {
    for (const QString& line : lines) {
        const QString kind = line.left(4).toUpper();
        if (kind != QStringLiteral("VAR_") && kind != QStringLiteral("SQL_")) continue;
        const QString rest = line.mid(4);
        const qsizetype eq = rest.indexOf(u'=');
        const QString name = eq < 0 ? rest : rest.left(eq);
        const QString value = eq < 0 ? QString() : rest.mid(eq + 1);
        if (kind == QStringLiteral("VAR_")) {
            if (Report.Variables().IndexOf(name) >= 0)
                Report.Variables().SetValue(name, u'\'' + value + u'\'');
        } else if (Report.PagesCount() > 0) {
            for (TfrxComponent* object : Report.Pages(0)->allObjects()) {
                if (object->name().compare(name, Qt::CaseInsensitive) != 0) continue;
                if (auto* query = dynamic_cast<TfrxIBXQuery*>(object)) query->setSql(value);
                break;
            }
        }
    }
}

void TReportRun::Prepare(ReportDataSetList datasets) {
    m_engine = std::make_unique<ReportEngine>();
    ReportEngineOptions options;
    options.datasets = std::move(datasets);
    options.maxMemoryMb = kMaxMemorySize;
    try {
        m_engine->start(Report, std::move(options));
        m_engine->prepareAll();
    } catch (...) {
        m_engine.reset();
        throw;
    }
}

bool TReportRun::Prepared() const {
    return m_engine && m_engine->finished() && !m_engine->cancelled();
}

const pages::PreparedReport& TReportRun::PreparedReport() const {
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
    const pages::PreparedReport& prepared = PreparedReport();
    preview::PrintDocument doc;
    doc.title = QFileInfo(Report.FileName()).completeBaseName();
    doc.pageCount = prepared.pageCount();
    doc.pageLayout = [&prepared](int i) { return render::pageLayout(*prepared.page(i)); };
    doc.paintPage = [&prepared](QPainter& painter, int i) {
        render::paintPage(painter, *prepared.page(i));
    };
    preview::PrintSettings settings;
    settings.printer = request.printer.isEmpty() ? kPrinter : request.printer;
    settings.strictPrinter = true;
    const preview::PrintResult result =
        request.dialog ? preview::printDocumentWithDialog(doc, settings, request.parent)
                       : preview::printDocument(doc, settings);
    if (error) *error = result.error;
    return result.ok;
}

void TReportRun::ExportPdf(const QString& fileName) {
    if (!Prepared()) throw Exception(QStringLiteral("Der Report ist nicht vorbereitet."));
    exporting::exportPdf(PreparedReport(), fileName);
}

} // namespace quandor
