/*
 * Prepares a report's pages step by step. ReportRun compiles the design, shows its dialogs and
 * opens the datasets, then walks pages and bands so that ReportEngine::prepareNextPage can stop as
 * soon as a page is added. Data bands and subreports sit on a stack of frames whose phases open
 * the data, print a row with its groups and details, advance, and close with footers. Placed
 * objects collect on the open page until endPage hands it to the prepared report. When preparing
 * reads the page count, a counting pass runs first. The script calls back here for fields,
 * variables, objects and aggregates.
 */
#include "platform/report/engine/bandengine.h"

#include "platform/report/engine/datacomponents.h"
#include "platform/report/engine/memoformat.h"
#include "platform/report/engine/pagewriter.h"
#include "platform/report/engine/querydataset.h"
#include "platform/report/model/report.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace quandor {

namespace {

// 96 pixels per inch over 25.4 mm per inch is about 3.78 pixels per millimetre; paper sizes and
// margins in millimetres become page pixels with it.
constexpr double PxPerMm = 96 / 25.4;

// A check box bound to data: Null and unreadable values are unchecked.
bool truthOf(const Variant& v) {
    // A string is true only as "true" (in any case) or "1"; any other type is true when its number
    // is not zero.
    if (v.isNullOrUnassigned()) return false;
    if (v.isString()) {
        const QString t = v.toString().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == u"1";
    }
    return v.toDouble() != 0;
}

bool mentionsTotalPages(const QString& text) {
    // This is a plain substring test, so any text containing the word, even inside a longer name,
    // counts as reading the page count and leads to two passes.
    return text.contains(QLatin1String("totalpages"), Qt::CaseInsensitive);
}

QString pageCountMark() {
    return QString(QChar(pages::kPageCountMark));
}

} // namespace

ReportRun::ReportRun(TfrxReport& report, ReportEngineOptions options)
    : m_report(report), m_options(std::move(options)) {
    // The memory budget of the prepared pages stays between 1 and 64 MB; beginPass turns it into
    // bytes.
    m_options.maxMemoryMb = std::clamp(m_options.maxMemoryMb, 1.0, 64.0);
}

ReportRun::~ReportRun() = default;

// ---------------------------------------------------------------- set-up

void ReportRun::compile() {
    // Compiling again also makes fresh aggregates, script objects and script context, so the
    // second pass starts from zeroed totals.
    m_compiled = compileReport(m_report, m_options.datasets);
    // an aggregate without a band adds up the rows of the data band its memo belongs to
    m_aggregates = Aggregates();
    // For defaultBand, a data band totals its own rows and any other band totals the rows of its
    // owner; a memo with no band gets no data band.
    m_aggregates.collect(*m_compiled, [](CompiledBand* container) -> CompiledBand* {
        if (!container) return nullptr;
        return container->isData() ? container : container->owner;
    });
    // The cached script objects were made for the views and bands of the previous compile.
    m_objects.clear();
    m_engineObject = std::make_unique<EngineScriptObject>(*this);
    m_reportObject = std::make_unique<ReportScriptObject>(*m_engineObject, *this);
    m_script = std::make_unique<ScriptContext>(this);
    // The program goes to the context only when events are on, so a C++Script report runs without
    // it.
    if (m_scriptEvents && m_program.isValid()) m_script->setProgram(m_program);
}

void ReportRun::start() {
    // Date and time are taken once, so DATE and TIME print the same on every page; the time is
    // what remains of Now after the date.
    m_startDate = Date();
    m_startTime = Now() - m_startDate;
    // the report's own database tables and queries join the datasets of the run
    addReportDataComponents(m_report, m_options.datasets, this);
    addQueries();
    // This choice has to come before compile, which reads m_scriptEvents.
    if (m_report.scriptLanguage().compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0) {
        m_scriptEvents = false;
        m_warnings << QStringLiteral("%1: das Skript ist in C++Script geschrieben; der Bericht "
                                     "wird ohne seine Ereignisse aufbereitet")
                          .arg(QFileInfo(m_report.FileName()).fileName());
    } else {
        try {
            m_program = ScriptProgram::parse(m_report.ScriptText());
        } catch (const EScriptSyntaxError& e) {
            throw Exception(QStringLiteral("Skript (Zeile %1, Spalte %2): %3")
                                .arg(e.line())
                                .arg(e.column())
                                .arg(e.reason()));
        }
    }
    compile();
    m_warnings << m_compiled->warnings;
    // The dialog controls are gathered before the first pass so that the dialogs and the script
    // can find them through findObject.
    for (TfrxPage* p : m_report.pages())
        if (auto* dialog = dynamic_cast<TfrxDialogPage*>(p)) {
            if (!dialog->visible()) continue;
            for (auto& c : dialogControls(*dialog))
                m_controls.push_back(std::move(c));
        }
    // A cancelled dialog ends the run with no pages.
    if (!beginPass()) {
        m_cancelled = m_finished = true;
        return;
    }
    m_twoPass = readsPageCount();
    if (m_twoPass) {
        // The counting pass lays out every page but adds none to the prepared report; it only
        // records each page's number.
        m_countOnly = true;
        m_countedNumbers.clear();
        runPass();
        m_totalPages = m_pagesMade;
        const size_t n = m_countedNumbers.size();
        m_pageTotals.assign(n, 0);
        // Read backwards, each page gets the last number of its numbering: a total is passed down
        // until the next page starts again at 1. Example: numbers 1,2,3,1,2 give totals 3,3,3,2,2.
        for (size_t i = n; i-- > 0;)
            m_pageTotals[i] = i + 1 < n && m_countedNumbers[i + 1] != 1 ? m_pageTotals[i + 1]
                                                                        : m_countedNumbers[i];
        m_countOnly = false;
        // The second pass compiles again and clears the set variables. beginPass then restores
        // what the dialogs set, without showing them again.
        compile();
        m_setVariables.clear();
        beginPass();
    }
}

// Two passes only when the page count is read while preparing: by the script, a condition,
// a variable or an expression that works with it. A memo that just prints it gets a mark that
// the prepared pages fill in once the count is known.
bool ReportRun::readsPageCount() const {
    if (m_scriptEvents && mentionsTotalPages(m_report.ScriptText())) return true;
    for (const CompiledView* v : m_compiled->allViews) {
        if (mentionsTotalPages(v->highlight.text()) || mentionsTotalPages(v->expression.text()))
            return true;
        if (v->textParsed)
            for (const MemoText::Part& part : v->parsed.parts())
                if (mentionsTotalPages(part.expressionText) && !printsPageCountOnly(*v, part))
                    return true;
    }
    for (const CompiledBand* b : m_compiled->allBands)
        if (mentionsTotalPages(b->condition.text()) || mentionsTotalPages(b->filter.text()) ||
            mentionsTotalPages(b->outlineText.text()))
            return true;
    const TfrxVariables& vars = m_report.Variables();
    for (int i = 0; i < vars.Count(); ++i)
        if (mentionsTotalPages(vars.value(i))) return true;
    return false;
}

