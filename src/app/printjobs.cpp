/*
 * Carries out a command list whose sections print, preview or export documents, or run a named
 * report. For each section TCommandRunner opens the section's database, TBelegJobs::Fill expands
 * its document lines into one table row per copy, and BatchAt cuts the rows into consecutive runs
 * sharing printer and form; each batch is a single report run that reads only its own rows through
 * TBatchDataset. Documents flagged "1" in KZAusdruck are marked printed in a transaction that is
 * committed only when the output was accepted. Messages go to the shared error table under the
 * section heading, and writeErrors writes the error file once all sections are done. Clearing
 * m_running from outside stops the loops between sections and batches.
 */
#include "app/printjobs.h"

#include "app/commandlist.h"
#include "app/errorfile.h"
#include "basis/helpers.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/report/engine/datasets.h"
#include "platform/rtl/exception.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <set>
#include <tuple>

namespace quandor {

namespace {

// The name under which a batch's rows are offered to the form.
const QString kDatasetName = QStringLiteral("FR_BELEGdruck_intern");
const QString kConnectionFailed = QStringLiteral(
    "Datenbankverbindung ist fehlgeschlagen!\r\nBitte überprüfen Sie den 'Datenpfad'.");
// The last condition leaves already marked documents untouched.
const QString kMarkSql =
    QStringLiteral("UPDATE Beleg SET KZAusdruck = \"1\" WHERE BelegTyp = :BelegTyp AND "
                   "BelegArt = :BelegArt AND BelegNr = :BelegNr AND "
                   "(KZAusdruck IS NULL OR KZAusdruck <> \"1\")");

// The job table seen by a form: the rows of one batch. Its end-of-data test is the batch's end.
class TBatchDataset : public TDataSetReportDataset {
  public:
    // Record numbers start at 1 and batch.end is exclusive: for first 4 and end 7 the form sees
    // rows 4 to 6, numbered 0 to 2 by recNo.
    TBatchDataset(TkbmMemTable& table, const TBelegJobs::TBatch& batch)
        : TDataSetReportDataset(table), m_table(table), m_batch(batch) {}
    void first() override {
        open();
        m_table.SetRecNo(m_batch.first);
    }
    void next() override { m_table.Next(); }
    // Stopping at batch.end keeps the form from reading into the next batch's rows.
    bool eof() const override {
        return !m_table.Active() || m_table.Eof() || m_table.RecNo() >= m_batch.end;
    }
    int recNo() const override { return m_table.RecNo() - m_batch.first; }

