/*
 * The main designer window: one tab per report page, each a DesignView with its canvas, plus a
 * single Code tab holding a ScriptEditor, with the object inspector and data tree docked at the
 * side. Canvas and inspector edits go through the DesignDocument. Its changed signal drives
 * documentChanged, which rebuilds tabs and refreshes the panels, and its undo stack drives the
 * title and updateActions. Script typing stays in the editor until commitScript turns it into one
 * undoable change; that happens before a tab switch, preview, save or close. exec runs a local
 * event loop until closeEvent accepts and emits closed.
 */
#include "platform/report/designer/reportdesigner.h"

#include "platform/report/designer/clipboard.h"
#include "platform/report/designer/designview.h"
#include "platform/report/designer/palette.h"
#include "platform/report/designer/panels/datatree.h"
#include "platform/report/designer/panels/designerpagesetupdialog.h"
#include "platform/report/designer/panels/objectinspector.h"
#include "platform/report/designer/panels/reportoptionsdialog.h"
#include "platform/report/designer/panels/scripteditor.h"
#include "platform/report/designer/panels/variableseditor.h"
#include "platform/report/designer/tablegrid.h"
#include "platform/report/io/fr3xml.h"
#include "platform/report/model/tableobject.h"
#include "platform/report/script/script.h"
#include "platform/report/script/scripterror.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace quandor::designer {

namespace {

void showError(const QString& text) {
    // plain text, passed as an argument so that a "%" in it is no format
    auto box = BuildCodedMessageBox(QStringLiteral("XO"), QStringLiteral("Reportdesigner"),
                                    QStringLiteral("%s"), {Variant(text)});
    ShowMessageBox(*box);
}

// A length in report units as centimetres with a decimal comma on every machine ("7,50").
QString centimetres(double units) {
    return QLocale(QLocale::German, QLocale::Germany).toString(units / kUnitsPerCm, 'f', 2);
}

// A dialog page shows its name; a data page shows only "Daten", without its name. Every other page
// kind is labelled as a report page.
QString pageTabText(const TfrxPage& page) {
    if (dynamic_cast<const TfrxDialogPage*>(&page)) return QStringLiteral("Dialog: ") + page.name();
    if (dynamic_cast<const TfrxDataPage*>(&page)) return QStringLiteral("Daten");
    return QStringLiteral("Seite: ") + page.name();
}

} // namespace

ReportDesigner::ReportDesigner(TfrxReport& report, QWidget* parent)
    : QMainWindow(parent), m_report(report), m_doc(std::make_unique<DesignDocument>(report)) {
    // The window is not deleted on close, because the caller keeps using it after exec returns.
    // Application modality blocks other windows while exec's local loop runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::ApplicationModal);
    resize(1200, 850);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    // The script editor has no parent here; it becomes a tab in rebuildTabs and is reused across
    // rebuilds rather than recreated.
    m_script = new ScriptEditor;
    m_script->editor()->setObjectName(QStringLiteral("ScriptText"));
    m_script->setReport(&m_report);
    // Typing only sets a flag; the text reaches the report in commitScript.
    connect(m_script, &ScriptEditor::scriptChanged, this, [this] { m_scriptEdited = true; });
    m_status = new QLabel;
    statusBar()->addWidget(m_status, 1);
    // buildMenus must come first: buildPanels adds the dock toggles to m_viewMenu, which
    // buildMenus sets at its end.
    buildMenus();
    buildPanels();
    // rebuildTabs ends in selectionChanged, which uses the inspector, so the panels must exist
    // before it.
    rebuildTabs();
    connect(m_doc.get(), &DesignDocument::changed, this, &ReportDesigner::documentChanged);
    connect(&m_doc->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesigner::updateTitle);
    connect(&m_doc->undoStack(), &QUndoStack::indexChanged, this, &ReportDesigner::updateActions);
    // Removing and adding tabs in rebuildTabs emits currentChanged, and m_rebuilding makes those
    // calls do nothing. A real switch commits the script and shows the new tab's selection.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_rebuilding) return;
        commitScript();
        selectionChanged();
    });
    updateTitle();
    updateActions();
}

// Disconnecting first keeps document and undo signals from reaching this half-destroyed window
// while the views go.
ReportDesigner::~ReportDesigner() {
    disconnect(&m_doc->undoStack(), nullptr, this, nullptr);
    disconnect(m_doc.get(), nullptr, this, nullptr);
    // The explicit delete matters because members such as m_doc are destroyed before the QWidget
    // base destructor deletes children; without it, the views would outlive the document. The
    // script editor sits inside the tab widget and goes with it.
    delete m_tabs; // the pages' surfaces go before the document they show
}

