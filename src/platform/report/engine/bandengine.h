#pragma once

// One preparation of a report: the band engine walking pages, bands and datasets, the host
// that answers the report's expressions and scripts, and the pages it fills.

#include "platform/report/engine/aggregates.h"
#include "platform/report/engine/compiledreport.h"
#include "platform/report/engine/printedpage.h"
#include "platform/report/engine/reportengine.h"
#include "platform/report/engine/scriptobjects.h"
#include "platform/report/pages/preparedreport.h"

#include <deque>
#include <optional>

namespace quandor {

class ReportRun : public ScriptHost,
                  public EngineControl,
                  public DialogSession,
                  public VariableStore {
  public:
    ReportRun(TfrxReport& report, ReportEngineOptions options);
    ~ReportRun() override;

    void start();
    // Works until one more page is finished or the report is complete; false when complete.
    bool prepareNextPage();
    bool finished() const { return m_finished; }
    bool cancelled() const { return m_cancelled; }
    const pages::PreparedReport& preparedReport() const { return m_prepared; }
    const QStringList& warnings() const { return m_warnings; }

    // ScriptHost
    bool fieldValue(const QString& dataset, const QString& field, Variant& value) override;
    bool variable(const QString& name, Variant& value) override;
    bool systemVariable(const QString& upperName, Variant& value) override;
    ScriptObject* findObject(const QString& name) override;
    bool aggregate(const ScriptAggregate& call, Variant& value) override;
    bool callFunction(const QString& upperName, const std::vector<ScriptValue>& args,
                      ScriptValue& result) override;

    // VariableStore
    void setVariable(const QString& name, const Variant& value) override;

    // EngineControl
    double curY() const override { return m_curY; }
    void setCurY(double y) override { m_curY = y; }
    double freeSpace() const override;
    void showBand(CompiledBand& band) override;
    void newPage() override;
    void newColumn() override;
    int pageNo() const override { return m_pageNo; }
    int totalPages() const override { return m_totalPages; }
    CompiledBand* bandByName(const QString& name) const override;

    // DialogSession
    std::vector<DialogControlState>& controls() override { return m_controls; }
    void fireEvent(const QString& handler, const QString& controlName) override;

  private:
    enum class Stage { PageStart, Title, Masters, Summary, PageEnd, Done };
    struct Frame {
        CompiledBand* band = nullptr;      // data band; nullptr for a subreport
        CompiledPage* subreport = nullptr; // the page a subreport prints
        int phase = 0;
        size_t index = 0; // next detail band, or next master of the subreport
        int row = 0, line = 0;
        bool firstRow = true, headerPrinted = false;
        std::vector<Variant> groupValues;
        QHash<QString, Variant> snapshot; // fields of the previous record, for footers
        QStringList snapshotNames;        // which fields: those the footers may read
        QStringList snapshotKeys;         // their names in lower case
        std::vector<int> snapshotHandles; // and their handles in the dataset
        bool snapshotPlanned = false;
        double x = 0;       // left offset of a subreport
        double resumeY = 0; // where the band holding the subreport ends
    };
    struct BandImage {
        CompiledBand* band = nullptr;
        std::vector<PrintedObject> objects; // rectangles relative to the band
        double height = 0;
    };

    void compile();
    bool readsPageCount() const;
    void addQueries();
    Variant queryParam(const TfrxCustomQuery& query, const QString& name);
    bool beginPass();
    bool runDialogs();
    void runPass();
    bool step();
    void stepFrame(Frame& f);
    void openFrame(Frame& f);
    void rowFrame(Frame& f);
    void advanceFrame(Frame& f);
    void closeFrame(Frame& f);
    void closeGroups(Frame& f, size_t downTo);
    void takeSnapshot(Frame& f);
    QString footerTexts(const CompiledBand& b) const;

    void beginReportPage();
    void beginPage();
    void endPage(bool last);
    void finishPage();
    void settlePageCount();
    void restartNumbering();
    void printColumnFooter();
    bool pageEmptyHere() const { return m_curY <= m_contentTop + 0.01; }
    double contentBottom() const;
    double bandWidth() const;
    double pageX() const;

    bool printBand(CompiledBand& band, bool newPageAllowed = true);
    std::optional<BandImage> layoutBand(CompiledBand& band);
    void placeBand(BandImage& image, double y);
    BandImage splitBand(BandImage& image, double room);
    void afterPrint(CompiledBand& band);
    void renderView(CompiledView& view, PrintedObject& object);
    QString memoText(CompiledView& view);
    Variant evaluate(const QString& objectName, const ScriptExpression& expression);
    void runEvent(const QString& handler, ScriptObject* sender, const QString& objectName,
                  const char* event);
    ScriptObject* objectFor(CompiledView& view);
    ScriptObject* objectFor(CompiledBand& band);
    ReportDataset* datasetNamed(const QString& name) const;
    Variant fieldOf(const QString& dataset, const QString& field);
    void beginKeep();
    void endKeep();

    TfrxReport& m_report;
    ReportEngineOptions m_options;
    QStringList m_warnings;
    std::unique_ptr<CompiledReport> m_compiled;
    ScriptProgram m_program;
    std::unique_ptr<ScriptContext> m_script;
    bool m_scriptEvents = true;
    Aggregates m_aggregates;
    std::vector<DialogControlState> m_controls;
    QHash<QString, std::shared_ptr<ScriptObject>> m_objects;
    std::unique_ptr<EngineScriptObject> m_engineObject;
    std::unique_ptr<ReportScriptObject> m_reportObject;
    QHash<QString, Variant> m_setVariables;
    // what the dialogs' scripts set survives the counting pass
    QHash<QString, Variant> m_dialogVariables;
    QHash<QString, Variant> m_dialogGlobals; // the script's global variables they changed
    bool m_dialogsShown = false;
    QHash<QString, ScriptExpression> m_variableExpressions;
    QHash<QString, ScriptExpression> m_paramExpressions; // query parameters
    // Field references as expressions spell them, keyed by where the field name's text lies
    struct FieldRef {
        QString dataset, field, lowerField; // kept: the texts stay where they are
        ReportDataset* source = nullptr;
        int handle = -1;
    };
    QHash<const QChar*, FieldRef> m_fieldRefs;
    int m_variableDepth = 0;
    double m_startDate = 0, m_startTime = 0;

    bool m_twoPass = false, m_countOnly = false;
    int m_totalPages = 0;
    // Page# of each page in the counting pass, and the page count of the numbering each
    // page belongs to (groups that reset page numbers start a numbering of their own)
    std::vector<int> m_countedNumbers, m_pageTotals;
    // one pass: where the current numbering began, the number of the last page finished
    int m_numberingStart = 0, m_lastNumber = 0;
    bool m_finished = false, m_cancelled = false;

    std::vector<CompiledPage*> m_runPages;
    size_t m_pageIndex = 0, m_masterIndex = 0;
    Stage m_stage = Stage::PageStart;
    std::deque<Frame> m_frames;

    std::optional<PrintedPage> m_page;
    std::vector<PrintedObject> m_spareObjects; // emptied, kept for its room
    pages::PreparedReport m_prepared;
    int m_pagesMade = 0;
    size_t m_objectsPerPage = 0; // the most a page held so far: room made at once
    CompiledPage* m_design = nullptr;
    double m_curY = 0, m_contentTop = 0, m_columnTop = 0, m_subreportX = 0;
    int m_column = 0, m_pageNo = 0;
    bool m_firstPageOfRun = true, m_inPageBands = false, m_resetPageNumber = false;
    int m_keepDepth = 0;
    size_t m_keepIndex = 0;
    double m_keepY = 0;
    int m_keepPage = -1;
    double m_bandColumnTop = 0, m_bandColumnBottom = 0;

    CompiledBand* m_currentBand = nullptr;
    int m_line = 0;
    const ReportDataset* m_snapshotDataset = nullptr;
    const QHash<QString, Variant>* m_snapshot = nullptr;
};

} // namespace quandor