// The IBX queries of the file read the host's business database, unless the host already
// supplies a dataset under the query's user name.
void ReportRun::addQueries() {
    for (TfrxComponent* c : m_report.allObjects()) {
        // a report dataset component exposes a program dataset under its user name
        if (auto* db = dynamic_cast<TfrxDBDataset*>(c);
            db && !m_options.datasets.find(db->userName()))
            if (ReportDataset* source = m_options.datasets.findComponent(db->dataSourceName()))
                m_options.datasets.add(db->userName(), m_options.datasets.shared(source));
        auto* query = dynamic_cast<TfrxIBXQuery*>(c);
        if (!query || m_options.datasets.find(query->userName())) continue;
        auto dataset = std::make_shared<QueryDataset>(
            query->userName(), m_options.connection, query->sql(),
            [this, query](const QString& param) { return queryParam(*query, param); });
        m_options.datasets.add(query->userName(), dataset);
        // The query is registered under both its user name and its component name, so datasetNamed
        // finds it as a master under either.
        m_options.datasets.addComponent(query->name(), dataset);
    }
}

// A parameter's own expression or value, else the master dataset's field of its name, else
// the report variable of its name.
Variant ReportRun::queryParam(const TfrxCustomQuery& query, const QString& name) {
    for (const TfrxXMLAttributes& p : query.params()) {
        // Names match without regard to case. A matching parameter with neither an expression nor
        // a Value falls through to later parameters, then to the master and variable lookups.
        if (p.value(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString expression = p.value(QStringLiteral("Expression"));
        if (!expression.trimmed().isEmpty()) {
            // The parsed expression is cached under the query and parameter names, joined by a
            // separator character, so it is parsed only once.
            const QString key = query.name() + QChar(0x1f) + name;
            auto it = m_paramExpressions.find(key);
            if (it == m_paramExpressions.end())
                it =
                    m_paramExpressions.insert(key, parseObjectExpression(query.name(), expression));
            return evaluate(query.name(), *it);
        }
        if (p.has(QStringLiteral("Value"))) return p.value(QStringLiteral("Value"));
    }
    Variant v;
    if (ReportDataset* master = datasetNamed(query.master()); master && master->value(name, v))
        return v;
    if (variable(name, v)) return v;
    return Variant::Null();
}

// Script globals, the main block, the dialog pages (first pass only; the second pass takes
// what they set over), then the datasets, OnStartReport and the pages from the top. False
// when the user cancelled a dialog.
bool ReportRun::beginPass() {
    if (m_scriptEvents && m_program.isValid()) {
        try {
            // The main block runs on every pass; a runtime error in it becomes an Exception
            // carrying line and column.
            m_script->runMain();
        } catch (const EScriptRuntimeError& e) {
            throw Exception(QStringLiteral("Skript (Zeile %1, Spalte %2): %3")
                                .arg(e.line())
                                .arg(e.column())
                                .arg(e.message()));
        }
    }
    // Dialogs come before any dataset opens: what the user enters there (control values,
    // variables set by the dialog's script) is what the queries' parameters read.
    if (!m_dialogsShown) {
        m_dialogsShown = true;
        // Globals are recorded before the dialogs, so the difference afterwards is what the
        // dialogs changed.
        const QHash<QString, Variant> before = m_script->globalValues();
        if (!runDialogs()) return false;
        m_dialogVariables = m_setVariables;
        // only what the dialogs changed: the main block sets the rest again, maybe from the
        // page count that the second pass knows
        const QHash<QString, Variant> after = m_script->globalValues();
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const auto was = before.constFind(it.key());
            // A global counts as changed when it is new, or when its type or value differs.
            if (was == before.cend() || was->type() != it->type() || *was != *it)
                m_dialogGlobals.insert(it.key(), it.value());
        }
    } else {
        for (auto it = m_dialogVariables.cbegin(); it != m_dialogVariables.cend(); ++it)
            m_setVariables.insert(it.key(), it.value());
        for (auto it = m_dialogGlobals.cbegin(); it != m_dialogGlobals.cend(); ++it)
            m_script->setVariable(it.key(), it.value());
    }
    // every dataset starts on its first record, so titles and page headers can read it
    for (const QString& name : m_options.datasets.userNames()) {
        try {
            ReportDataset* d = m_options.datasets.find(name);
            // Opening errors are prefixed with the dataset's name.
            d->open();
            d->first();
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("%1: %2").arg(name, e.message()));
        }
    }
    runEvent(m_report.prop(QStringLiteral("OnStartReport")), m_reportObject.get(),
             QStringLiteral("Report"), "OnStartReport");
    m_runPages.clear();
    // Pages used by a subreport print only through the subreport view that names them.
    for (auto& p : m_compiled->pages)
        if (p->visible && !p->usedBySubreport) m_runPages.push_back(p.get());
    m_pageIndex = m_masterIndex = 0;
    m_stage = Stage::PageStart;
    m_frames.clear();
    m_page.reset();
    // Example: a budget of 64 MB becomes 67,108,864 bytes.
    m_prepared = pages::PreparedReport(static_cast<qint64>(m_options.maxMemoryMb * 1024 * 1024));
    pages::DocumentInfo& info = m_prepared.info();
    // An unnamed report takes its file's name, without extension, as title.
    info.title = m_report.reportName().isEmpty() ? QFileInfo(m_report.FileName()).completeBaseName()
                                                 : m_report.reportName();
    info.author = m_report.author();
    info.subject = m_report.description();
    info.creator = QStringLiteral("Quandor");
    info.created = QDateTime::currentDateTime();
    // Page counters, numbering start and keep state restart, so the second pass counts from
    // scratch.
    m_pagesMade = 0;
    m_pageNo = 0;
    m_numberingStart = 0;
    m_firstPageOfRun = true;
    m_keepDepth = 0;
    m_finished = false;
    return true;
}

bool ReportRun::runDialogs() {
    // The first dialog that the runner reports as cancelled stops the rest and the run.
    if (!m_options.dialogRunner) return true; // the controls keep their stored values
    for (TfrxPage* p : m_report.pages())
        if (auto* dialog = dynamic_cast<TfrxDialogPage*>(p);
            dialog && dialog->visible() && !m_options.dialogRunner->run(*dialog, *this))
            return false;
    return true;
}

void ReportRun::runPass() {
    while (step()) {
    }
}

bool ReportRun::prepareNextPage() {
    const int before = m_prepared.pageCount();
    // Steps until a page is added or the run ends; returns false when the run ended without a new
    // page.
    while (!m_finished && m_prepared.pageCount() == before)
        step();
    return m_prepared.pageCount() > before;
}

// ---------------------------------------------------------------- the walk