// Blocks until closed is emitted, which closeEvent does only when it accepts the close.
void ReportDesigner::exec() {
    QEventLoop loop;
    connect(this, &ReportDesigner::closed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

// The Preview action is enabled only while a handler is set, so the actions are updated here.
void ReportDesigner::setPreviewHandler(std::function<void(TfrxReport&)> handler) {
    m_preview = std::move(handler);
    updateActions();
}

// Looks up the first child action with that object name; the menus give each action a distinct
// name.
QAction* ReportDesigner::action(const QString& objectName) const {
    return findChild<QAction*>(objectName);
}

// Canvas-only actions are not added to the window. rebuildTabs adds them to each DesignView, so
// their keys work only within a page view, while menus still list them. Other actions are
// window-wide.
QAction* ReportDesigner::addAction(QMenu* menu, const QString& name, const QString& text,
                                   const QKeySequence& shortcut, std::function<void()> slot,
                                   bool canvasOnly) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    connect(a, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    if (canvasOnly) {
        // only while a page has the focus: text fields keep their own keys
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_canvasActions.push_back(a);
    } else {
        QMainWindow::addAction(a);
    }
    if (menu) menu->addAction(a);
    return a;
}

void ReportDesigner::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
    addAction(file, QStringLiteral("Save"), QStringLiteral("&Speichern"), QKeySequence::Save,
              [this] { save(); });
    addAction(file, QStringLiteral("SaveAs"), QStringLiteral("Speichern &unter …"),
              QKeySequence(QStringLiteral("Ctrl+Shift+S")), [this] {
                  const QString name = QFileDialog::getSaveFileName(
                      this, QStringLiteral("Report speichern unter"), m_report.FileName(),
                      QStringLiteral("Reports (*.fr3)"));
                  if (!name.isEmpty()) saveAs(name);
              });
    file->addSeparator();
    addAction(file, QStringLiteral("Preview"), QStringLiteral("&Vorschau"),
              QKeySequence(QStringLiteral("Ctrl+P")), [this] {
                  // The script is committed first so the preview runs the text as typed; a failure
                  // from the handler appears as a message instead of leaving the designer.
                  if (!m_preview) return;
                  commitScript();
                  try {
                      m_preview(m_report);
                  } catch (const Exception& e) {
                      showError(e.message());
                  }
              });
    file->addSeparator();
    addAction(file, QStringLiteral("Close"), QStringLiteral("Designer &schließen"),
              QKeySequence(QStringLiteral("Ctrl+Q")), [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
    // On the Code tab, undo and redo use the text editor's own history; elsewhere they use the
    // document's undo stack.
    addAction(edit, QStringLiteral("Undo"), QStringLiteral("&Rückgängig"), QKeySequence::Undo,
              [this] {
                  if (m_tabs->currentWidget() == m_script)
                      m_script->editor()->undo();
                  else
                      m_doc->undoStack().undo();
              });
    addAction(edit, QStringLiteral("Redo"), QStringLiteral("&Wiederholen"),
              QKeySequence(QStringLiteral("Ctrl+Y")), [this] {
                  if (m_tabs->currentWidget() == m_script)
                      m_script->editor()->redo();
                  else
                      m_doc->undoStack().redo();
              });
    edit->addSeparator();
    addAction(
        edit, QStringLiteral("Cut"), QStringLiteral("&Ausschneiden"), QKeySequence::Cut,
        [this] { cut(); }, true);
    addAction(
        edit, QStringLiteral("Copy"), QStringLiteral("&Kopieren"), QKeySequence::Copy,
        [this] { copy(); }, true);
    addAction(
        edit, QStringLiteral("Paste"), QStringLiteral("E&infügen"), QKeySequence::Paste,
        [this] { paste(); }, true);
    addAction(
        edit, QStringLiteral("Delete"), QStringLiteral("&Löschen"), QKeySequence::Delete,
        [this] { remove(); }, true);
    addAction(
        edit, QStringLiteral("SelectAll"), QStringLiteral("Alles &markieren"),
        QKeySequence::SelectAll,
        [this] {
            if (DesignCanvas* c = currentCanvas()) c->selectAll();
        },
        true);
    edit->addSeparator();
    addAction(
        edit, QStringLiteral("EditText"), QStringLiteral("&Text bearbeiten"),
        QKeySequence(QStringLiteral("F2")),
        [this] {
            if (DesignCanvas* c = currentCanvas(); c && c->selection().size() == 1)
                c->editText(c->selection().front());
        },
        true);

    QMenu* arrange = menuBar()->addMenu(QStringLiteral("&Anordnen"));
    using Align = DesignCanvas::AlignMode;
    // The actions are named Align0 to Align7 in this table's order; the separator after VCenter
    // sets the two size modes apart from the six position modes.
    const std::pair<const char*, Align> aligns[] = {
        {"Links ausrichten", Align::Left},         {"Rechts ausrichten", Align::Right},
        {"Oben ausrichten", Align::Top},           {"Unten ausrichten", Align::Bottom},
        {"Horizontal zentrieren", Align::HCenter}, {"Vertikal zentrieren", Align::VCenter},
        {"Gleiche Breite", Align::SameWidth},      {"Gleiche Höhe", Align::SameHeight},
    };
    int n = 0;
    for (const auto& [text, mode] : aligns) {
        addAction(arrange, QStringLiteral("Align%1").arg(n++), QString::fromUtf8(text), {},
                  [this, mode = mode] {
                      if (DesignCanvas* c = currentCanvas()) c->alignSelection(mode);
                  });
        if (mode == Align::VCenter) arrange->addSeparator();
    }
    arrange->addSeparator();
    addAction(
        arrange, QStringLiteral("BringToFront"), QStringLiteral("In den &Vordergrund"),
        QKeySequence(QStringLiteral("Ctrl+Shift+Up")),
        [this] {
            // wholeObjects leaves table cells out, so only whole objects change their stacking
            // order.
            if (DesignCanvas* c = currentCanvas()) m_doc->reorder(wholeObjects(c), true);
        },
        true);
    addAction(
        arrange, QStringLiteral("SendToBack"), QStringLiteral("In den &Hintergrund"),
        QKeySequence(QStringLiteral("Ctrl+Shift+Down")),
        [this] {
            if (DesignCanvas* c = currentCanvas()) m_doc->reorder(wholeObjects(c), false);
        },
        true);
    arrange->addSeparator();
    // dx and dy give the direction of one step; resize chooses a size change over a move, and fine
    // chooses the one-point step.
    struct Nudge {
        const char *name, *text, *keys;
        int dx, dy;
        bool resize, fine;
    };
    const Nudge nudges[] = {
        {"MoveLeft", "Nach links verschieben", "Left", -1, 0, false, false},
        {"MoveRight", "Nach rechts verschieben", "Right", 1, 0, false, false},
        {"MoveUp", "Nach oben verschieben", "Up", 0, -1, false, false},
        {"MoveDown", "Nach unten verschieben", "Down", 0, 1, false, false},
        {"MoveLeftFine", "Um einen Punkt nach links", "Ctrl+Left", -1, 0, false, true},
        {"MoveRightFine", "Um einen Punkt nach rechts", "Ctrl+Right", 1, 0, false, true},
        {"MoveUpFine", "Um einen Punkt nach oben", "Ctrl+Up", 0, -1, false, true},
        {"MoveDownFine", "Um einen Punkt nach unten", "Ctrl+Down", 0, 1, false, true},
        {"Narrower", "Schmaler", "Shift+Left", -1, 0, true, false},
        {"Wider", "Breiter", "Shift+Right", 1, 0, true, false},
        {"Lower", "Niedriger", "Shift+Up", 0, -1, true, false},
        {"Higher", "Höher", "Shift+Down", 0, 1, true, false},
    };
    QMenu* moves = arrange->addMenu(QStringLiteral("Verschieben und Größe"));
    for (const Nudge& x : nudges)
        addAction(
            moves, QString::fromLatin1(x.name), QString::fromUtf8(x.text),
            QKeySequence(QString::fromLatin1(x.keys)),
            [this, x] {
                if (DesignCanvas* c = currentCanvas()) c->nudge(x.dx, x.dy, x.resize, x.fine);
            },
            true);

    QMenu* insert = menuBar()->addMenu(QStringLiteral("&Einfügen"));
    QToolBar* palette = new QToolBar(QStringLiteral("Objekte"), this);
    palette->setObjectName(QStringLiteral("Palette"));
    palette->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::LeftToolBarArea, palette);
    std::map<QString, QMenu*> categories;
    // The submenu for a category is made the first time an entry names it, through the map
    // reference, so submenus appear in the order of paletteEntries.
    for (const PaletteEntry& e : paletteEntries()) {
        QMenu*& menu = categories[e.category];
        if (!menu) menu = insert->addMenu(e.category);
        QAction* a =
            addAction(menu, QStringLiteral("Insert_") + e.className, e.caption, {},
                      [this, className = e.className, kind = e.kind] {
                          DesignCanvas* c = currentCanvas();
                          if (!c) return;
                          // bands and data components go straight in; other objects
                          // where the next click puts them
                          if (kind == PaletteKind::Band || kind == PaletteKind::DataComponent)
                              c->insertObject(className);
                          else
                              c->setInsertClass(className);
                      });
        a->setToolTip(e.className);
        // The paletteKind property marks an action as a palette entry for updateActions. Bands
        // appear only in the menu; views, dialog controls and data components also go on the
        // toolbar.
        a->setProperty("paletteKind", int(e.kind));
        if (e.kind == PaletteKind::View || e.kind == PaletteKind::DialogControl ||
            e.kind == PaletteKind::DataComponent)
            palette->addAction(a);
    }
    insert->addSeparator();
    addAction(insert, QStringLiteral("NewReportPage"), QStringLiteral("Neue &Berichtsseite"), {},
              [this] { addPage(false); });
    addAction(insert, QStringLiteral("NewDialogPage"), QStringLiteral("Neue &Dialogseite"), {},
              [this] { addPage(true); });
    addAction(insert, QStringLiteral("DeletePage"), QStringLiteral("Seite &löschen"), {},
              [this] { deletePage(); });

    QMenu* reportMenu = menuBar()->addMenu(QStringLiteral("Be&richt"));
    addAction(reportMenu, QStringLiteral("Variables"), QStringLiteral("&Variablen …"), {},
              [this] { editVariables(); });
    addAction(reportMenu, QStringLiteral("ReportOptions"), QStringLiteral("Berichts&optionen …"),
              {}, [this] { editReportOptions(); });
    addAction(reportMenu, QStringLiteral("PageSetup"), QStringLiteral("&Seite einrichten …"), {},
              [this] { editPageSetup(); });
    // The Code tab is shown first, so the check's result appears in the editor.
    addAction(reportMenu, QStringLiteral("CheckScript"), QStringLiteral("Skript &prüfen"),
              QKeySequence(QStringLiteral("Ctrl+F9")), [this] {
                  showCode();
                  m_script->check();
              });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
    // Reset sets the zoom to 1.0; the other calls multiply it. Because 1.25 × 0.8 = 1, one zoom in
    // followed by one zoom out returns to the same zoom.
    auto zoomBy = [this](double factor, bool reset) {
        if (DesignCanvas* c = currentCanvas()) c->setZoom(reset ? 1.0 : c->zoom() * factor);
    };
    addAction(view, QStringLiteral("ZoomIn"), QStringLiteral("Ver&größern"), QKeySequence::ZoomIn,
              [zoomBy] { zoomBy(1.25, false); });
    addAction(view, QStringLiteral("ZoomOut"), QStringLiteral("Ver&kleinern"),
              QKeySequence::ZoomOut, [zoomBy] { zoomBy(0.8, false); });
    addAction(view, QStringLiteral("Zoom100"), QStringLiteral("&100 %"),
              QKeySequence(QStringLiteral("Ctrl+0")), [zoomBy] { zoomBy(1, true); });
    view->addSeparator();
    // Wraps around past the last tab; the Code tab counts as a tab.
    addAction(view, QStringLiteral("NextTab"), QStringLiteral("&Nächste Seite"),
              QKeySequence(QStringLiteral("Ctrl+PgDown")),
              [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count()); });
    // Adding count-1 keeps the index from going negative: with 4 tabs, tab 0 goes to (0 + 3) % 4 =
    // 3.
    addAction(view, QStringLiteral("PreviousTab"), QStringLiteral("&Vorige Seite"),
              QKeySequence(QStringLiteral("Ctrl+PgUp")), [this] {
                  m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) %
                                          m_tabs->count());
              });
    addAction(view, QStringLiteral("ShowCode"), QStringLiteral("&Code"),
              QKeySequence(QStringLiteral("F12")), [this] { showCode(); });
    m_viewMenu = view;
}