  private:
    TkbmMemTable& m_table;
    TBelegJobs::TBatch m_batch;
};

// What a run without anyone to ask answered by itself goes to the error file too.
void recordHeadlessQuestions(const std::function<void(const QString&)>& error) {
    // Modal results map to the German button words; any other result is written as its number.
    for (const THeadlessQuestion& q : HeadlessQuestions()) {
        QString answer;
        switch (q.answer) {
        case mrOk:
            answer = QStringLiteral("OK");
            break;
        case mrCancel:
            answer = QStringLiteral("Abbrechen");
            break;
        case mrNo:
            answer = QStringLiteral("Nein");
            break;
        case mrYes:
            answer = QStringLiteral("Ja");
            break;
        default:
            answer = QString::number(q.answer);
        }
        // One line: an empty line would end the block for the host.
        QStringList lines = q.text.split(u'\n');
        for (QString& line : lines)
            line = line.trimmed();
        lines.removeAll(QString());
        error(QStringLiteral("%1 (ohne Anzeige beantwortet: %2)").arg(lines.join(u' '), answer));
    }
    // Cleared so the next recording does not repeat these questions.
    ClearHeadlessQuestions();
}

// Trimmed, in any case, "J", "1" or "Y" ask for the print dialog; anything else, empty included,
// does not.
bool dialogFlag(const QString& flag) {
    const QString f = flag.trimmed().toUpper();
    return f == u'J' || f == u'1' || f == u'Y';
}

// A folder given in a command list: a file's name stands for its folder.
QString folderOf(const QString& value) {
    // Empty stays empty so callers can fall back to their own folder; an existing file gives its
    // folder, and the result always ends in "/", e.g. "/out/a.pdf" gives "/out/".
    QString folder = value.trimmed();
    if (folder.isEmpty()) return folder;
    const QFileInfo fi(folder);
    if (fi.isFile()) folder = fi.absolutePath();
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Names from the host become one file name: nothing in them may leave the folder.
QString safeFilePart(const QString& text) {
    // Slashes, backslashes, colons and control characters become "_", e.g. "R/E" gives "R_E".
    QString s = text.trimmed();
    for (QChar& c : s)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32) c = u'_';
    return s;
}

// Ordering by type, kind and number lets std::set hold each document once however many copies and
// rows name it.
struct TDocument {
    QString typ, art;
    int nr = 0;
    bool operator<(const TDocument& o) const {
        return std::tie(typ, art, nr) < std::tie(o.typ, o.art, o.nr);
    }
};

} // namespace

// ---------------------------------------------------------------- job table

TBelegJobs::TBelegJobs() {
    // Field sizes cap the text kept per row: one character for type, dialog flag and mark, two for
    // kind, 100 for printer, 50 for form.
    TA_Belegdruck_intern.Name = QStringLiteral("TA_Belegdruck_intern");
    auto& defs = TA_Belegdruck_intern.FieldDefs();
    defs.Add(QStringLiteral("BelegTyp"), ftString, 1);
    defs.Add(QStringLiteral("BelegArt"), ftString, 2);
    defs.Add(QStringLiteral("BelegNr"), ftInteger);
    defs.Add(QStringLiteral("Kopie"), ftInteger);
    defs.Add(QStringLiteral("Drucker"), ftString, 100);
    defs.Add(QStringLiteral("Formular"), ftString, 50);
    defs.Add(QStringLiteral("PosNr"), ftInteger);
    defs.Add(QStringLiteral("Dialog"), ftString, 1);
    defs.Add(QStringLiteral("KZAusdruck"), ftString, 1);
    DS_Beleg.SetDataSet(&TA_Belegdruck_intern);
}

void TBelegJobs::Fill(const QStringList& section,
                      const std::function<void(const QString&)>& error) {
    // Emptied first so the table holds only the current section's rows.
    if (!TA_Belegdruck_intern.Active()) TA_Belegdruck_intern.Open();
    TA_Belegdruck_intern.EmptyTable();
    for (const QString& line : section) {
        if (!IsBelegLine(line)) continue;
        const TBelegLine b = ParseBelegLine(line);
        // The key before "=" names the line in messages.
        const QString name = line.trimmed().section(u'=', 0, 0);
        // A line without a form is reported with the number of fields it had and adds no rows.
        if (b.Formular.trimmed().isEmpty()) {
            error(QStringLiteral("%1: kein Formular angegeben (%2 von 9 Feldern), nicht gedruckt.")
                      .arg(name)
                      .arg(b.fieldCount));
            continue;
        }
        int copies = b.Kopien;
        // Requests above kMaxCopies are cut to it and reported.
        if (copies > kMaxCopies) {
            error(QStringLiteral("%1: %2 Kopien verlangt, nur %3 gedruckt.")
                      .arg(name)
                      .arg(copies)
                      .arg(kMaxCopies));
            copies = kMaxCopies;
        }
        // One row per copy, numbered from 1 in Kopie; a count of zero or less adds no rows.
        for (int k = 1; k <= copies; ++k) {
            TA_Belegdruck_intern.Append();
            TA_Belegdruck_intern.FieldByName(QStringLiteral("BelegTyp")).SetAsString(b.BelegTyp);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("BelegArt")).SetAsString(b.BelegArt);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("BelegNr")).SetAsInteger(b.BelegNr);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("Kopie")).SetAsInteger(k);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("Drucker")).SetAsString(b.Drucker);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("Formular")).SetAsString(b.Formular);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("PosNr")).SetAsInteger(b.PosNr);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("Dialog")).SetAsString(b.Dialog);
            TA_Belegdruck_intern.FieldByName(QStringLiteral("KZAusdruck"))
                .SetAsString(b.KZAusdruck);
            TA_Belegdruck_intern.Post();
        }
    }
}

// Takes printer and form from row first and walks on while both stay the same; end is the first
// differing row or one past the last. With rows 1-2 on printer A and form X and row 3 on B,
// BatchAt(1) gives end 3. Only neighbouring rows join: the same pair later in the table starts
// another batch.
TBelegJobs::TBatch TBelegJobs::BatchAt(int first) {
    TBatch batch;
    batch.first = first;
    TkbmMemTable& t = TA_Belegdruck_intern;
    t.SetRecNo(first);
    batch.Drucker = t.FieldByName(QStringLiteral("Drucker")).AsString();
    batch.Formular = t.FieldByName(QStringLiteral("Formular")).AsString();
    int recNo = first;
    while (!t.Eof() && t.FieldByName(QStringLiteral("Drucker")).AsString() == batch.Drucker &&
           t.FieldByName(QStringLiteral("Formular")).AsString() == batch.Formular) {
        ++recNo;
        t.Next();
    }
    batch.end = recNo;
    return batch;
}