bool ReportRun::step() {
    if (m_finished) return false;
    // An open frame always takes the step, so the page stages wait until every data band and
    // subreport of the current master has closed.
    if (!m_frames.empty()) {
        stepFrame(m_frames.back());
        return true;
    }
    switch (m_stage) {
    case Stage::PageStart:
        if (m_pageIndex >= m_runPages.size()) {
            m_stage = Stage::Done;
            return true;
        }
        m_design = m_runPages[m_pageIndex];
        beginReportPage();
        m_stage = Stage::Masters;
        m_masterIndex = 0;
        return true;
    case Stage::Title:
    case Stage::Masters:
        // Title shares the master stage. One master band is pushed per step and runs to its end
        // before the next.
        if (m_masterIndex < m_design->masters.size()) {
            Frame f;
            f.band = m_design->masters[m_masterIndex++];
            m_frames.push_back(std::move(f));
        } else {
            m_stage = Stage::Summary;
        }
        return true;
    case Stage::Summary:
        if (m_design->summary) printBand(*m_design->summary);
        m_stage = Stage::PageEnd;
        return true;
    case Stage::PageEnd:
        // The index moves first, so endPage learns whether this was the last page, for footers
        // that skip it.
        ++m_pageIndex;
        endPage(m_pageIndex >= m_runPages.size());
        m_stage = Stage::PageStart;
        return true;
    case Stage::Done:
        settlePageCount();
        runEvent(m_report.prop(QStringLiteral("OnStopReport")), m_reportObject.get(),
                 QStringLiteral("Report"), "OnStopReport");
        m_finished = true;
        return false;
    }
    return false;
}

void ReportRun::stepFrame(Frame& f) {
    // A subreport frame pushes its page's masters one per step, shifted by the subreport's left.
    // When they are done, printing resumes below the lower of the subreport's content and the band
    // holding it, and the offset is taken back.
    if (f.subreport) {
        if (f.index < f.subreport->masters.size()) {
            Frame d;
            d.band = f.subreport->masters[f.index++];
            d.x = f.x;
            m_frames.push_back(std::move(d));
        } else {
            m_curY = std::max(m_curY, f.resumeY);
            m_subreportX -= f.x;
            m_frames.pop_back();
        }
        return;
    }
    // A data frame goes through 0 open, 1 print a row, 2 run the detail bands one per step, 3 move
    // to the next record, and 4 close. Phase 3 leads back to 1 while records remain.
    switch (f.phase) {
    case 0:
        openFrame(f);
        break;
    case 1:
        rowFrame(f);
        break;
    case 2:
        if (f.index < f.band->details.size()) {
            Frame d;
            d.band = f.band->details[f.index++];
            m_frames.push_back(std::move(d));
        } else {
            // This ends the keep that rowFrame began for the row.
            if (f.band->keepTogether) endKeep();
            f.phase = 3;
        }
        break;
    case 3:
        advanceFrame(f);
        break;
    default:
        closeFrame(f);
        break;
    }
}

void ReportRun::openFrame(Frame& f) {
    CompiledBand& b = *f.band;
    bool any = false;
    try {
        if (b.dataset) {
            b.dataset->open();
            b.dataset->first();
            any = !b.dataset->eof();
        } else {
            // A band without a dataset prints rowCount rows.
            any = b.rowCount > 0;
        }
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("%1: %2").arg(b.name, e.message()));
    }
    f.groupValues.assign(b.groups.size(), Variant());
    // A band with no rows is dropped whole: no header, group or footer prints.
    if (!any) {
        m_frames.pop_back();
        return;
    }
    f.phase = 1;
}

void ReportRun::rowFrame(Frame& f) {
    CompiledBand& b = *f.band;
    // A filtered-out row skips to the next record without printing its header or groups and
    // without feeding aggregates.
    if (b.filter.isValid() && !evaluate(b.name, b.filter).toBool()) {
        f.phase = 3;
        return;
    }
    if (!f.headerPrinted) {
        f.headerPrinted = true;
        if (b.header) printBand(*b.header);
    }
    // groups: footers of those whose condition changed, innermost first, then headers
    size_t changed = b.groups.size();
    std::vector<Variant> values(b.groups.size());
    for (size_t i = 0; i < b.groups.size(); ++i) {
        values[i] = evaluate(b.groups[i]->name, b.groups[i]->condition);
        // changed becomes the outermost group whose value differs from the previous row; on the
        // first row every group is new. Example: with groups Country and City, a row with the same
        // Country but a new City gives changed 1, so only the City footer and header print.
        if (changed == b.groups.size() && (f.firstRow || !(values[i] == f.groupValues[i])))
            changed = i;
    }
    if (!f.firstRow && changed < b.groups.size()) closeGroups(f, changed);
    for (size_t i = changed; i < b.groups.size(); ++i) {
        f.groupValues[i] = values[i];
        CompiledBand& g = *b.groups[i];
        // A group that starts a new page breaks only after the band's first row, and only on a
        // page that already holds content.
        if (g.startNewPage && !f.firstRow && !pageEmptyHere()) {
            if (g.resetPageNumbers) m_resetPageNumber = true;
            newPage();
        } else if (g.startNewPage && g.resetPageNumbers && pageEmptyHere() && m_column == 0 &&
                   m_pageNo != 1) {
            // On an empty page that is not page 1, the restart needs no break: the page is begun
            // again as page 1.
            restartNumbering();
        }
        if (g.keepTogether) beginKeep();
        printBand(g);
        f.line = 0; // Line# counts within the group
    }
    f.firstRow = false;
    // With startNewPage, every row after the first begins a page, unless the page is still empty.
    if (b.startNewPage && f.row > 0 && !pageEmptyHere()) newPage();
    ++f.line;
    m_line = f.line;
    if (b.keepTogether) beginKeep();
    // band columns: the rows go across, then down
    const int col = b.columns > 1 ? (f.line - 1) % b.columns : 0;
    // Without a column width, each column gets an equal share of the band width.
    const double colWidth = b.columnWidth > 0 ? b.columnWidth : bandWidth() / b.columns;
    if (b.columns > 1) {
        if (col == 0)
            m_bandColumnTop = m_curY;
        else
            m_curY = m_bandColumnTop;
        m_subreportX += col * (colWidth + b.columnGap);
    }
    const bool printed = printBand(b);
    if (b.columns > 1) {
        m_subreportX -= col * (colWidth + b.columnGap);
        // After each column the cursor stands at the lowest bottom of the row so far, so the next
        // row of columns starts below the tallest one.
        if (col == 0) m_bandColumnBottom = m_curY;
        m_bandColumnBottom = std::max(m_bandColumnBottom, m_curY);
        m_curY = m_bandColumnBottom;
    }
    // printed is false for a band hidden by its visibility or its OnBeforePrint; aggregates with
    // flag 1 count such rows too.
    m_aggregates.accumulate(&b, printed, *m_script);
    f.index = 0;
    f.phase = 2;
}

void ReportRun::advanceFrame(Frame& f) {
    CompiledBand& b = *f.band;
    // The snapshot is taken before next(), so footers printed once the dataset has run out still
    // read the last record.
    takeSnapshot(f);
    bool eof = false;
    try {
        ++f.row;
        if (b.dataset) {
            b.dataset->next();
            eof = b.dataset->eof();
        } else {
            eof = f.row >= b.rowCount;
        }
    } catch (const Exception& e) {
        throw Exception(QStringLiteral("%1: %2").arg(b.name, e.message()));
    }
    f.phase = eof ? 4 : 1;
}

void ReportRun::closeFrame(Frame& f) {
    CompiledBand* band = f.band;
    // Groups close only if a row printed; their footers and the band footer read the snapshot of
    // the last record.
    if (!f.firstRow) closeGroups(f, 0);
    if (band->footer) {
        m_snapshotDataset = band->dataset;
        m_snapshot = &f.snapshot;
        printBand(*band->footer);
        m_snapshotDataset = nullptr;
        m_snapshot = nullptr;
    }
    m_frames.pop_back();
}