// Null on the Code tab or when no tab is current.
DesignCanvas* ReportDesigner::currentCanvas() const {
    auto* view = qobject_cast<DesignView*>(m_tabs->currentWidget());
    return view ? view->canvas() : nullptr;
}

// Finds the tab by page identity; returns false when no tab shows that page.
bool ReportDesigner::showPage(const TfrxPage* page) {
    for (int i = 0; i < m_tabs->count(); ++i)
        if (auto* view = qobject_cast<DesignView*>(m_tabs->widget(i));
            view && &view->canvas()->page() == page) {
            m_tabs->setCurrentIndex(i);
            return true;
        }
    return false;
}

void ReportDesigner::showCode() {
    m_tabs->setCurrentWidget(m_script);
}

// Remembers whether the Code tab or which page was current, removes every tab, and builds one view
// per page in report order. Each view gets the canvas-only actions, and the Code tab is added
// last. The editor is reloaded from the report's script text and the edited flag is cleared.
void ReportDesigner::rebuildTabs() {
    m_rebuilding = true;
    const TfrxPage* current = currentCanvas() ? &currentCanvas()->page() : nullptr;
    // On the first call from the constructor the tab widget is still empty.
    const bool onCode = m_tabs->currentWidget() == m_script && m_tabs->count() > 0;
    while (m_tabs->count() > 0) {
        QWidget* w = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // The script editor is kept for the new Code tab. Views are deleted later, from the event
        // loop, so a view whose code is still on the call stack is not destroyed underneath it.
        if (w != m_script) w->deleteLater();
    }
    int firstReportPage = -1;
    for (TfrxPage* page : m_report.pages()) {
        auto* view = new DesignView(*m_doc, *page);
        view->addActions(QList<QAction*>(m_canvasActions.begin(), m_canvasActions.end()));
        connect(view->canvas(), &DesignCanvas::selectionChanged, this,
                &ReportDesigner::selectionChanged);
        // The status bar shows the pointer's position in centimetres, measured from the origin the
        // canvas gives for nullptr.
        connect(view->canvas(), &DesignCanvas::pointerMoved, this, [this, view](QPointF unit) {
            const QPointF o = view->canvas()->originOf(nullptr);
            m_status->setText(
                QStringLiteral("%1 cm; %2 cm")
                    .arg(centimetres(unit.x() - o.x()), centimetres(unit.y() - o.y())));
        });
        const int index = m_tabs->addTab(view, pageTabText(*page));
        if (firstReportPage < 0 && dynamic_cast<TfrxReportPage*>(page)) firstReportPage = index;
    }
    m_tabs->addTab(m_script, QStringLiteral("Code"));
    m_script->setScript(m_report.ScriptText());
    m_scriptEdited = false;
    m_rebuilding = false;
    // Restores the Code tab, or else the previous page's tab. Failing that, it picks the first
    // report page, or tab 0 when there is no report page.
    if (onCode)
        showCode();
    else if (!current || !showPage(current))
        m_tabs->setCurrentIndex(std::max(0, firstReportPage));
    selectionChanged();
}