// The "Ausgabe" value is trimmed and compared without case; a missing or unknown value means
// printing.
TOutputMode OutputModeOf(const QStringList& section) {
    const QString mode = SectionValue(section, QStringLiteral("Ausgabe")).trimmed().toUpper();
    if (mode == QStringLiteral("PREVIEW")) return TOutputMode::Preview;
    if (mode == QStringLiteral("PRINTERDIALOG")) return TOutputMode::PrinterDialog;
    if (mode == QStringLiteral("EXPORT")) return TOutputMode::Export;
    return TOutputMode::Print;
}

// ---------------------------------------------------------------- runner

TCommandRunner::TCommandRunner(TkbmMemTable& errors, TReportRun& report, TBelegJobs& jobs)
    : m_errors(errors), m_report(report), m_jobs(jobs) {}

// The error table is emptied per run, so the file written at the end covers this list only.
TCommandRunner::TResult TCommandRunner::RunCommandList(const TStringList& commandList) {
    m_errorFile = ErrorFileNameOf(commandList, ExePath);
    if (!m_errors.Active()) m_errors.Open();
    m_errors.EmptyTable();
    m_running = true;
    for (const QStringList& section : SplitSections(commandList.lines())) {
        RunCommandSection(section);
        if (OnProgress) OnProgress();
        if (!m_running) {
            m_heading.clear();
            // An outside stop returns an empty result without writing the error file here.
            return {}; // stopped from outside, which wrote the error file
        }
    }
    return writeErrors();
}

// Resets the run state and tells OnSection with an empty heading before writing; blocks counts the
// rows of the error table.
TCommandRunner::TResult TCommandRunner::writeErrors() {
    m_running = false;
    m_heading.clear();
    if (OnSection) OnSection(QString());
    m_report.setRunLines(nullptr);
    const ErrorFileResult written = WriteErrorFile(m_errors, m_errorFile, ExePath);
    TResult result;
    result.errorFile = written.fileName;
    result.failedErrorFile = written.failed;
    result.blocks = m_errors.RecordCount();
    return result;
}

void TCommandRunner::RunCommandSection(const QStringList& section) {
    m_heading = SectionHeading(section);
    if (OnSection) OnSection(m_heading);
    // A local copy, so messages stay filed under this section even if m_heading is cleared during
    // the run.
    const QString heading = m_heading;
    const auto error = [this, &heading](const QString& message) {
        AddError(m_errors, heading, message);
    };
    bool connected = false;
    ClearHeadlessQuestions();
    try {
        // A missing OpenDatabase or an exception counts as not connected; questions answered
        // during the attempt are still recorded.
        connected =
            OpenDatabase && OpenDatabase(SectionValue(section, QStringLiteral("Datenpfad")));
    } catch (const Exception&) {
        connected = false;
    }
    recordHeadlessQuestions(error);
    // The shared Database must also report a live connection.
    if (!connected || !Database || !Database->Connected()) {
        error(kConnectionFailed);
        return;
    }
    m_jobs.Fill(section, error);

    const TOutputMode mode = OutputModeOf(section);
    const QString errorFolder = QFileInfo(m_errorFile).absolutePath() + u'/';
    m_report.setRunLines(&section);
    // A section without documents runs the report it names (a selection run).
    const QString reportName = SectionValue(section, QStringLiteral("Reportname")).trimmed();
    // Only a section without document rows runs its named report; with rows, the batches run
    // instead.
    if (m_jobs.RowCount() == 0 && !reportName.isEmpty())
        runReport(section, reportName, mode, errorFolder);
    // Each batch starts where the previous one ended, so every row is printed once.
    for (int first = 1; first <= m_jobs.RowCount();) {
        const TBelegJobs::TBatch batch = m_jobs.BatchAt(first);
        runBatch(section, batch, mode, errorFolder);
        recordHeadlessQuestions(error);
        if (OnProgress) OnProgress();
        if (!m_running) break; // a signal ended the run inside the batch
        first = batch.end;
    }
    m_report.setRunLines(nullptr);
}