void ReportRun::closeGroups(Frame& f, size_t downTo) {
    CompiledBand& b = *f.band;
    m_snapshotDataset = b.dataset;
    m_snapshot = &f.snapshot;
    // Closes from the innermost group out to downTo inclusive, each ending the keep that its
    // header began.
    for (size_t i = b.groups.size(); i-- > downTo;) {
        CompiledBand& g = *b.groups[i];
        if (g.groupFooter) printBand(*g.groupFooter);
        if (g.keepTogether) endKeep();
    }
    m_snapshotDataset = nullptr;
    m_snapshot = nullptr;
}

// Footers print after the dataset moved on; they see the record before. Each row keeps the
// fields that a footer's texts, the script or a report variable names (copying every field
// of every row cost more than printing the row).
void ReportRun::takeSnapshot(Frame& f) {
    CompiledBand& b = *f.band;
    if (!b.dataset) return;
    // Fields are chosen once per frame: those whose name occurs anywhere in the footer texts,
    // ignoring case, including inside a longer word.
    if (!f.snapshotPlanned) {
        f.snapshotPlanned = true;
        const QString texts = footerTexts(b);
        if (!texts.isEmpty())
            for (const QString& name : b.dataset->fieldNames())
                if (texts.contains(name, Qt::CaseInsensitive)) {
                    f.snapshotNames << name;
                    f.snapshotKeys << name.toLower();
                    f.snapshotHandles.push_back(b.dataset->fieldHandle(name));
                }
    }
    for (qsizetype i = 0; i < f.snapshotNames.size(); ++i) {
        Variant& slot = f.snapshot[f.snapshotKeys[i]];
        // Each row resets the slot first, so a field that cannot be read is empty rather than
        // holding the previous row's value.
        slot = Variant();
        int& handle = f.snapshotHandles[static_cast<size_t>(i)];
        // A handle not found earlier is looked up again, for datasets whose fields appear later.
        if (handle < 0) handle = b.dataset->fieldHandle(f.snapshotNames[i]);
        if (handle >= 0 && !b.dataset->valueAt(handle, slot)) slot = Variant();
    }
}

// What the footers of a data band and of its groups can read while they print: their texts
// and those of their child bands, the script and the report variables. Empty without footers.
QString ReportRun::footerTexts(const CompiledBand& b) const {
    std::vector<const CompiledBand*> bands;
    if (b.footer) bands.push_back(b.footer);
    for (const CompiledBand* g : b.groups)
        if (g->groupFooter) bands.push_back(g->groupFooter);
    if (bands.empty()) return {};
    QString texts = m_report.ScriptText();
    const TfrxVariables& vars = m_report.Variables();
    for (int i = 0; i < vars.Count(); ++i)
        texts += u'\n' + vars.value(i);
    // bands grows inside the loop, so footers' child bands, and their children, are searched too;
    // find keeps each band only once.
    for (size_t i = 0; i < bands.size(); ++i) {
        const CompiledBand& band = *bands[i];
        if (band.child && std::find(bands.begin(), bands.end(), band.child) == bands.end())
            bands.push_back(band.child);
        texts += u'\n' + band.outlineText.text();
        for (const auto& v : band.views)
            texts += u'\n' + v->text + u'\n' + v->highlight.text() + u'\n' + v->expression.text() +
                     u'\n' + v->dataField;
    }
    return texts;
}

// ---------------------------------------------------------------- pages

double ReportRun::contentBottom() const {
    // Example: 297 mm paper with a 10 mm bottom margin gives 287 × 3.78 ≈ 1084.7 px.
    return (m_design->paperHeight - m_design->bottomMargin) * PxPerMm;
}

double ReportRun::bandWidth() const {
    return m_design->columns > 1 && m_design->columnWidth > 0 ? m_design->columnWidth
                                                              : m_design->printableWidth();
}

double ReportRun::pageX() const {
    // The subreport offset moves every band printed inside a subreport frame to its view's left.
    return m_design->leftMargin * PxPerMm + m_column * m_design->columnWidth + m_subreportX;
}

double ReportRun::freeSpace() const {
    if (!m_design) return 0;
    double reserve = 0;
    // Page and column footers keep their height free below the content.
    if (m_design->pageFooter) reserve += m_design->pageFooter->height;
    if (m_design->columnFooter) reserve += m_design->columnFooter->height;
    return contentBottom() - reserve - m_curY;
}

void ReportRun::beginReportPage() {
    // A design that prints on the previous page carries on on the open page instead of starting
    // one.
    if (m_page && m_design->printOnPreviousPage) return;
    if (m_page) endPage(false);
    beginPage();
    if (m_design->title) printBand(*m_design->title);
}

void ReportRun::beginPage() {
    m_page.emplace();
    // Reserves the largest object count seen on a page so far, so most pages grow without
    // reallocating.
    m_page->objects.reserve(m_objectsPerPage);
    m_page->design = m_design;
    // Before the numbers restart, the pages of the ending numbering learn their count (in one pass
    // only).
    if (m_resetPageNumber) settlePageCount();
    m_pageNo = m_resetPageNumber ? 1 : m_pageNo + 1;
    m_resetPageNumber = false;
    m_page->number = m_pageNo;
    // In the second pass the total comes from the counting pass by page position; m_pagesMade is
    // this page's index.
    if (static_cast<size_t>(m_pagesMade) < m_pageTotals.size())
        m_totalPages = m_pageTotals[static_cast<size_t>(m_pagesMade)];
    m_column = 0;
    m_curY = m_design->topMargin * PxPerMm;
    m_contentTop = m_curY;
    runEvent(m_design->onBeforePrint, findObject(m_design->name), m_design->name, "OnBeforePrint");
    m_inPageBands = true;
    // Page views print at the top and then the cursor goes back, so they take no room from the
    // bands.
    if (m_design->pageViews) printBand(*m_design->pageViews, false);
    m_curY = m_contentTop;
    const bool first = m_firstPageOfRun;
    if (m_design->pageHeader && (!first || m_design->pageHeader->printOnFirstPage))
        printBand(*m_design->pageHeader, false);
    m_columnTop = m_curY;
    if (m_design->columnHeader) printBand(*m_design->columnHeader, false);
    // headers that repeat on every page of their data
    for (Frame& f : m_frames) {
        if (!f.band) continue;
        if (f.headerPrinted && f.band->header && f.band->header->reprintOnNewPage)
            printBand(*f.band->header, false);
        // Group headers repeat only once a row of their data band has printed.
        if (!f.firstRow)
            for (CompiledBand* g : f.band->groups)
                if (g->reprintOnNewPage) printBand(*g, false);
    }
    m_inPageBands = false;
    // Content starts below all of these bands; pageEmptyHere and keeping compare against this
    // value.
    m_contentTop = m_curY;
}