// Tabs are rebuilt only for a structural change that involves a page, such as adding or deleting a
// page.
void ReportDesigner::documentChanged(const std::vector<TfrxComponent*>& objects, bool structure) {
    bool pages = false;
    for (const TfrxComponent* o : objects)
        pages = pages || dynamic_cast<const TfrxPage*>(o);
    // The report among the changed objects, no pending script typing, and different texts together
    // mean an undo or redo changed the script, so the editor is refreshed; a commit leaves the
    // texts equal.
    if (structure && pages) rebuildTabs();
    // an undone or redone script edit shows on the code page (unless it is being typed)
    if (std::find(objects.begin(), objects.end(), &m_report) != objects.end() && !m_scriptEdited &&
        m_script->script() != m_report.ScriptText())
        m_script->setScript(m_report.ScriptText());
    // the data tree lists the report's datasets and variables
    bool data = structure;
    // The data tree is refreshed on any structural change, on a change to the report, or on a
    // change to a dataset; the inspector and actions are refreshed on every change.
    for (const TfrxComponent* o : objects)
        data = data || o == &m_report || dynamic_cast<const TfrxCustomDataset*>(o);
    if (data) m_dataTree->refresh();
    m_inspector->refresh();
    updateActions();
}

// With one object selected, the status bar shows its name, class and size in centimetres; with
// several, it shows their count.
void ReportDesigner::selectionChanged() {
    DesignCanvas* c = currentCanvas();
    if (c && c->selection().size() == 1) {
        const TfrxComponent* o = c->selection().front();
        const QSizeF size = c->objectRect(o).size();
        m_status->setText(QStringLiteral("%1 (%2): %3 × %4 cm")
                              .arg(o->name(), o->className(), centimetres(size.width()),
                                   centimetres(size.height())));
    } else if (c && c->selection().size() > 1) {
        m_status->setText(QStringLiteral("%1 Objekte markiert").arg(c->selection().size()));
    } else {
        m_status->clear(); // nothing selected: no object's size left standing
    }
    // On the Code tab the inspector gets an empty list.
    m_inspector->setObjects(c ? c->selection() : std::vector<TfrxComponent*>{});
    updateActions();
}

