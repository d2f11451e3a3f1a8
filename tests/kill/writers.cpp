#include "writers.h"

#include "app/errorfile.h"
#include "platform/data/memtable.h"
#include "platform/firebird/query.h"
#include "platform/report/io/reportfile.h"
#include "platform/report/pages/preparedreport.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/stringlist.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace quandor::killtest {

namespace {

QString versionText(int version) {
    return version == 0 ? QStringLiteral("Alt") : QStringLiteral("Neu");
}

void writeReport(const QString& fileName, int version) {
    TfrxReport report;
    report.LoadFromFile(QStringLiteral(QUANDOR_SOURCE_DIR "/demo/Rechnung.fr3"));
    QString script;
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
    for (int p = 1; p <= 40; ++p) {
        pages::Page page;
        page.number = p;
        page.total = 40;
        for (int row = 0; row < 40; ++row) {
            pages::Text text;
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
    for (int i = 0; i < 300; ++i)
        AddError(errors, QStringLiteral("[Abschnitt %1]").arg(i % 50),
                 QStringLiteral("%1: Beleg %2 nicht gedruckt").arg(versionText(version)).arg(i));
    const QString folder = QFileInfo(fileName).absolutePath() + u'/';
    if (!WriteErrorFile(errors, fileName, folder).failed.isEmpty()) std::abort();
}

} // namespace

const QStringList& WriterNames() {
    static const QStringList names = {QStringLiteral("post"), QStringLiteral("report"),
                                      QStringLiteral("settings"), QStringLiteral("pages"),
                                      QStringLiteral("errorfile")};
    return names;
}

Writer WriterByName(const QString& name) {
    const qsizetype i = WriterNames().indexOf(name);
    if (i < 0) throw Exception(QStringLiteral("Unbekannter Schreiber: ") + name);
    return static_cast<Writer>(i);
}

QString TargetFile(Writer writer, const QString& folder) {
    static const char* const files[] = {"KELO.FDB", "Kunden.fr3", "QUANDOR.INI", "Kunden.qpr",
                                        "QUANDOR.ER3"};
    return QDir(folder).filePath(QString::fromLatin1(files[static_cast<int>(writer)]));
}

void Prepare(Writer writer, const QString& folder) {
    const QString file = TargetFile(writer, folder);
    if (writer == Writer::Post) return CreatePostDatabase(file);
    if (writer != Writer::Settings) return;
    // The settings write rewrites a file with many other sections.
    QByteArray text;
    for (int s = 0; s < 300; ++s) {
        text += "[Fenster" + QByteArray::number(s) + "]\r\n; Lage\r\n";
        for (int k = 0; k < 10; ++k)
            text += "Wert" + QByteArray::number(k) + "=" + QByteArray::number(s * k) + "\r\n";
    }
    WriteFileAtomically(file, "[Datenbank]\r\nName=\r\n" + text);
}

void WriteVersion(Writer writer, const QString& folder, int version) {
    const QString file = TargetFile(writer, folder);
    switch (writer) {
    case Writer::Post:
        throw Exception(QStringLiteral("Buchungen laufen mit PostForever"));
    case Writer::Report:
        return writeReport(file, version);
    case Writer::Settings:
        return TIniFile(file).WriteString(
            QStringLiteral("Datenbank"), QStringLiteral("Name"),
            QStringLiteral("/daten/%1/KELO.FDB").arg(versionText(version)));
    case Writer::Pages:
        return writePages(file, version);
    case Writer::ErrorFile:
        return writeErrorFile(file, version);
    }
}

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
        }
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

void CreatePostDatabase(const QString& fileName) {
    TpFIBDatabase db;
    db.setDatabaseName(fileName);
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
    next.setSQL(QStringLiteral("SELECT COALESCE(MAX(POST), 0) + 1 FROM BUCHUNG"));
    TFIBQuery insert(&db, &tr);
    insert.setSQL(
        QStringLiteral("INSERT INTO BUCHUNG (POST, ZEILE, TEXT) VALUES (:POST, :ZEILE, :TEXT)"));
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