void ReportRun::endPage(bool last) {
    if (!m_page) return;
    m_inPageBands = true;
    printColumnFooter();
    CompiledBand* footer = m_design->pageFooter;
    const bool first = m_firstPageOfRun;
    if (footer && (!first || footer->printOnFirstPage) && (!last || footer->printOnLastPage)) {
        // The page footer sits at the bottom of the content area wherever the cursor is, and the
        // overlay prints from the top margin over the page.
        m_curY = contentBottom() - footer->height;
        printBand(*footer, false);
    }
    if (m_design->overlay) {
        m_curY = m_design->topMargin * PxPerMm;
        printBand(*m_design->overlay, false);
    }
    m_inPageBands = false;
    finishPage();
}

void ReportRun::finishPage() {
    ++m_pagesMade;
    m_firstPageOfRun = false;
    m_lastNumber = m_page->number;
    // The counting pass only notes the page's number.
    if (m_countOnly) m_countedNumbers.push_back(m_page->number);
    m_objectsPerPage = std::max(m_objectsPerPage, m_page->objects.size());
    if (!m_countOnly) {
        // pageCount before addPage is this page's index.
        addOutline(m_prepared.outline(), *m_page, m_prepared.pageCount());
        // in one pass the count is the page's own number until its numbering ends
        const int total = m_twoPass ? m_totalPages : m_page->number;
        m_prepared.addPage(preparedPageOf(std::move(*m_page), total));
    }
    m_page.reset();
}

// One pass: the pages of the numbering that ends learn their count.
void ReportRun::settlePageCount() {
    if (m_twoPass) return;
    // Example: numbering restarted after page index 4, then two pages were made, so pages 4 and 5
    // get their last number, 2, as total.
    if (m_pagesMade > m_numberingStart)
        m_prepared.setPageTotal(m_numberingStart, m_pagesMade - 1, m_lastNumber);
    m_numberingStart = m_pagesMade;
}

// A group that restarts the page numbers begins on a page that holds only the page's own
// bands so far: the page begins again as the first of the new numbering.
void ReportRun::restartNumbering() {
    // This is read before beginPage, which replaces the page without finishing it, so m_pagesMade
    // still names this page.
    const bool keptHere = m_keepDepth > 0 && m_keepPage == m_pagesMade;
    m_resetPageNumber = true;
    beginPage();
    // A keep begun on the replaced page now starts at the new page's content.
    if (keptHere) {
        m_keepIndex = m_page->objects.size();
        m_keepY = m_curY;
    }
}

void ReportRun::newPage() {
    if (!m_page) return;
    // a block kept together moves to the new page when it did not start at the top
    std::vector<PrintedObject> moved;
    double movedHeight = 0;
    // The block moves only when it started on this page and below the content top, since a block
    // already at the top would fit no better on the next page. The 0.01 allows for rounding.
    const bool keep = m_keepDepth > 0 && m_keepPage == m_pagesMade && m_keepY > m_contentTop + 0.01;
    if (keep) {
        auto& objs = m_page->objects;
        moved.assign(std::make_move_iterator(objs.begin() + static_cast<long>(m_keepIndex)),
                     std::make_move_iterator(objs.end()));
        objs.erase(objs.begin() + static_cast<long>(m_keepIndex), objs.end());
        movedHeight = m_curY - m_keepY;
    }
    endPage(false);
    beginPage();
    if (keep) {
        // Example: a block from y 900 to 1000 with a new content top of 150 gives dy = -750, so
        // the block lands at 150 to 250 and the cursor at 250.
        const double dy = m_curY - m_keepY;
        m_keepIndex = m_page->objects.size();
        m_keepY = m_curY;
        m_keepPage = m_pagesMade;
        for (PrintedObject& o : moved) {
            o.rect.translate(0, dy);
            m_page->objects.push_back(std::move(o));
        }
        m_curY += movedHeight;
    }
}

// The column footer sits at the bottom of its column, above the page footer.
void ReportRun::printColumnFooter() {
    CompiledBand* footer = m_design->columnFooter;
    if (!footer) return;
    m_curY = contentBottom() - footer->height -
             (m_design->pageFooter ? m_design->pageFooter->height : 0);
    printBand(*footer, false);
}

void ReportRun::newColumn() {
    // When the last column is full, a new page starts.
    if (m_design->columns > 1 && m_column + 1 < m_design->columns) {
        printColumnFooter();
        ++m_column;
        m_curY = m_columnTop;
        if (m_design->columnHeader) printBand(*m_design->columnHeader, false);
        return;
    }
    newPage();
}

void ReportRun::beginKeep() {
    // Only the outermost keep records where the block starts; nested keeps only count depth.
    // Without an open page, only the depth rises.
    if (m_keepDepth++ > 0 || !m_page) return;
    m_keepIndex = m_page->objects.size();
    m_keepY = m_curY;
    m_keepPage = m_pagesMade;
}

void ReportRun::endKeep() {
    if (m_keepDepth > 0) --m_keepDepth;
}

// ---------------------------------------------------------------- bands

void ReportRun::showBand(CompiledBand& band) {
    // Prints with page breaks allowed.
    printBand(band);
}

bool ReportRun::printBand(CompiledBand& band, bool newPageAllowed) {
    std::optional<BandImage> image = layoutBand(band);
    // A hidden band prints its child only if the band asks for that; false tells rowFrame that the
    // row printed nothing.
    if (!image) {
        if (band.child && band.printChildIfInvisible) printBand(*band.child, newPageAllowed);
        return false;
    }
    if (newPageAllowed && image->height > freeSpace() + 0.01) {
        const double pageRoom = contentBottom() - m_contentTop;
        // A band splits when allowed, or when it is taller than an empty page could hold.
        // Otherwise it moves whole to the next column or page, unless this page is still empty.
        const bool split = band.allowSplit || image->height > pageRoom;
        if (!split && !pageEmptyHere()) {
            if (m_design->columns > 1)
                newColumn();
            else
                newPage();
        }
        while (split && image->height > freeSpace() + 0.01) {
            const double room = freeSpace();
            // On an empty page with less than 1 px free the loop stops, so the rest prints below
            // the bottom instead of breaking pages without end.
            if (room < 1 && pageEmptyHere()) break; // nothing fits anywhere
            // Each turn places the part that fits, starts a page and goes on with the rest.
            BandImage tail = splitBand(*image, std::max(0.0, room));
            placeBand(*image, m_curY);
            m_curY += image->height;
            newPage();
            *image = std::move(tail);
        }
    }
    const double top = m_curY;
    placeBand(*image, top);
    // The emptied vector keeps its capacity for the next band's layout.
    m_spareObjects = std::move(image->objects);
    m_curY = top + image->height;
    if (!band.outlineText.isValid()) {
    } else if (m_page) {
        // The outline level is the number of open data frames minus one, never below 0, and points
        // at the band's top.
        int level = 0;
        for (const Frame& f : m_frames)
            level += f.band ? 1 : 0;
        m_page->outline.push_back(
            {evaluate(band.name, band.outlineText).toString(), std::max(0, level - 1), top});
    }
    afterPrint(band);
    // subreports print their page's bands at their place, then the band goes on below them
    for (auto& v : band.views)
        if (v->kind == ViewKind::Subreport && v->visible)
            if (CompiledPage* sp = m_compiled->findPage(v->subreportPage)) {
                // Subreport frames run on the following steps, with the cursor at the view's top
                // within the band and x shifted by its left.
                Frame f;
                f.subreport = sp;
                f.x = v->left;
                f.resumeY = m_curY;
                m_subreportX += v->left;
                m_curY = top + v->top;
                m_frames.push_back(std::move(f));
            }
    if (band.child) printBand(*band.child, newPageAllowed);
    return true;
}