// For example, an edited "a/Rechnung.fr3" gives "Reportdesigner – Rechnung.fr3 *"; without a file
// name, "Unbekannt" is shown.
void ReportDesigner::updateTitle() {
    const QString name = QFileInfo(m_report.FileName()).fileName();
    setWindowTitle(QStringLiteral("Reportdesigner – %1%2")
                       .arg(name.isEmpty() ? QStringLiteral("Unbekannt") : name,
                            m_doc->isModified() ? QStringLiteral(" *") : QString()));
}

// Undo and Redo stay enabled on the Code tab, where they go to the editor's history.
void ReportDesigner::updateActions() {
    const bool onCode = m_tabs->currentWidget() == m_script;
    DesignCanvas* c = currentCanvas();
    const bool selected = c && !c->selection().empty();
    if (QAction* a = action(QStringLiteral("Undo")))
        a->setEnabled(onCode || m_doc->undoStack().canUndo());
    if (QAction* a = action(QStringLiteral("Redo")))
        a->setEnabled(onCode || m_doc->undoStack().canRedo());
    for (const char* name : {"Cut", "Copy", "Delete", "BringToFront", "SendToBack"})
        if (QAction* a = action(QString::fromLatin1(name))) a->setEnabled(selected);
    if (QAction* a = action(QStringLiteral("Preview"))) a->setEnabled(bool(m_preview));
    // what can be inserted depends on the kind of page on the tab; the rest is not offered
    const bool report = c && dynamic_cast<TfrxReportPage*>(&c->page());
    const bool dialog = c && dynamic_cast<TfrxDialogPage*>(&c->page());
    // Each palette action is shown and enabled only where it fits. Bands and views need a report
    // page, dialog controls need a dialog page, and data components need any page canvas; on the
    // Code tab none are shown.
    for (QAction* a : findChildren<QAction*>()) {
        const QVariant kind = a->property("paletteKind");
        if (!kind.isValid()) continue;
        bool offered = c != nullptr;
        switch (PaletteKind(kind.toInt())) {
        case PaletteKind::Band:
        case PaletteKind::View:
            offered = report;
            break;
        case PaletteKind::DialogControl:
            offered = dialog;
            break;
        case PaletteKind::DataComponent:
            break;
        }
        a->setEnabled(offered);
        a->setVisible(offered);
    }
    updateTitle();
}

// Clearing the flag before comparing means unchanged text is not compared again on the next call.
void ReportDesigner::commitScript() {
    if (!m_scriptEdited) return;
    const QString text = m_script->script();
    m_scriptEdited = false;
    if (text == m_report.ScriptText()) return;
    // One undo step with the report as the changed object; documentChanged then finds the texts
    // equal and leaves the editor alone.
    m_doc->changeAttributes(QStringLiteral("Skript ändern"), {&m_report},
                            [&] { m_report.setScriptText(text); });
}

// Applies to the current canvas's selection and does nothing on the Code tab.
void ReportDesigner::setProperty(const QString& name, const QString& value) {
    if (DesignCanvas* c = currentCanvas()) m_doc->setProperty(c->selection(), name, value);
}

// ---------------------------------------------------------------- panels

