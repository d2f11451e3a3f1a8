#pragma once

#include "platform/report/model/component.h"
#include "platform/report/model/objects.h"
#include "platform/report/model/propstream.h"
#include "platform/report/model/variables.h"

namespace quandor {

class TfrxReportFile;

// The report: root of the component tree, with its variables, datasets list and script.
// A report file keeps the form it had when saved: lists held in the older hex property
// stream go back into that stream, inherited reports are written as differences against
// their parent report.
class TfrxReport : public TfrxComponent {
  public:
    TfrxReport();
    ~TfrxReport() override;

    // Pages, objects, variables, datasets list and script are empty afterwards.
    void Clear();
    // File reading and writing live in the io library (platform/report/io/reportfile.cpp),
    // which defines these two: the model itself does no file io.
    // Returns whether the file existed; raises EReportError (naming the file and the
    // position) for a file that is not a report, leaving the report empty.
    bool LoadFromFile(const QString& fileName);
    // Replaces the file only once the new content is completely written.
    void SaveToFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }

    TfrxVariables& Variables() { return m_variables; }
    const TfrxVariables& Variables() const { return m_variables; }
    TfrxReportDataSets& DataSets() { return m_dataSets; }
    const TfrxReportDataSets& DataSets() const { return m_dataSets; }

    QString ScriptText() const { return prop(QStringLiteral("ScriptText.Text")); }
    void setScriptText(const QString& text) { setProp(QStringLiteral("ScriptText.Text"), text); }
    QString scriptLanguage() const {
        return prop(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
    }
    QString author() const { return prop(QStringLiteral("ReportOptions.Author")); }
    QString description() const { return prop(QStringLiteral("ReportOptions.Description.Text")); }
    QString reportName() const { return prop(QStringLiteral("ReportOptions.Name")); }
    bool doublePass() const { return boolProp(QStringLiteral("EngineOptions.DoublePass"), false); }
    bool previewMaximized() const {
        return boolProp(QStringLiteral("PreviewOptions.Maximized"), false);
    }
    void setPreviewMaximized(bool maximized) {
        setBoolProp(QStringLiteral("PreviewOptions.Maximized"), maximized);
    }

    // Pages in order: data pages, report pages and dialog pages.
    int PagesCount() const { return static_cast<int>(pages().size()); }
    TfrxPage* Pages(int index) const { return pages().at(static_cast<size_t>(index)); }
    std::vector<TfrxPage*> pages() const;
    // Any object of the report by name, ignoring case; nullptr when there is none.
    TfrxComponent* FindObject(const QString& name) const { return findObject(name); }
    // The data component whose user name (or component name) is given.
    TfrxCustomDataset* findDataSet(const QString& name) const;

    // The decimal separator the file used for fractional numbers; new values use it too.
    QChar decimalSeparator() const { return m_decimalSeparator; }
    void setDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }

    // Problems that did not stop loading (text after the root, a missing parent report).
    const QStringList& warnings() const { return m_warnings; }

    bool isInherited() const { return m_inheritedForm; }
    const TfrxReport* parentReport() const { return m_parentReport.get(); }
    // Where the parent report was found; empty when it was not.
    const QString& parentReportFile() const { return m_parentFile; }
    // Whether datasets and variables live in the root's hex property stream.
    bool listsInPropertyStream() const {
        return m_streamValid && (m_dataSetsInStream || m_variablesInStream);
    }

  private:
    friend class TfrxReportFile; // the reader and writer keep the file's form here
    void resetState();

    QString m_fileName;
    TfrxVariables m_variables;
    TfrxReportDataSets m_dataSets;
    QChar m_decimalSeparator = QLatin1Char(',');
    QStringList m_warnings;
    QByteArray m_lineEnd = "\r\n";
    bool m_standalone = true;

    // lists: as elements (placeholders among the children) or in the property stream
    TfrxComponent* m_dataSetsNode = nullptr;
    TfrxComponent* m_variablesNode = nullptr;
    std::vector<fr3::PropStreamEntry> m_stream;
    QByteArray m_streamBytes;
    bool m_streamValid = false;
    bool m_dataSetsInStream = false, m_variablesInStream = false;
    fr3::PropList m_dataSetsForm, m_variablesForm;

    // inherited reports
    bool m_inheritedForm = false;
    int m_loadDepth = 0;
    std::unique_ptr<TfrxReport> m_parentReport;
    QString m_parentFile;
};

} // namespace quandor