void ReportRun::afterPrint(CompiledBand& band) {
    for (auto& v : band.views)
        runEvent(v->onAfterPrint, objectFor(*v), v->name, "OnAfterPrint");
    runEvent(band.onAfterPrint, objectFor(band), band.name, "OnAfterPrint");
    // Totals held by this band are cleared only after the views' and the band's OnAfterPrint, so
    // those handlers still read them.
    m_aggregates.bandPrinted(&band);
}

std::optional<ReportRun::BandImage> ReportRun::layoutBand(CompiledBand& band) {
    CompiledBand* outer = m_currentBand;
    // Aggregate calls take m_currentBand as the asking band; it is restored on each return, so a
    // nested layout leaves the outer one in place.
    m_currentBand = &band;
    // OnBeforePrint runs before the visibility test, so the script can hide the band.
    runEvent(band.onBeforePrint, objectFor(band), band.name, "OnBeforePrint");
    if (!band.visible) {
        m_currentBand = outer;
        return std::nullopt;
    }
    BandImage image;
    image.band = &band;
    image.height = band.height;
    image.objects = std::move(m_spareObjects); // room from the band before: no allocation a row
    image.objects.clear();
    image.objects.reserve(band.views.size());
    const double width = bandWidth();
    for (auto& vp : band.views) {
        CompiledView& v = *vp;
        if (v.table && !v.table->visible) continue;
        // A view's OnBeforePrint may hide it; subreport views leave no object here.
        runEvent(v.onBeforePrint, objectFor(v), v.name, "OnBeforePrint");
        if (!v.visible || v.kind == ViewKind::Subreport) continue;
        PrintedObject& o = image.objects.emplace_back();
        renderView(v, o);
        // A view in a table moves by the table's position minus its stored place in the table.
        if (v.table) o.rect.translate(v.table->left - v.tableLeft, v.table->top - v.tableTop);
        runEvent(v.onAfterData, objectFor(v), v.name, "OnAfterData");
        // Alignment is within the band's width; Client fills the whole band.
        switch (v.align) {
        case TfrxAlign::Left:
            o.rect.moveLeft(0);
            break;
        case TfrxAlign::Right:
            o.rect.moveLeft(width - o.rect.width());
            break;
        case TfrxAlign::Center:
            o.rect.moveLeft((width - o.rect.width()) / 2);
            break;
        case TfrxAlign::Width:
            o.rect.setLeft(0), o.rect.setWidth(width);
            break;
        case TfrxAlign::Client:
            o.rect = QRectF(0, 0, width, band.height);
            break;
        case TfrxAlign::Bottom:
            o.rect.moveTop(band.height - o.rect.height());
            break;
        case TfrxAlign::None:
            break;
        }
    }
    // stretched bands grow to hold their memos; views below a grown memo move down with it
    if (band.stretched) {
        for (size_t i = 0; i < image.objects.size(); ++i) {
            PrintedObject& o = image.objects[i];
            const CompiledView& v = *o.view;
            if (v.kind != ViewKind::Memo || v.stretchMode == StretchMode::None) continue;
            // Example: 3 lines of 15 px with gapY 2 need 49 px, so a 30 px memo grows by 19.
            // ActualHeight may also shrink a memo, but never below 1 px.
            const double need = o.lines.size() * o.lineHeight + 2 * v.gapY;
            const double grow = v.stretchMode == StretchMode::ActualHeight
                                    ? need - v.height
                                    : std::max(0.0, need - v.height);
            o.rect.setHeight(std::max(1.0, v.height + grow));
            if (grow <= 0) continue;
            // Views marked to shift move down by the growth when they start at or below the memo's
            // design bottom and overlap it sideways.
            for (PrintedObject& other : image.objects)
                if (&other != &o && other.view->shiftWhenOverlapped &&
                    other.view->top >= v.top + v.height - 0.01 &&
                    other.rect.left() < o.rect.right() && other.rect.right() > o.rect.left())
                    other.rect.translate(0, grow);
        }
        // The band grows to its lowest object but never shrinks below its design height.
        for (const PrintedObject& o : image.objects)
            image.height = std::max(image.height, o.rect.bottom());
        for (PrintedObject& o : image.objects)
            if (o.view->stretchMode == StretchMode::MaxHeight) o.rect.setBottom(image.height);
    }
    m_currentBand = outer;
    return image;
}

void ReportRun::placeBand(BandImage& image, double y) {
    // Without an open page nothing is placed; placed objects move from band to page coordinates.
    if (!m_page) return;
    const double x = pageX();
    for (PrintedObject& o : image.objects) {
        o.rect.translate(x, y);
        m_page->objects.push_back(std::move(o));
    }
    image.objects.clear();
}

// Cuts a band at `room` pixels: what lies above stays, memos crossing the cut keep the lines
// that fit and carry the rest to the part below.
ReportRun::BandImage ReportRun::splitBand(BandImage& image, double room) {
    BandImage tail;
    tail.band = image.band;
    tail.height = image.height - room;
    std::vector<PrintedObject> head;
    for (PrintedObject& o : image.objects) {
        // Objects wholly above the cut stay and those wholly below move up by room; any object
        // other than a memo that crosses the cut stays whole in the upper part.
        if (o.rect.bottom() <= room + 0.01) {
            head.push_back(std::move(o));
        } else if (o.rect.top() >= room - 0.01) {
            o.rect.translate(0, -room);
            tail.objects.push_back(std::move(o));
        } else if (o.kind == ViewKind::Memo && o.lineHeight > 0) {
            const double gap = o.view->gapY;
            // Example: with room 100, memo top 40, gapY 2 and 15 px lines, (100 - 40 - 2) / 15 = 3
            // lines stay.
            const int fit =
                std::max(0, static_cast<int>((room - o.rect.top() - gap) / o.lineHeight));
            PrintedObject rest = o;
            o.lines = o.lines.mid(0, fit);
            o.rect.setBottom(room);
            rest.lines = rest.lines.mid(fit);
            // The rest starts at the top of the lower part, tall enough for its lines or for what
            // remained below the cut.
            rest.rect = QRectF(
                rest.rect.left(), 0, rest.rect.width(),
                std::max(rest.rect.bottom() - room, rest.lines.size() * rest.lineHeight + 2 * gap));
            tail.height = std::max(tail.height, rest.rect.bottom());
            head.push_back(std::move(o));
            tail.objects.push_back(std::move(rest));
        } else {
            head.push_back(std::move(o));
        }
    }
    image.objects = std::move(head);
    image.height = room;
    return tail;
}

// ---------------------------------------------------------------- views