void ReportDesigner::buildPanels() {
    m_dataTree = new DataTree;
    m_dataTree->setReport(&m_report);
    m_inspector = new ObjectInspector;
    m_inspector->setDataTree(m_dataTree);
    // Each panel gets a named dock, and its toggle goes into the View menu.
    auto dock = [this](QWidget* panel, const QString& title, const QString& name,
                       Qt::DockWidgetArea area) {
        auto* d = new QDockWidget(title, this);
        d->setObjectName(name);
        d->setWidget(panel);
        addDockWidget(area, d);
        m_viewMenu->addAction(d->toggleViewAction());
    };
    dock(m_inspector, QStringLiteral("Objektinspektor"), QStringLiteral("InspectorDock"),
         Qt::RightDockWidgetArea);
    dock(m_dataTree, QStringLiteral("Daten"), QStringLiteral("DataDock"), Qt::RightDockWidgetArea);
    connect(m_inspector, &ObjectInspector::propertyEdited, this,
            [this](const QString& name, const QString& value) {
                // The change applies to the objects the inspector shows, then the inspector
                // reloads their values.
                m_doc->setProperty(m_inspector->objects(), name, value);
                m_inspector->refresh();
            });
    // Asking to jump to an event handler switches to the Code tab and moves the editor to that
    // procedure.
    connect(m_inspector, &ObjectInspector::eventJumpRequested, this,
            [this](const QString& procedure) {
                showCode();
                m_script->gotoProcedure(procedure);
            });
    connect(m_inspector, &ObjectInspector::dataTreeChanged, m_dataTree, &DataTree::refresh);
    connect(m_dataTree, &DataTree::insertRequested, this, &ReportDesigner::insertExpression);
}

// The data tree is refreshed at once so that the host's datasets appear.
void ReportDesigner::setHostData(const ReportDataSetList* datasets, TDbConnection* connection) {
    m_dataTree->setHostData(datasets, connection);
    m_dataTree->refresh();
}

// A double click in the data tree: into the script at the cursor, or into the selected text.
void ReportDesigner::insertExpression(const QString& expression) {
    // On the Code tab the expression is inserted at the cursor as it is. On a page, exactly one
    // memo must be selected, and the expression is appended in square brackets. For example,
    // "Kunde: " with "Kunden.Name" becomes "Kunde: [Kunden.Name]".
    if (m_tabs->currentWidget() == m_script) {
        m_script->editor()->insertPlainText(expression);
        return;
    }
    DesignCanvas* c = currentCanvas();
    if (!c || c->selection().size() != 1) return;
    auto* memo = dynamic_cast<TfrxCustomMemoView*>(c->selection().front());
    if (!memo) return;
    m_doc->changeAttributes(QStringLiteral("Ausdruck einfügen"), {memo}, [&] {
        memo->setMemoText(memo->memoText() + u'[' + expression + u']');
    });
}

// The dialog writes the report only on OK with real differences, and its changed() result tells
// changeLists whether the variables changed.
void ReportDesigner::editVariables() {
    m_doc->changeLists(QStringLiteral("Variablen ändern"), [this] {
        VariablesEditor editor(m_report, this, m_dataTree);
        editor.exec();
        return editor.changed();
    });
}

// The dialog runs inside changeAttributes for the report, so whatever it alters becomes one undo
// step.
void ReportDesigner::editReportOptions() {
    m_doc->changeAttributes(QStringLiteral("Berichtsoptionen ändern"), {&m_report}, [this] {
        ReportOptionsDialog dialog(m_report, this);
        dialog.exec();
    });
}

// Only for a report page. The page and all its bands, page first, are the changed objects, so one
// undo step covers what the dialog alters among them.
void ReportDesigner::editPageSetup() {
    DesignCanvas* c = currentCanvas();
    auto* page = c ? dynamic_cast<TfrxReportPage*>(&c->page()) : nullptr;
    if (!page) return;
    std::vector<TfrxComponent*> objects = bandsOf(*page);
    objects.insert(objects.begin(), page);
    m_doc->changeAttributes(QStringLiteral("Seite einrichten"), objects, [&] {
        DesignerPageSetupDialog dialog(*page, this);
        dialog.exec();
    });
}

// ---------------------------------------------------------------- clipboard

std::vector<TfrxComponent*> ReportDesigner::wholeObjects(const DesignCanvas* c) {
    // The selection without table cells; cells belong to their table and are not copied, deleted
    // or reordered on their own.
    std::vector<TfrxComponent*> out;
    for (TfrxComponent* o : c->selection())
        if (!isTableCell(o)) out.push_back(o);
    return out;
}

// The objects are written as report text with the report's decimal separator and put on the
// clipboard as plain text.
void ReportDesigner::copy() {
    DesignCanvas* c = currentCanvas();
    if (!c || wholeObjects(c).empty()) return;
    QApplication::clipboard()->setText(
        QString::fromUtf8(objectsToReportText(wholeObjects(c), m_report.decimalSeparator())));
}

// The check comes first because, for a selection of cells only, remove would empty their text
// without anything being copied.
void ReportDesigner::cut() {
    if (DesignCanvas* c = currentCanvas(); !c || wholeObjects(c).empty()) return;
    copy();
    remove();
}

// With cells only, each cell's text is emptied in one undo step. With a mixed selection only the
// whole objects are removed, and the cells stay as they are.
void ReportDesigner::remove() {
    DesignCanvas* c = currentCanvas();
    if (!c || c->selection().empty()) return;
    if (wholeObjects(c).empty()) {
        // a table keeps its cells: deleting one empties it
        const std::vector<TfrxComponent*> cells = c->selection();
        m_doc->changeAttributes(QStringLiteral("Text löschen"), cells, [&] {
            for (TfrxComponent* cell : cells)
                static_cast<TfrxCustomMemoView*>(cell)->setMemoText(QString());
        });
        return;
    }
    m_doc->removeObjects(QStringLiteral("Löschen"), wholeObjects(c));
}

