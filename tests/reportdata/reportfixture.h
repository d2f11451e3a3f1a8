#pragma once

// Reports written as report-file text, loaded through the reader and prepared by the engine,
// against a temporary Firebird database that the package object offers as default connection.

#include "platform/report/engine/reportengine.h"
#include "platform/report/io/reportfile.h"
#include "reportdata/registration.h"
#include "reportdata/sdatabase.h"
#include "testdb.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace quandor::test {

// A report file around the given data components and report-page bands.
inline QByteArray reportText(const QString& dataComponents, const QString& bands,
                             const QString& script = QStringLiteral("begin&#13;&#10;end.")) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
               "<TfrxReport Version=\"4.15\" ScriptLanguage=\"PascalScript\" "
               "ScriptText.Text=\"%3\">\n"
               "<TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\">\n"
               "%1\n</TfrxDataPage>\n"
               "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
               "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">\n"
               "%2\n</TfrxReportPage>\n</TfrxReport>\n")
        .arg(dataComponents, bands, script)
        .toUtf8();
}

// A master band over a dataset with one memo per field: "[ds."F"]".
inline QString bandOver(const QString& band, const QString& kind, const QString& dataset,
                        const QStringList& fields, double top) {
    QString memos;
    double left = 0;
    for (const QString& f : fields) {
        memos += QStringLiteral("<TfrxMemoView Name=\"%1_%2\" Left=\"%3\" Top=\"0\" Width=\"150\" "
                                "Height=\"18\" Text=\"[%4.&#34;%2&#34;]\"/>\n")
                     .arg(band, f)
                     .arg(left)
                     .arg(dataset);
        left += 150;
    }
    return QStringLiteral("<%1 Name=\"%2\" Left=\"0\" Top=\"%3\" Width=\"700\" Height=\"20\" "
                          "DataSet=\"%4\" DataSetName=\"%4\">\n%5</%1>")
        .arg(kind, band)
        .arg(top)
        .arg(dataset, memos);
}

inline void loadReport(TfrxReport& report, const QByteArray& text) {
    TfrxXMLDocument document;
    document.LoadFromBytes(text, QStringLiteral("test.fr3"));
    TfrxReportFile::read(report, document, QStringLiteral("test.fr3"));
}

// Texts of the prepared pages, "object=text" per printed memo, in printing order.
inline QStringList printedTexts(const ReportEngine& engine) {
    QStringList texts;
    const pages::PreparedReport& prepared = engine.preparedReport();
    for (int p = 0; p < prepared.pageCount(); ++p)
        for (const pages::Item& item : prepared.page(p)->items)
            if (const auto* t = std::get_if<pages::Text>(&item))
                texts << t->source.object + u'=' + t->lines.join(u'|');
    return texts;
}

inline QStringList prepare(TfrxReport& report) {
    ReportEngine engine;
    engine.start(report, ReportEngineOptions());
    engine.prepareAll();
    return printedTexts(engine);
}

// The error text of a preparation that fails; empty when it succeeds.
inline QString prepareError(TfrxReport& report) {
    try {
        prepare(report);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// A temporary database offered as the default connection while the fixture lives.
class ReportDataTest : public ::testing::Test {
  protected:
    explicit ReportDataTest(
        testdb::TempDatabase::Content content = testdb::TempDatabase::Content::Demo,
        int customers = 100)
        : m_file(content, customers) {
        RegisterReportDataComponents();
        m_main = m_file.connect();
        m_main->setObjectName(QStringLiteral("IB_Main"));
        m_package.SetDefaultDatabase(m_main.get());
    }
    testdb::TempDatabase m_file;
    std::unique_ptr<TpFIBDatabase> m_main;
    TfrxSComponents m_package;
};

} // namespace quandor::test