QString ReportRun::memoText(CompiledView& v) {
    // An unparsed memo prints its text as written.
    if (!v.textParsed) return v.text;
    const auto valueText = [&](const MemoText::Part& part) {
        const InlineFormat& format =
            part.format.kind != InlineFormat::Kind::None ? part.format : v.displayFormat;
        return formatMemoValue(evaluate(v.name, part.expression), format, v.hideZeros);
    };
    const auto& parts = v.parsed.parts();
    // In one pass, parts that only print the page count get the mark, which the prepared pages
    // fill in once the count is known.
    const bool countMark = v.printsPageCount && !m_twoPass;
    // the usual data memo, one expression and nothing around it: no text to put together
    if (parts.size() == 1 && parts[0].literal.isEmpty() && parts[0].expression.isValid() &&
        !countMark)
        return valueText(parts[0]);
    QString out;
    for (const MemoText::Part& part : parts) {
        out += part.literal;
        if (!part.expression.isValid()) continue;
        if (countMark && printsPageCountOnly(v, part))
            out += pageCountMark();
        else
            out += valueText(part);
    }
    return out;
}

// Fills `o`, a new object in the band's image (made there: a printed object is large).
void ReportRun::renderView(CompiledView& v, PrintedObject& o) {
    o.view = &v;
    o.band = v.band;
    o.kind = v.kind;
    o.rect = QRectF(v.left, v.top, v.width, v.height);
    o.font = v.font;
    o.fillColor = v.fillColor;
    switch (v.kind) {
    case ViewKind::Memo: {
        QString text = memoText(v);
        // Repeats are compared with the last text this view printed, across rows.
        if (v.suppressRepeated) {
            if (text == v.lastText)
                text.clear();
            else
                v.lastText = text;
        }
        v.printedText = text;
        if (v.highlight.isValid() && evaluate(v.name, v.highlight).toBool()) {
            o.font = v.highlightFont;
            if (v.highlightFill != clNone) o.fillColor = v.highlightFill;
        }
        o.text = text;
        o.pageCount = v.printsPageCount && !m_twoPass;
        const TextMetrics& metrics = TextMetrics::of(o.font, v.lineSpacing);
        o.lineHeight = metrics.lineHeight();
        const bool sideways = v.rotation == 90 || v.rotation == 270;
        // A rotated memo breaks its lines against its height.
        const double room = (sideways ? v.height : v.width) - 2 * v.gapX;
        const bool wrap = v.wordWrap && !v.autoWidth;
        o.lines = v.allowHtml ? metrics.breakTaggedLines(text, room, wrap)
                              : metrics.breakLines(text, room, wrap);
        if (v.autoWidth) {
            double w = 0;
            for (const QString& l : o.lines) {
                QString shown = v.allowHtml ? stripSimpleTags(l) : l;
                // the count to come has at least as many digits as this page's number
                if (o.pageCount) shown.replace(pageCountMark(), QString::number(m_pageNo));
                w = std::max(w, metrics.width(shown));
            }
            // the memo grows away from the side its text keeps to
            const double grown = w + 2 * v.gapX;
            // Right-aligned memos grow leftward, centred ones both ways, all others rightward.
            if (v.hAlign == TfrxHAlign::Right)
                o.rect.setLeft(o.rect.right() - grown);
            else if (v.hAlign == TfrxHAlign::Center)
                o.rect =
                    QRectF(o.rect.center().x() - grown / 2, o.rect.top(), grown, o.rect.height());
            else
                o.rect.setWidth(grown);
        }
        break;
    }
    case ViewKind::Picture:
        o.image = v.image;
        // A readable file replaces the stored image, and a non-null data field replaces both.
        if (!v.fileLink.isEmpty())
            if (QFile file(v.fileLink); file.open(QIODevice::ReadOnly)) o.image = file.readAll();
        if (!v.dataField.isEmpty() && !v.dataSet.isEmpty())
            if (const Variant blob = fieldOf(v.dataSet, v.dataField); !blob.isNullOrUnassigned())
                o.image = blob.toBytes();
        break;
    case ViewKind::CheckBox:
        o.checked = v.checked;
        // An expression wins over a data field, and a data field wins over the stored state.
        if (v.expression.isValid())
            o.checked = truthOf(evaluate(v.name, v.expression));
        else if (!v.dataField.isEmpty() && !v.dataSet.isEmpty())
            o.checked = truthOf(fieldOf(v.dataSet, v.dataField));
        break;
    case ViewKind::BarCode: {
        QString text = v.sampleText;
        // Barcodes follow the same order; their text is formatted without display format or zero
        // hiding.
        if (v.expression.isValid())
            text = formatMemoValue(evaluate(v.name, v.expression), {}, false);
        else if (!v.dataField.isEmpty() && !v.dataSet.isEmpty())
            text = formatMemoValue(fieldOf(v.dataSet, v.dataField), {}, false);
        o.text = text;
        o.barcode = encodeBarcode(v.barType, text, v.width, v.height, v.showText);
        break;
    }
    default:
        break;
    }
}

Variant ReportRun::evaluate(const QString& objectName, const ScriptExpression& expression) {
    try {
        // Script errors are turned into an Exception naming the object, the expression and the
        // column.
        return m_script->evaluate(expression);
    } catch (const EScriptRuntimeError& e) {
        throw Exception(QStringLiteral("%1: %2 in \"%3\" (Spalte %4)")
                            .arg(objectName, e.message(), expression.text())
                            .arg(e.column()));
    } catch (const EScriptSyntaxError& e) {
        throw Exception(QStringLiteral("%1: %2 in \"%3\" (Spalte %4)")
                            .arg(objectName, e.reason(), expression.text())
                            .arg(e.column()));
    }
}

void ReportRun::runEvent(const QString& handler, ScriptObject* sender, const QString& objectName,
                         const char* event) {
    if (handler.isEmpty() || !m_scriptEvents) return;
    if (!m_program.hasRoutine(handler)) return; // a handler of the host program, not the file's
    try {
        std::vector<ScriptValue> args;
        // The sender is passed only when there is one, so handlers of objects without a script
        // object get no argument.
        if (sender) args.push_back(ScriptValue::ofObject(sender));
        m_script->call(handler, args);
    } catch (const EScriptRuntimeError& e) {
        throw Exception(QStringLiteral("%1.%2 (%3, Zeile %4, Spalte %5): %6")
                            .arg(objectName, QLatin1String(event), handler)
                            .arg(e.line())
                            .arg(e.column())
                            .arg(e.message()));
    }
}

void ReportRun::fireEvent(const QString& handler, const QString& controlName) {
    runEvent(handler, findObject(controlName), controlName, "OnClick");
}

ScriptObject* ReportRun::objectFor(CompiledView& view) {
    // findObject is asked only when the view has a handler.
    if (view.onBeforePrint.isEmpty() && view.onAfterPrint.isEmpty() && view.onAfterData.isEmpty())
        return nullptr;
    return findObject(view.name);
}

ScriptObject* ReportRun::objectFor(CompiledBand& band) {
    if (band.onBeforePrint.isEmpty() && band.onAfterPrint.isEmpty()) return nullptr;
    return findObject(band.name);
}

// ---------------------------------------------------------------- the script's host

ReportDataset* ReportRun::datasetNamed(const QString& name) const {
    if (ReportDataset* d = m_options.datasets.find(name)) return d;
    return m_options.datasets.findComponent(name);
}