// When the clipboard text cannot be read as report objects, the user is told and nothing changes.
void ReportDesigner::paste() {
    DesignCanvas* c = currentCanvas();
    if (!c) return;
    std::vector<std::unique_ptr<TfrxComponent>> objects;
    try {
        objects = objectsFromReportText(QApplication::clipboard()->text().toUtf8());
    } catch (const Exception&) {
        showError(QStringLiteral("Die Zwischenablage enthält keine Report-Objekte.\n"
                                 "Eingefügt werden können nur Objekte, die im Reportdesigner "
                                 "kopiert wurden (Report-XML). Am Report wurde nichts geändert."));
        return;
    }
    // The target band is the selected band, or the band of the selected object, taking a selected
    // cell's table first. Failing that, it is the page's first band.
    auto* reportPage = dynamic_cast<TfrxReportPage*>(&c->page());
    // views go into the selected band (or that of the selected view, or the first band)
    TfrxComponent* band = nullptr;
    if (reportPage) {
        if (!c->selection().empty()) {
            TfrxComponent* selected = c->selection().front();
            if (TfrxComponent* table = tableOf(selected)) selected = table;
            band = dynamic_cast<TfrxBand*>(selected);
            if (!band) band = dynamic_cast<TfrxBand*>(selected->parent());
        }
        if (!band && !reportPage->bands().empty()) band = reportPage->bands().front();
    }
    std::vector<std::pair<TfrxComponent*, std::unique_ptr<TfrxComponent>>> list;
    std::vector<TfrxComponent*> pasted, bands;
    QStringList taken;
    for (auto& o : objects) {
        // names stay unique in the report
        std::vector<TfrxComponent*> named = o->allObjects();
        named.insert(named.begin(), o.get());
        for (TfrxComponent* n : named)
            if (m_report.FindObject(n->name()) || taken.contains(n->name(), Qt::CaseInsensitive)) {
                QString name = m_doc->uniqueName(n->className());
                // uniqueName avoids names in the report but not those taken in this paste, so the
                // trailing number is raised. For example, "Memo3" taken gives "Memo4"; a name with
                // no trailing digits, such as "Memo", becomes "Memo1".
                while (taken.contains(name, Qt::CaseInsensitive)) {
                    const QString digits =
                        name.section(QRegularExpression(QStringLiteral("\\D+")), -1);
                    name = name.left(name.size() - digits.size()) +
                           QString::number(digits.toInt() + 1);
                }
                n->setName(name);
                taken << name;
            } else {
                taken << n->name();
            }
        // Bands go to a report page, dialog controls to a dialog page, and views and tables into
        // the target band or else the report page. Objects that fit this page nowhere are skipped.
        const bool isBand = dynamic_cast<TfrxBand*>(o.get()) != nullptr;
        const bool isControl = dynamic_cast<TfrxDialogControl*>(o.get()) != nullptr;
        TfrxComponent* parent = nullptr;
        if (isBand && reportPage)
            parent = reportPage;
        else if (isControl && dynamic_cast<TfrxDialogPage*>(&c->page()))
            parent = &c->page();
        else if (!isBand && !isControl &&
                 (dynamic_cast<TfrxView*>(o.get()) || isTableObject(o.get())))
            parent = band ? band : (reportPage ? static_cast<TfrxComponent*>(reportPage) : nullptr);
        if (!parent) continue;
        if (isBand) {
            o->setTop(1e6 + o->top()); // after the bands there are; arranging places it
            bands.push_back(o.get());
        }
        pasted.push_back(o.get());
        list.emplace_back(parent, std::move(o));
    }
    if (list.empty()) {
        showError(QStringLiteral("Die Objekte der Zwischenablage passen nicht auf diese Seite. "
                                 "Am Report wurde nichts geändert."));
        return;
    }
    // The macro makes insertion and band arrangement undo as one step.
    m_doc->undoStack().beginMacro(QStringLiteral("Einfügen"));
    m_doc->insertObjects(QStringLiteral("Einfügen"), std::move(list));
    if (!bands.empty() && reportPage) {
        const std::vector<TfrxComponent*> all = bandsOf(*reportPage);
        m_doc->changeAttributes(QStringLiteral("Bänder anordnen"), all,
                                [&] { DesignDocument::arrangeBands(*reportPage); });
    }
    m_doc->undoStack().endMacro();
    // The pasted objects, renamed and placed, become the selection.
    c->setSelection(pasted);
}

// ---------------------------------------------------------------- pages

namespace {

// An empty report page: A4 portrait with 10 mm margins.
std::unique_ptr<TfrxComponent> newReportPage(const QString& name) {
    auto page = TfrxClassRegistry::instance().create(QStringLiteral("TfrxReportPage"));
    page->setName(name);
    for (auto [key, value] : {std::pair{"PaperWidth", "210"},
                              {"PaperHeight", "297"},
                              {"PaperSize", "9"},
                              {"LeftMargin", "10"},
                              {"RightMargin", "10"},
                              {"TopMargin", "10"},
                              {"BottomMargin", "10"}})
        page->setProp(QString::fromLatin1(key), QString::fromLatin1(value));
    return page;
}

} // namespace

// Sets up a new report directly, outside the undo stack: one report page, its version and script
// language, and a script that is just an empty main block.
void ReportDesigner::addFirstPage(TfrxReport& report) {
    report.insertChild(newReportPage(QStringLiteral("Page1")));
    report.setProp(QStringLiteral("Version"), QStringLiteral("4.15"));
    report.setProp(QStringLiteral("ScriptLanguage"), QStringLiteral("PascalScript"));
    report.setScriptText(QStringLiteral("begin\r\n\r\nend."));
}