void TCommandRunner::runReport(const QStringList& section, const QString& name, TOutputMode mode,
                               const QString& errorFolder) {
    const QString heading = m_heading;
    const auto error = [this, &heading](const QString& message) {
        AddError(m_errors, heading, message);
    };
    // A preview needs a display; without one it is reported and skipped.
    if (mode == TOutputMode::Preview && !DialogsAllowed) {
        error(QStringLiteral("'%1': Eine Vorschau braucht eine Anzeige.").arg(name));
        return;
    }
    QString folder = folderOf(SectionValue(section, QStringLiteral("Reportpfad")));
    if (folder.isEmpty()) folder = ReportFolder;
    try {
        // A failed load returns without ClearPrepared.
        if (!m_report.LoadFormular(FileInFolder(folder, name))) return; // recorded by the load
        m_report.Prepare(ReportDataSetList());
        if (mode == TOutputMode::Preview) {
            m_report.ShowPreview(DialogParent);
            return;
        }
        if (mode == TOutputMode::Export) {
            QString target = folderOf(SectionValue(section, QStringLiteral("Exportpfad")));
            // Without an export folder the PDF goes beside the error file, named after the report,
            // e.g. "Liste.fr3" gives "Liste.pdf".
            if (target.isEmpty()) target = errorFolder;
            m_report.ExportPdf(target + QFileInfo(name).completeBaseName() +
                               QStringLiteral(".pdf"));
        } else {
            TReportRun::TPrintRequest request;
            // The printer comes from the report's own print options, kPrinter when it names none.
            request.printer =
                m_report.Report.prop(QStringLiteral("PrintOptions.Printer"), TReportRun::kPrinter);
            request.dialog = mode == TOutputMode::PrinterDialog && DialogsAllowed;
            request.parent = DialogParent;
            QString refused;
            // A refusal is recorded only when it comes with a reason.
            if (!m_report.PrintPrepared(request, &refused) && !refused.isEmpty()) error(refused);
        }
    } catch (const Exception& e) {
        error(QStringLiteral("Report '%1': %2").arg(name, e.message()));
    }
    m_report.ClearPrepared();
}

