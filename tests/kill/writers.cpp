/*
 * Implements the kill-test writers behind writers.h, where each Writer value indexes three
 * parallel tables: the name list, the target file names and the switch cases, so the enum order,
 * WriterNames and the files array must stay aligned. Prepare lays down what a writer starts from:
 * the post database, both run reports, or a settings file with many other sections. WriteVersion
 * then replaces the target with version 0 or 1 through the program's own saving code. ReadBack and
 * Fingerprint let the test judge what a kill left, while PostForever and CountPosts serve the
 * database writer instead.
 */
#include "writers.h"

#include "app/errorfile.h"
#include "app/reportrun.h"
#include "platform/data/memtable.h"
#include "platform/firebird/query.h"
#include "platform/report/io/reportfile.h"
#include "platform/report/pages/preparedreport.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/stringlist.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdio>

namespace quandor::killtest {

namespace {

// "Alt" for 0 and "Neu" for any other value, so every writer's two versions differ at least in
// this text.
QString versionText(int version) {
    return version == 0 ? QStringLiteral("Alt") : QStringLiteral("Neu");
}

void writeReport(const QString& fileName, int version) {
    TfrxReport report;
    report.LoadFromFile(QStringLiteral(QUANDOR_SOURCE_DIR "/demo/Rechnung.fr3"));
    QString script;
    // 2000 script lines make the saved file large enough that a kill often lands inside the write;
    // ReadBack looks for the last variable, Summe1999, to catch a file cut short.
    for (int i = 0; i < 2000; ++i)
        script += QStringLiteral("  Summe%1 := Summe%1 + %2; // %3\r\n")
                      .arg(i)
                      .arg(version)
                      .arg(versionText(version));
    report.setScriptText(QStringLiteral("begin\r\n") + script + QStringLiteral("end."));
    report.SaveToFile(fileName);
}

void writePages(const QString& fileName, int version) {
    pages::PreparedReport report;
    report.info().title = versionText(version);
    // 40 pages of 40 texts each; ReadBack expects exactly 40 pages.
    for (int p = 1; p <= 40; ++p) {
        pages::Page page;
        page.number = p;
        page.total = 40;
        for (int row = 0; row < 40; ++row) {
            pages::Text text;
            // Rows are 25 apart, so row 39 starts at 40 + 39 * 25 = 1015.
            text.rect = QRectF(40, 40 + row * 25, 600, 20);
            text.lines << QStringLiteral("%1 Zeile %2 von Seite %3")
                              .arg(versionText(version))
                              .arg(row)
                              .arg(p);
            page.items.push_back(text);
        }
        report.addPage(std::move(page));
    }
    report.saveToFile(fileName);
}

void writeErrorFile(const QString& fileName, int version) {
    TkbmMemTable errors;
    DefineErrorTable(errors);
    // 300 errors spread over 50 sections by i % 50; ReadBack expects 300 + 2 * 50 = 400 lines from
    // this.
    for (int i = 0; i < 300; ++i)
        AddError(errors, QStringLiteral("[Abschnitt %1]").arg(i % 50),
                 QStringLiteral("%1: Beleg %2 nicht gedruckt").arg(versionText(version)).arg(i));
    const QString folder = QFileInfo(fileName).absolutePath() + u'/';
    // Any file reported as failed ends the child at once, which the test sees as a writer that
    // died.
    if (!WriteErrorFile(errors, fileName, folder).failed.isEmpty()) std::abort();
}

// The report of the run writer, one file per version: 600 numbered lines on about 12 pages.
QString runReport(const QString& folder, int version) {
    // "Alt.fr3" for version 0, "Neu.fr3" for version 1.
    return QDir(folder).filePath(versionText(version) + QStringLiteral(".fr3"));
}

// Both reports are written once by Prepare and differ only in ReportOptions.Name and the memo
// prefix; RowCount 600 gives the " Zeile 600" that ReadBack looks for in the PDF text.
void writeRunReports(const QString& folder) {
    for (int version = 0; version < 2; ++version) {
        const QByteArray name = versionText(version).toUtf8();
        WriteFileAtomically(
            runReport(folder, version),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
            "<TfrxReport Version=\"4.0\" ReportOptions.Name=\"" +
                name +
                "\">\r\n"
                "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
                "PaperSize=\"9\" LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" "
                "BottomMargin=\"10\">\r\n"
                "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"20\" Width=\"718\" "
                "Height=\"20\" RowCount=\"600\">\r\n"
                "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"18\" "
                "Text=\"" +
                name +
                " Zeile [Line#]\"/>\r\n"
                "</TfrxMasterData>\r\n</TfrxReportPage>\r\n</TfrxReport>\r\n");
    }
}

// A run of the program's report object: load, prepare, write the PDF.
void writeRun(const QString& folder, const QString& fileName, int version) {
    TkbmMemTable errors;
    DefineErrorTable(errors);
    TReportRun run(errors);
    // A report that cannot be loaded aborts the child rather than letting it loop on without
    // writing.
    if (!run.LoadFormular(runReport(folder, version))) std::abort();
    run.Prepare({});
    run.ExportPdf(fileName);
}

// Empty on timeout after 60 seconds, on a crash or on a non-zero exit code, which Fingerprint
// turns into an empty fingerprint.
QByteArray popplerOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

} // namespace

// The index of each name is its Writer value: WriterByName casts it back and nameOf in the test
// reads it forward.
const QStringList& WriterNames() {
    static const QStringList names = {QStringLiteral("post"),      QStringLiteral("report"),
                                      QStringLiteral("settings"),  QStringLiteral("pages"),
                                      QStringLiteral("errorfile"), QStringLiteral("run")};
    return names;
}

Writer WriterByName(const QString& name) {
    const qsizetype i = WriterNames().indexOf(name);
    // An unknown name throws; the child's main prints the message and exits with 1.
    if (i < 0) throw Exception(QStringLiteral("Unbekannter Schreiber: ") + name);
    return static_cast<Writer>(i);
}

QString TargetFile(Writer writer, const QString& folder) {
    // Indexed by the Writer value, in enum order: the database, the report, the settings, the
    // pages, the error file and the PDF.
    static const char* const files[] = {"KELO.FDB",   "Kunden.fr3",  "QUANDOR.INI",
                                        "Kunden.qpr", "QUANDOR.ER3", "Liste.pdf"};
    return QDir(folder).filePath(QString::fromLatin1(files[static_cast<int>(writer)]));
}

void Prepare(Writer writer, const QString& folder) {
    const QString file = TargetFile(writer, folder);
    // Only the post, run and settings writers need anything in place; the others start from an
    // empty folder.
    if (writer == Writer::Post) return CreatePostDatabase(file);
    if (writer == Writer::Run) return writeRunReports(folder);
    if (writer != Writer::Settings) return;
    // The settings write rewrites a file with many other sections.
    QByteArray text;
    // 300 sections of 10 keys, each value s * k, so Fenster299 holds Wert9 = 299 * 9 = 2691; with
    // [Datenbank] that makes the 301 sections ReadBack counts.
    for (int s = 0; s < 300; ++s) {
        text += "[Fenster" + QByteArray::number(s) + "]\r\n; Lage\r\n";
        for (int k = 0; k < 10; ++k)
            text += "Wert" + QByteArray::number(k) + "=" + QByteArray::number(s * k) + "\r\n";
    }
    // The [Datenbank] section comes first with an empty Name, which every settings version then
    // overwrites.
    WriteFileAtomically(file, "[Datenbank]\r\nName=\r\n" + text);
}

void WriteVersion(Writer writer, const QString& folder, int version) {
    const QString file = TargetFile(writer, folder);
    switch (writer) {
    case Writer::Post:
        // The post writer never reaches here in the child: main calls PostForever before this
        // loop.
        throw Exception(QStringLiteral("Buchungen laufen mit PostForever"));
    case Writer::Report:
        return writeReport(file, version);
    case Writer::Settings:
        // One key changes; the whole rewrite must keep the 300 other sections intact.
        return TIniFile(file).WriteString(
            QStringLiteral("Datenbank"), QStringLiteral("Name"),
            QStringLiteral("/daten/%1/KELO.FDB").arg(versionText(version)));
    case Writer::Pages:
        return writePages(file, version);
    case Writer::ErrorFile:
        return writeErrorFile(file, version);
    case Writer::Run:
        return writeRun(folder, file, version);
    }
}

// An empty result means the file read back complete; a thrown exception becomes its message, and
// the post writer is not checked here.
QString ReadBack(Writer writer, const QString& fileName) {
    try {
        switch (writer) {
        case Writer::Post:
            break;
        case Writer::Report: {
            TfrxReport report;
            report.LoadFromFile(fileName);
            if (!report.ScriptText().contains(QStringLiteral("Summe1999")))
                return QStringLiteral("Skript unvollständig");
            break;
        }
        case Writer::Settings: {
            TIniFile ini(fileName);
            TStringList sections;
            ini.ReadSections(sections);
            if (sections.Count() != 301 ||
                ini.ReadString(QStringLiteral("Fenster299"), QStringLiteral("Wert9")) != u"2691")
                return QStringLiteral("Abschnitte fehlen");
            break;
        }
        case Writer::Pages: {
            pages::PreparedReport report;
            report.loadFromFile(fileName);
            if (report.pageCount() != 40) return QStringLiteral("Seiten fehlen");
            break;
        }
        case Writer::ErrorFile: {
            TStringList lines;
            lines.LoadFromFile(fileName);
            if (lines.Count() != 300 + 2 * 50) return QStringLiteral("Zeilen fehlen");
            break;
        }
        case Writer::Run: {
            // The PDF is judged by poppler's output: a page count line and the text of the last
            // numbered line.
            const QByteArray text = Fingerprint(writer, fileName);
            if (!text.contains("Pages:") || !text.contains(" Zeile 600"))
                return QStringLiteral("PDF unvollständig");
            break;
        }
        }
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

QByteArray Fingerprint(Writer writer, const QString& fileName) {
    // For every file but the PDF the fingerprint is the raw bytes, empty when the file cannot be
    // opened.
    if (writer != Writer::Run) {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray info;
    // Only the Pages and Title lines of pdfinfo are kept; the rest of its output does not enter
    // the comparison.
    for (const QByteArray& line : popplerOutput(QStringLiteral("pdfinfo"), {fileName}).split('\n'))
        if (line.startsWith("Pages:") || line.startsWith("Title:")) info += line + '\n';
    const QByteArray text =
        popplerOutput(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
    // Empty when either tool produced nothing, so a broken PDF matches neither version.
    return info.isEmpty() || text.isEmpty() ? QByteArray() : info + text;
}

void CreatePostDatabase(const QString& fileName) {
    TpFIBDatabase db;
    db.setDatabaseName(fileName);
    // Every connection here uses dialect 1, so the creator, the poster and the counter see the
    // same database.
    db.setSQLDialect(1);
    db.CreateDatabase();
    TpFIBTransaction tr(&db);
    tr.StartTransaction();
    TFIBQuery q(&db, &tr);
    q.setSQL(QStringLiteral("CREATE TABLE BUCHUNG (POST INTEGER NOT NULL, ZEILE INTEGER NOT NULL, "
                            "TEXT VARCHAR(80))"));
    q.ExecQuery();
    tr.Commit();
    db.Close();
}

void PostForever(const QString& fileName) {
    TpFIBDatabase db;
    db.setDatabaseName(fileName);
    db.setSQLDialect(1);
    db.Open();
    TpFIBTransaction tr(&db);
    TFIBQuery next(&db, &tr);
    // COALESCE gives 1 for an empty table; running inside the transaction, a post killed before
    // Commit leaves its number free for the next run.
    next.setSQL(QStringLiteral("SELECT COALESCE(MAX(POST), 0) + 1 FROM BUCHUNG"));
    TFIBQuery insert(&db, &tr);
    insert.setSQL(
        QStringLiteral("INSERT INTO BUCHUNG (POST, ZEILE, TEXT) VALUES (:POST, :ZEILE, :TEXT)"));
    // Each pass is one transaction of kRowsPerPost rows; "ready" is printed only after the first
    // commit, so the parent never kills before one complete post exists.
    for (bool first = true;; first = false) {
        tr.StartTransaction();
        next.ExecQuery();
        const int post = next.Fields(0).AsVariant().toInt();
        next.Close();
        for (int row = 1; row <= kRowsPerPost; ++row) {
            insert.ParamByName(QStringLiteral("POST")).setValue(post);
            insert.ParamByName(QStringLiteral("ZEILE")).setValue(row);
            insert.ParamByName(QStringLiteral("TEXT"))
                .setValue(QStringLiteral("Buchung %1 Zeile %2").arg(post).arg(row));
            insert.ExecQuery();
        }
        tr.Commit();
        if (first) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}

PostCounts CountPosts(const QString& fileName) {
    TpFIBDatabase db;
    db.setDatabaseName(fileName);
    db.setSQLDialect(1);
    db.Open();
    TpFIBTransaction tr(&db);
    tr.StartTransaction();
    TFIBQuery q(&db, &tr);
    // Three counts in one query: all rows, distinct posts, and posts whose row count is not
    // kRowsPerPost; three committed posts give 600, 3, 0.
    q.setSQL(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT POST), "
                            "(SELECT COUNT(*) FROM (SELECT POST FROM BUCHUNG GROUP BY POST "
                            "HAVING COUNT(*) <> %1)) FROM BUCHUNG")
                 .arg(kRowsPerPost));
    q.ExecQuery();
    PostCounts counts{q.Fields(0).AsVariant().toInt(), q.Fields(1).AsVariant().toInt(),
                      q.Fields(2).AsVariant().toInt()};
    q.Close();
    tr.Commit();
    db.Close();
    return counts;
}

} // namespace quandor::killtest