Variant ReportRun::fieldOf(const QString& dataset, const QString& field) {
    Variant v;
    fieldValue(dataset, field, v);
    return v;
}

bool ReportRun::fieldValue(const QString& dataset, const QString& field, Variant& value) {
    // each spelling of a reference is parsed once and keeps its text: found again by where
    // the text lies, the dataset and its field looked up only the first time
    auto ref = m_fieldRefs.find(field.constData());
    // The cache is keyed by the text's buffer address, so content and dataset are compared too, in
    // case another text reuses that address.
    if (ref == m_fieldRefs.end() || ref->field != field || ref->dataset != dataset) {
        ReportDataset* d = datasetNamed(dataset);
        if (!d) throw Exception(QStringLiteral("Datenquelle \"%1\" nicht gefunden").arg(dataset));
        if (m_fieldRefs.size() >= 4096) m_fieldRefs.clear(); // texts made anew for each call
        ref = m_fieldRefs.insert(field.constData(), {dataset, field, field.toLower(), d, -1});
    }
    // While a footer prints, fields of the dataset that moved on come from the snapshot when it
    // holds them; other fields read the current record.
    if (m_snapshot && ref->source == m_snapshotDataset) {
        const auto it = m_snapshot->constFind(ref->lowerField);
        if (it != m_snapshot->constEnd()) {
            value = *it;
            return true;
        }
    }
    // a dataset that has no fields yet is asked again
    if (ref->handle < 0) ref->handle = ref->source->fieldHandle(field);
    // A field that is missing or cannot be read throws.
    if (ref->handle < 0 || !ref->source->valueAt(ref->handle, value))
        throw Exception(
            QStringLiteral("Feld \"%1\" in Datenquelle \"%2\" nicht gefunden").arg(field, dataset));
    return true;
}

bool ReportRun::variable(const QString& name, Variant& value) {
    const QString key = name.toLower();
    // Values set with SET, keyed in lower case, win over report variables.
    if (const auto it = m_setVariables.constFind(key); it != m_setVariables.constEnd()) {
        value = *it;
        return true;
    }
    const TfrxVariables& vars = m_report.Variables();
    const int index = vars.IndexOf(name);
    if (index < 0) {
        // A name that is no report variable tries script constants next. A report object's name
        // yields false, and any other name goes to the host.
        if (scriptConstant(name, value)) return true;
        if (findObject(name)) return false; // an object of the report, not a value
        return m_options.hostVariable && m_options.hostVariable(name, value);
    }
    const QString text = vars.value(index);
    // An empty variable reads as an empty string.
    if (text.trimmed().isEmpty()) {
        value = QString();
        return true;
    }
    auto it = m_variableExpressions.find(key);
    if (it == m_variableExpressions.end())
        it = m_variableExpressions.insert(key, parseObjectExpression(name, text));
    // More than 32 nested evaluations are taken as a self reference; the depth is restored on
    // exceptions too.
    if (m_variableDepth > 32)
        throw Exception(QStringLiteral("Die Variable %1 verweist auf sich selbst").arg(name));
    ++m_variableDepth;
    try {
        value = m_script->evaluate(*it);
    } catch (...) {
        --m_variableDepth;
        throw;
    }
    --m_variableDepth;
    return true;
}

void ReportRun::setVariable(const QString& name, const Variant& value) {
    m_setVariables.insert(name.toLower(), value);
}

bool ReportRun::systemVariable(const QString& upperName, Variant& value) {
    if (upperName == u"PAGE" || upperName == u"PAGE#")
        value = m_pageNo;
    else if (upperName == u"TOTALPAGES" || upperName == u"TOTALPAGES#")
        value = m_totalPages;
    else if (upperName == u"LINE" || upperName == u"LINE#")
        value = m_line;
    else if (upperName == u"COPYNAME#")
        value = m_options.copyName;
    else if (upperName == u"DATE")
        value = Variant::fromDateTime(m_startDate);
    else if (upperName == u"TIME")
        value = Variant::fromDateTime(m_startTime);
    else
        return false;
    return true;
}

ScriptObject* ReportRun::findObject(const QString& name) {
    const QString key = name.toLower();
    if (key == u"engine") return m_engineObject.get();
    if (key == u"report") return m_reportObject.get();
    // Script objects are made once per name and cached; data components are not cached.
    if (auto it = m_objects.constFind(key); it != m_objects.constEnd()) return it->get();
    std::shared_ptr<ScriptObject> object;
    if (CompiledView* v = m_compiled->findView(name))
        object = std::make_shared<ViewScriptObject>(*v);
    else if (CompiledBand* b = m_compiled->findBand(name))
        object = std::make_shared<BandScriptObject>(*b);
    else if (CompiledPage* p = m_compiled->findPage(name))
        object = std::make_shared<PageScriptObject>(*p);
    else
        for (DialogControlState& c : m_controls)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                object = std::make_shared<DialogControlScriptObject>(c);
    if (!object) {
        ReportDataComponent* data = findReportDataComponent(m_report, name);
        return data ? data->scriptObject() : nullptr;
    }
    m_objects.insert(key, object);
    return object.get();
}

bool ReportRun::aggregate(const ScriptAggregate& call, Variant& value) {
    // The band being laid out is the container that picks the slot.
    return m_aggregates.value(call, m_currentBand, value);
}

bool ReportRun::callFunction(const QString& upperName, const std::vector<ScriptValue>& args,
                             ScriptValue& result) {
    if (upperName == u"SET" && args.size() == 2) {
        setVariable(args[0].value.toString(), args[1].value);
        return true;
    }
    if (upperName == u"GET" && args.size() == 1) {
        Variant v;
        // GET of an unknown name gives Null.
        if (!variable(args[0].value.toString(), v)) v = Variant::Null();
        result = v;
        return true;
    }
    return false;
}

CompiledBand* ReportRun::bandByName(const QString& name) const {
    return m_compiled->findBand(name);
}

// ---------------------------------------------------------------- ReportEngine

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

void ReportEngine::start(TfrxReport& report, ReportEngineOptions options) {
    m_run = std::make_unique<ReportRun>(report, std::move(options));
    // Any exception from start drops the run and passes on, so finished() is then true and
    // pageCount() is 0.
    try {
        m_run->start();
    } catch (...) {
        fail();
        throw;
    }
}

void ReportEngine::fail() {
    m_run.reset();
}

bool ReportEngine::prepareNextPage() {
    if (!m_run) return false;
    try {
        return m_run->prepareNextPage();
    } catch (...) {
        fail();
        throw;
    }
}

void ReportEngine::prepareAll() {
    while (prepareNextPage()) {
    }
}

bool ReportEngine::finished() const {
    return !m_run || m_run->finished();
}
bool ReportEngine::cancelled() const {
    return m_run && m_run->cancelled();
}
int ReportEngine::pageCount() const {
    return m_run ? m_run->preparedReport().pageCount() : 0;
}
const pages::PreparedReport& ReportEngine::preparedReport() const {
    // Without a run, an empty prepared report is returned.
    static const pages::PreparedReport none;
    return m_run ? m_run->preparedReport() : none;
}
QStringList ReportEngine::warnings() const {
    return m_run ? m_run->warnings() : QStringList();
}

} // namespace quandor