void TCommandRunner::runBatch(const QStringList& section, const TBelegJobs::TBatch& batch,
                              TOutputMode mode, const QString& errorFolder) {
    const QString heading = m_heading;
    const auto error = [this, &heading](const QString& message) {
        AddError(m_errors, heading, message);
    };
    TkbmMemTable& t = m_jobs.TA_Belegdruck_intern;

    // Where the output goes: a PDF folder, or a printer.
    QString pdfFolder;
    // A printer written "PDF:folder" sends the batch to that folder whatever the section's mode.
    if (batch.Drucker.startsWith(QStringLiteral("PDF:"), Qt::CaseInsensitive))
        pdfFolder = folderOf(batch.Drucker.mid(4));
    else if (mode == TOutputMode::Export) {
        pdfFolder = folderOf(SectionValue(section, QStringLiteral("Exportpfad")));
        if (pdfFolder.isEmpty()) pdfFolder = errorFolder;
    }
    // With a PDF folder even preview mode exports, so preview stays false.
    const bool preview = mode == TOutputMode::Preview && pdfFolder.isEmpty();
    if (preview && !DialogsAllowed) {
        error(QStringLiteral("'%1': Eine Vorschau braucht eine Anzeige.").arg(batch.Formular));
        return;
    }

    // The form, from the section's report folder or the program's.
    QString folder = folderOf(SectionValue(section, QStringLiteral("Reportpfad")));
    if (folder.isEmpty()) folder = ReportFolder;
    // Hosts write form names in any case.
    const QString formFile = FileInFolder(folder, batch.Formular.trimmed());
    try {
        // A failed load returns here without ClearPrepared.
        if (!m_report.LoadFormular(formFile)) return; // recorded under "[Report laden]"
        ReportDataSetList datasets;
        auto rows = std::make_shared<TBatchDataset>(t, batch);
        datasets.add(kDatasetName, rows);
        datasets.addComponent(kDatasetName, rows);
        m_report.Prepare(std::move(datasets));
    } catch (const Exception& e) {
        error(QStringLiteral("Formular '%1': %2").arg(batch.Formular, e.message()));
        m_report.ClearPrepared();
        return;
    }

    // A preview marks no documents.
    if (preview) {
        m_report.ShowPreview(DialogParent); // shows, marks nothing
        return;
    }

    // The documents to mark, each once, held by an update until the output was accepted.
    std::set<TDocument> documents;
    // The first row's document names the PDF file of the whole batch.
    t.SetRecNo(batch.first);
    const TDocument firstDoc{t.FieldByName(QStringLiteral("BelegTyp")).AsString(),
                             t.FieldByName(QStringLiteral("BelegArt")).AsString(),
                             t.FieldByName(QStringLiteral("BelegNr")).AsInteger()};
    bool dialog = false;
    while (!t.Eof() && t.RecNo() < batch.end) {
        if (t.FieldByName(QStringLiteral("KZAusdruck")).AsString() == u'1')
            documents.insert({t.FieldByName(QStringLiteral("BelegTyp")).AsString(),
                              t.FieldByName(QStringLiteral("BelegArt")).AsString(),
                              t.FieldByName(QStringLiteral("BelegNr")).AsInteger()});
        dialog = dialog || dialogFlag(t.FieldByName(QStringLiteral("Dialog")).AsString());
        t.Next();
    }
    // Preview mode with a PDF folder exports but still marks nothing.
    const bool marks = mode != TOutputMode::Preview && !documents.empty();
    // "nowait" makes a locked document raise an error at once instead of waiting for the lock.
    TpFIBTransaction transaction(Database);
    transaction.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                           << QStringLiteral("nowait") << QStringLiteral("write");
    if (marks) {
        try {
            transaction.StartTransaction();
            TFIBQuery update(Database, &transaction);
            update.setSQL(kMarkSql);
            update.Prepare();
            for (const TDocument& d : documents) {
                update.ParamByName(QStringLiteral("BelegTyp")).setAsString(d.typ);
                update.ParamByName(QStringLiteral("BelegArt")).setAsString(d.art);
                update.ParamByName(QStringLiteral("BelegNr")).setAsInteger(d.nr);
                // A failed update is reported and the other documents are still marked; a failure
                // of the whole block rolls back.
                try {
                    update.ExecQuery();
                } catch (const Exception& e) {
                    error(QStringLiteral("Beleg %1 %2 %3 konnte nicht als gedruckt markiert "
                                         "werden: %4")
                              .arg(d.typ, d.art)
                              .arg(d.nr)
                              .arg(e.message()));
                }
            }
        } catch (const Exception& e) {
            error(QStringLiteral("Belege konnten nicht als gedruckt markiert werden: %1")
                      .arg(e.message()));
            if (transaction.Active()) transaction.Rollback();
        }
    }

    bool accepted = false;
    if (!pdfFolder.isEmpty()) {
        // E.g. form "Rechnung.fr3" and first document R, AR, 42 give "Rechnung_R-AR-42.pdf".
        const QString fileName =
            pdfFolder + QStringLiteral("%1_%2-%3-%4.pdf")
                            .arg(safeFilePart(QFileInfo(batch.Formular).completeBaseName()),
                                 safeFilePart(firstDoc.typ), safeFilePart(firstDoc.art))
                            .arg(firstDoc.nr);
        try {
            m_report.ExportPdf(fileName);
            accepted = true;
        } catch (const Exception& e) {
            error(e.message());
        }
    } else {
        TReportRun::TPrintRequest request;
        request.printer = batch.Drucker.trimmed();
        // The dialog appears when the mode asks for it or any row's Dialog flag does, and only
        // when dialogs are allowed.
        request.dialog = DialogsAllowed && (mode == TOutputMode::PrinterDialog || dialog);
        request.parent = DialogParent;
        QString why;
        accepted = m_report.PrintPrepared(request, &why);
        const QString printer =
            request.printer.isEmpty() ? QStringLiteral("Standarddrucker") : request.printer;
        // No reason given means the user cancelled.
        if (!accepted && why.isEmpty())
            error(QStringLiteral("Druck von '%1' auf %2 wurde abgebrochen.")
                      .arg(batch.Formular, printer));
        else if (!accepted)
            error(QStringLiteral("Druck von '%1' auf %2 fehlgeschlagen: %3")
                      .arg(batch.Formular, printer, why));
    }
    m_report.ClearPrepared();

    // The transaction is inactive when nothing was marked or the marking was rolled back.
    if (!transaction.Active()) return;
    try {
        // Marks are kept only when the output was accepted; otherwise they are undone.
        if (accepted)
            transaction.Commit();
        else
            transaction.Rollback();
    } catch (const Exception& e) {
        error(QStringLiteral("Belege konnten nicht als gedruckt markiert werden: %1")
                  .arg(e.message()));
    }
}

} // namespace quandor