// A dialog page gets a fixed size and position, with its name as caption; a report page gets the
// defaults of newReportPage. Both get a name unique in the report.
void ReportDesigner::addPage(bool dialog) {
    std::unique_ptr<TfrxComponent> page;
    if (dialog) {
        page = m_doc->createObject(QStringLiteral("TfrxDialogPage"));
        page->setName(m_doc->uniqueName(QStringLiteral("DialogPage")));
        for (auto [name, value] : {std::pair{"Width", "400"},
                                   {"Height", "300"},
                                   {"ClientWidth", "384"},
                                   {"ClientHeight", "261"},
                                   {"Left", "200"},
                                   {"Top", "150"}})
            page->setProp(QString::fromLatin1(name), QString::fromLatin1(value));
        page->setProp(QStringLiteral("Caption"), page->name());
    } else {
        page = newReportPage(m_doc->uniqueName(QStringLiteral("Page")));
    }
    // The raw pointer is taken before ownership moves into the list, so the new page's tab can be
    // shown afterwards.
    TfrxPage* raw = static_cast<TfrxPage*>(page.get());
    std::vector<std::pair<TfrxComponent*, std::unique_ptr<TfrxComponent>>> list;
    list.emplace_back(&m_report, std::move(page));
    m_doc->insertObjects(dialog ? QStringLiteral("Neue Dialogseite")
                                : QStringLiteral("Neue Berichtsseite"),
                         std::move(list));
    // Switches to the new page's tab when one exists for it.
    showPage(raw);
}

// Any page may be deleted except the report's only report page, which is refused with a message.
void ReportDesigner::deletePage() {
    DesignCanvas* c = currentCanvas();
    if (!c) return;
    int reportPages = 0;
    for (TfrxPage* p : m_report.pages())
        reportPages += dynamic_cast<TfrxReportPage*>(p) ? 1 : 0;
    if (dynamic_cast<TfrxReportPage*>(&c->page()) && reportPages <= 1) {
        showError(QStringLiteral("Die letzte Berichtsseite kann nicht gelöscht werden."));
        return;
    }
    m_doc->removeObjects(QStringLiteral("Seite löschen"), {&c->page()});
}

// ---------------------------------------------------------------- saving and leaving

bool ReportDesigner::save() {
    // A missing, relative or non-.fr3 file name makes the user choose one; cancelling returns
    // false, which keeps closeEvent from closing.
    const QFileInfo info(m_report.FileName());
    if (m_report.FileName().isEmpty() || !info.isAbsolute() ||
        info.suffix().compare(QLatin1String("fr3"), Qt::CaseInsensitive) != 0) {
        const QString name =
            QFileDialog::getSaveFileName(this, QStringLiteral("Report speichern unter"), QString(),
                                         QStringLiteral("Reports (*.fr3)"));
        return !name.isEmpty() && saveAs(name);
    }
    return saveAs(m_report.FileName());
}

// The script is committed so the file contains the typed text. The name is set before writing and
// restored on failure, so the title and later saves keep the last name that worked.
bool ReportDesigner::saveAs(const QString& fileName) {
    commitScript();
    const QString previousName = m_report.FileName();
    try {
        m_report.setFileName(fileName);
        m_report.SaveToFile(fileName);
    } catch (const Exception& e) {
        m_report.setFileName(previousName);
        showError(QStringLiteral("Der Report konnte nicht gespeichert werden:\n%1\n\n"
                                 "Ihre Änderungen sind noch im Designer; speichern Sie unter "
                                 "einem anderen Namen oder in einem anderen Ordner.")
                      .arg(e.message()));
        return false;
    }
    // Only a successful write marks the document saved and removes the "*" from the title.
    m_doc->setSaved();
    updateTitle();
    // a script that does not parse is saved as it is (the user may finish it later)
    try {
        // The script is checked only after saving. A syntax error opens the Code tab at the error
        // and is reported, but saveAs still returns true.
        ScriptProgram::parse(m_report.ScriptText());
    } catch (const EScriptSyntaxError& e) {
        showCode();
        m_script->showError(e.line(), e.column(), e.reason());
        showError(QStringLiteral("Der Report wurde gespeichert, aber das Skript enthält einen "
                                 "Fehler in Zeile %1, Spalte %2:\n%3")
                      .arg(e.line())
                      .arg(e.column())
                      .arg(e.reason()));
    }
    return true;
}

// Pending script typing is committed first so it counts as a modification. An unmodified report
// closes at once; otherwise Yes saves and closes only when the save succeeds, No closes without
// saving, and any other answer keeps the designer open. closed, which ends exec, is emitted only
// on acceptance.
void ReportDesigner::closeEvent(QCloseEvent* event) {
    commitScript();
    if (!m_doc->isModified()) {
        event->accept();
        Q_EMIT closed();
        return;
    }
    auto box = BuildCodedMessageBox(QStringLiteral("?_JNA"), QStringLiteral("Reportdesigner"),
                                    QStringLiteral("Änderungen speichern?"));
    switch (ShowMessageBox(*box)) {
    case mrYes:
        if (!save()) return event->ignore(); // not saved: the designer stays open
        break;
    case mrNo:
        break;
    default:
        return event->ignore();
    }
    event->accept();
    Q_EMIT closed();
}

} // namespace quandor::designer
