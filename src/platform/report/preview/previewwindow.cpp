/*
 * Runs the preview dialog: a tool bar, thumbnail and outline tabs beside a PageView, a hidden find
 * bar and a status line. The view, thumbnails, search and printing read pages through one
 * PageReader, so unreadable pages show as empty sheets. A report can be prepared while shown: a
 * zero-interval timer runs the page source step by step, and each step calls pagesChanged to bring
 * thumbnails, page box, status and outline up to date. Opening a file loads a separate report that
 * replaces the shown one only on success; page setup and edit prepare the observed report again.
 * File dialogs, messages and program launch go through replaceable hooks.
 */
#include "previewwindow.h"

#include "finder.h"
#include "platform/report/export/formats.h"
#include "platform/report/export/pdfexport.h"
#include "platform/report/export/savefile.h"
#include "platform/report/render/pagepainter.h"
#include "platform/rtl/inifile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quandor::preview {

namespace {

// Thumbnail width in pixels; icons and grid cells are 3/2 as tall, the blank sheet 141/100.
constexpr int kThumbWidth = 110;
const char* const kPreparedFilter = "Vorbereitete Berichte (*.qdp);;Alle Dateien (*)";

// Qt's file dialogs, a warning box and a detached process; setHooks falls back to each of these
// for a hook left empty.
PreviewHooks defaultHooks(QWidget* parent) {
    PreviewHooks h;
    h.fileName = [parent](bool save, const QString& caption, const QString& filter,
                          const QString& suggestion) {
        return save ? QFileDialog::getSaveFileName(parent, caption, suggestion, filter)
                    : QFileDialog::getOpenFileName(parent, caption, suggestion, filter);
    };
    h.error = [parent](const QString& message) {
        QMessageBox::warning(parent, QStringLiteral("Vorschau"), message);
    };
    h.launch = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    return h;
}

// The message of whatever an operation raised.
QString messageOf(std::exception_ptr e) {
    // Rethrowing reaches the exception's type; anything that is neither Exception nor
    // std::exception leaves this function to its caller.
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        return ex.message();
    } catch (const std::exception& ex) {
        return QString::fromLocal8Bit(ex.what());
    }
}

} // namespace

// Builds the widgets, sets the zoom from the options (which ends any fit mode), shows `report`
// through reportReplaced and, with a page source in the options, starts preparing it.
PreviewWindow::PreviewWindow(const pages::PreparedReport& report, PreviewOptions options,
                             QWidget* parent)
    : QDialog(parent), m_prepared(report),
      m_reader(report,
               [this](const QString& message) {
                   // told after the paint or print that read the page, not in the middle
                   QTimer::singleShot(0, this, [this, message] { m_hooks.error(message); });
               }),
      m_options(std::move(options)), m_hooks(defaultHooks(this)) {
    setWindowTitle(m_options.title.isEmpty() ? QStringLiteral("Vorschau")
                                             : QStringLiteral("Vorschau - ") + m_options.title);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(1000, 760);
    // Settings are read before the layout so a stored size replaces the default 1000 × 760; a
    // stored size under 300 × 200 is ignored.
    restoreSettings();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    auto* splitter = new QSplitter(this);
    m_side = new QTabWidget(splitter);
    m_thumbs = new QListWidget(m_side);
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setWrapping(false);
    m_thumbs->setMovement(QListView::Static);
    // Icons are 110 × 165 pixels; the blank sheet and the rendered pages are drawn into them.
    m_thumbs->setIconSize(QSize(kThumbWidth, kThumbWidth * 3 / 2));
    m_thumbs->setUniformItemSizes(true);
    // A fixed cell per page: items get their picture only when they scroll into view.
    m_thumbs->setGridSize(QSize(kThumbWidth + 24, kThumbWidth * 3 / 2 + 28));
    m_side->addTab(m_thumbs, QStringLiteral("Miniaturen"));
    m_outline = new QTreeWidget(m_side);
    m_outline->setHeaderHidden(true);
    m_side->addTab(m_outline, QStringLiteral("Gliederung"));
    m_view = new PageView(m_reader, splitter);
    splitter->addWidget(m_side);
    splitter->addWidget(m_view);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});
    layout->addWidget(splitter, 1);

    m_findBar = new QWidget(this);
    auto* findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(6, 3, 6, 3);
    findLayout->addWidget(new QLabel(QStringLiteral("Suchen:"), m_findBar));
    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setToolTip(QStringLiteral("Text, der in den Seiten gesucht wird"));
    findLayout->addWidget(m_findEdit, 1);
    auto* prevButton = new QPushButton(QStringLiteral("&Zurück"), m_findBar);
    auto* nextButton = new QPushButton(QStringLiteral("&Weiter"), m_findBar);
    prevButton->setAutoDefault(false);
    nextButton->setAutoDefault(false);
    findLayout->addWidget(prevButton);
    findLayout->addWidget(nextButton);
    // Hidden until the find action, F3 or Shift+F3 shows it; Escape hides it again.
    m_findBar->hide();
    layout->addWidget(m_findBar);

    auto* statusBar = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    m_status = new QLabel(statusBar);
    m_cancel = new QPushButton(QStringLiteral("Abbrechen"), statusBar);
    m_cancel->setToolTip(QStringLiteral("Aufbereitung des Berichts abbrechen"));
    m_cancel->setAutoDefault(false);
    m_cancel->hide();
    statusLayout->addWidget(m_status, 1);
    statusLayout->addWidget(m_cancel);
    layout->addWidget(statusBar);

    // The tool bar connects to m_side and m_view, so it is built after them; m_zoomBox and
    // m_pageBox exist only from here on.
    buildToolBar(bar);

    m_prepareTimer = new QTimer(this);
    // A zero interval runs prepareStep once per pass of the event loop, so painting and input are
    // handled between steps.
    m_prepareTimer->setInterval(0);
    connect(m_prepareTimer, &QTimer::timeout, this, &PreviewWindow::prepareStep);
    connect(m_cancel, &QPushButton::clicked, this, &PreviewWindow::cancelPreparation);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &PreviewWindow::findNext);
    connect(nextButton, &QPushButton::clicked, this, &PreviewWindow::findNext);
    connect(prevButton, &QPushButton::clicked, this, &PreviewWindow::findPrevious);
    connect(m_view, &PageView::currentPageChanged, this, &PreviewWindow::updateNavigator);
    connect(m_view, &PageView::zoomChanged, this, &PreviewWindow::updateZoomBox);
    // Rows equal page indexes; the check keeps the view still when the row already matches its
    // page.
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_view->currentPage()) m_view->showPage(row);
    });
    // Thumbnails are drawn lazily: scrolling the list renders the items that came into view.
    connect(m_thumbs->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PreviewWindow::renderVisibleThumbnails);
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // UserRole holds the page index and UserRole + 1 the y within the page, as rebuildOutline
        // stores them.
        m_view->showPage(item->data(0, Qt::UserRole).toInt(),
                         item->data(0, Qt::UserRole + 1).toDouble());
    });

    m_view->setZoom(m_options.zoom);
    if (m_options.maximized) setWindowState(windowState() | Qt::WindowMaximized);
    // Fills thumbnails, outline and page box for the pages the report has now and scrolls to the
    // first.
    reportReplaced(m_prepared);
    if (m_options.source) startPreparation(m_options.source);
    // The list knows where its items are only once it is laid out.
    QTimer::singleShot(0, this, &PreviewWindow::renderVisibleThumbnails);
}

PreviewWindow::~PreviewWindow() {
    // Closing moves the focus out of the zoom box, which would apply its text mid-destruction.
    m_zoomBox->lineEdit()->disconnect(this);
    m_zoomBox->disconnect(this);
    // No step may run once destruction has begun.
    m_prepareTimer->stop();
}

// Each empty hook in `hooks` takes the default, so a caller can replace just one of them.
void PreviewWindow::setHooks(PreviewHooks hooks) {
    const PreviewHooks defaults = defaultHooks(this);
    m_hooks.fileName = hooks.fileName ? hooks.fileName : defaults.fileName;
    m_hooks.error = hooks.error ? hooks.error : defaults.error;
    m_hooks.launch = hooks.launch ? hooks.launch : defaults.launch;
}

// The object name lets action() find it later. Without a tool bar the action goes to the window
// itself, so its shortcut still works; WindowShortcut limits the key to this window.
QAction* PreviewWindow::addAction(QToolBar* bar, const QString& name, const QString& text,
                                  const QString& tip, const QKeySequence& key) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(tip);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (bar)
        bar->addAction(a);
    else
        QWidget::addAction(a);
    return a;
}

// findChild searches all descendants, so actions created in the window's menus are found too.
QAction* PreviewWindow::action(const QString& name) const {
    return findChild<QAction*>(name);
}

void PreviewWindow::buildToolBar(QToolBar* bar) {
    connect(addAction(bar, QStringLiteral("print"), QStringLiteral("Drucken"),
                      QStringLiteral("Bericht drucken"), QKeySequence(Qt::CTRL | Qt::Key_P)),
            &QAction::triggered, this, &PreviewWindow::print);
    connect(addAction(bar, QStringLiteral("open"), QStringLiteral("Öffnen"),
                      QStringLiteral("Vorbereiteten Bericht aus einer Datei laden"),
                      QKeySequence(Qt::CTRL | Qt::Key_O)),
            &QAction::triggered, this, &PreviewWindow::open);
    connect(addAction(bar, QStringLiteral("save"), QStringLiteral("Speichern"),
                      QStringLiteral("Vorbereiteten Bericht in eine Datei speichern"),
                      QKeySequence(Qt::CTRL | Qt::Key_S)),
            &QAction::triggered, this, &PreviewWindow::save);

    auto* exportMenu = new QMenu(this);
    // One menu action per export format, named export_ plus the format id; the lambda keeps its
    // own copy of the id.
    for (const exporting::Format& f : exporting::formats()) {
        QAction* a = exportMenu->addAction(f.caption);
        a->setObjectName(QStringLiteral("export_") + f.id);
        connect(a, &QAction::triggered, this, [this, id = f.id] { exportAs(id); });
    }
    exportMenu->addSeparator();
    // Its check state is the choice exportChoices passes to PDF export and to mailing.
    QAction* pdfOutline = exportMenu->addAction(QStringLiteral("Gliederung in PDF exportieren"));
    pdfOutline->setObjectName(QStringLiteral("pdfOutline"));
    pdfOutline->setToolTip(QStringLiteral("PDF-Dateien erhalten die Gliederung des Berichts"));
    pdfOutline->setCheckable(true);
    QAction* exportAction = addAction(bar, QStringLiteral("export"), QStringLiteral("Exportieren"),
                                      QStringLiteral("In ein anderes Format exportieren"));
    exportAction->setMenu(exportMenu);
    // InstantPopup opens the menu on a plain click; the action itself has no handler.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(exportAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    bar->addSeparator();

    connect(addAction(bar, QStringLiteral("zoomPage"), QStringLiteral("Ganze Seite"),
                      QStringLiteral("Ganze Seite anzeigen")),
            &QAction::triggered, this, [this] { m_view->setFit(PageView::Fit::WholePage); });
    connect(addAction(bar, QStringLiteral("zoomWidth"), QStringLiteral("Seitenbreite"),
                      QStringLiteral("Seite auf Fensterbreite zoomen")),
            &QAction::triggered, this, [this] { m_view->setFit(PageView::Fit::PageWidth); });
    connect(addAction(bar, QStringLiteral("zoom100"), QStringLiteral("100 %"),
                      QStringLiteral("Originalgröße")),
            &QAction::triggered, this, [this] { m_view->setZoom(1.0); });
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setEditable(true);
    m_zoomBox->setToolTip(QStringLiteral("Zoom in Prozent"));
    for (int z : {25, 50, 75, 100, 150, 200, 300, 400})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z));
    bar->addWidget(m_zoomBox);
    // A list choice and typed text both end in zoomFromBox; editingFinished also fires when the
    // focus leaves the box, which the destructor disconnects.
    connect(m_zoomBox, &QComboBox::textActivated, this, &PreviewWindow::zoomFromBox);
    connect(m_zoomBox->lineEdit(), &QLineEdit::editingFinished, this, &PreviewWindow::zoomFromBox);
    bar->addSeparator();

    connect(addAction(bar, QStringLiteral("find"), QStringLiteral("Suchen"),
                      QStringLiteral("Text in den Seiten suchen"),
                      QKeySequence(Qt::CTRL | Qt::Key_F)),
            &QAction::triggered, this, [this] {
                m_findBar->show();
                m_findEdit->setFocus();
                m_findEdit->selectAll();
            });
    // No button in the bar; added to the window, F3 and Shift+F3 work anyway.
    connect(addAction(nullptr, QStringLiteral("findNext"), QStringLiteral("Weitersuchen"),
                      QString(), QKeySequence(Qt::Key_F3)),
            &QAction::triggered, this, &PreviewWindow::findNext);
    connect(addAction(nullptr, QStringLiteral("findPrevious"), QStringLiteral("Rückwärts suchen"),
                      QString(), QKeySequence(Qt::SHIFT | Qt::Key_F3)),
            &QAction::triggered, this, &PreviewWindow::findPrevious);
    QAction* outline = addAction(bar, QStringLiteral("outline"), QStringLiteral("Gliederung"),
                                 QStringLiteral("Gliederung und Miniaturen ein- oder ausblenden"));
    outline->setCheckable(true);
    outline->setChecked(true);
    connect(outline, &QAction::toggled, m_side, &QWidget::setVisible);
    QAction* setup = addAction(bar, QStringLiteral("pageSetup"), QStringLiteral("Seite einrichten"),
                               QStringLiteral("Papier, Ausrichtung und Ränder ändern"));
    // Page setup and edit are visible only when the options provide their callbacks.
    setup->setVisible(bool(m_options.pageSetup));
    connect(setup, &QAction::triggered, this, &PreviewWindow::pageSetup);

    auto* tools = new QMenu(this);
    QAction* copy = tools->addAction(QStringLiteral("Seite als Bild kopieren"));
    copy->setObjectName(QStringLiteral("copyPage"));
    connect(copy, &QAction::triggered, this, &PreviewWindow::copyPage);
    QAction* mail = tools->addAction(QStringLiteral("Als PDF per E-Mail senden..."));
    mail->setObjectName(QStringLiteral("mailPdf"));
    connect(mail, &QAction::triggered, this, &PreviewWindow::mailPdf);
    QAction* full = tools->addAction(QStringLiteral("Vollbild"));
    full->setObjectName(QStringLiteral("fullScreen"));
    full->setShortcut(QKeySequence(Qt::Key_F11));
    full->setCheckable(true);
    connect(full, &QAction::triggered, this, &PreviewWindow::toggleFullScreen);
    QWidget::addAction(full); // the shortcut works with the menu closed
    QAction* toolsAction = addAction(bar, QStringLiteral("tools"), QStringLiteral("Extras"),
                                     QStringLiteral("Weitere Funktionen"));
    toolsAction->setMenu(tools);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(toolsAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    QAction* edit = addAction(bar, QStringLiteral("edit"), QStringLiteral("Bearbeiten"),
                              QStringLiteral("Bericht im Designer bearbeiten"));
    edit->setVisible(bool(m_options.edit));
    connect(edit, &QAction::triggered, this, &PreviewWindow::edit);
    bar->addSeparator();

    connect(addAction(bar, QStringLiteral("first"), QStringLiteral("|<"),
                      QStringLiteral("Erste Seite")),
            &QAction::triggered, this, [this] { m_view->showPage(0); });
    connect(addAction(bar, QStringLiteral("prior"), QStringLiteral("<"),
                      QStringLiteral("Vorherige Seite")),
            &QAction::triggered, this, [this] { m_view->showPage(m_view->currentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setToolTip(QStringLiteral("Seitennummer"));
    // Without keyboard tracking the page changes when typing ends, not at every digit.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        // Box values count from 1, page indexes from 0.
        if (page - 1 != m_view->currentPage()) m_view->showPage(page - 1);
    });
    connect(addAction(bar, QStringLiteral("next"), QStringLiteral(">"),
                      QStringLiteral("Nächste Seite")),
            &QAction::triggered, this, [this] { m_view->showPage(m_view->currentPage() + 1); });
    connect(addAction(bar, QStringLiteral("last"), QStringLiteral(">|"),
                      QStringLiteral("Letzte Seite")),
            &QAction::triggered, this, [this] { m_view->showPage(report().pageCount() - 1); });
    bar->addSeparator();
    connect(addAction(bar, QStringLiteral("close"), QStringLiteral("Schließen"),
                      QStringLiteral("Vorschau schließen")),
            &QAction::triggered, this, &QDialog::accept);
}

// Page Up/Down, Home and End move by whole pages through showPage, which clamps to existing pages.
// Escape closes the find bar when it is open and otherwise reaches QDialog, which rejects.
void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    const int page = m_view->currentPage();
    switch (event->key()) {
    case Qt::Key_PageDown:
        m_view->showPage(page + 1);
        return;
    case Qt::Key_PageUp:
        m_view->showPage(page - 1);
        return;
    case Qt::Key_Home:
        m_view->showPage(0);
        return;
    case Qt::Key_End:
        m_view->showPage(report().pageCount() - 1);
        return;
    case Qt::Key_Escape:
        if (m_findBar->isVisible()) {
            m_findBar->hide();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

// Preparation is running exactly while the step timer is active.
bool PreviewWindow::preparing() const {
    return m_prepareTimer->isActive();
}

// Replaces any earlier source; the timer starts stepping it and the cancel button shows.
void PreviewWindow::startPreparation(PageSource source) {
    m_source = std::move(source);
    m_cancel->show();
    m_prepareTimer->start();
    pagesChanged();
}

// One step of the source per timer tick; false ends preparation. A throwing step ends it too, and
// the message comes after the display is brought up to date, so the pages made so far stay
// visible.
void PreviewWindow::prepareStep() {
    bool more = false;
    try {
        more = m_source();
    } catch (...) {
        m_prepareTimer->stop();
        m_cancel->hide();
        pagesChanged();
        m_hooks.error(messageOf(std::current_exception()));
        return;
    }
    if (!more) {
        m_prepareTimer->stop();
        m_cancel->hide();
        m_source = nullptr;
    }
    pagesChanged();
}

// Does nothing when no preparation runs, so open and preparedAgain call it freely. Pages already
// made stay; pagesChanged sets the status before " (abgebrochen)" is appended.
void PreviewWindow::cancelPreparation() {
    if (!preparing()) return;
    m_prepareTimer->stop();
    m_source = nullptr;
    m_cancel->hide();
    pagesChanged();
    m_status->setText(m_status->text() + QStringLiteral(" (abgebrochen)"));
}

// Brings the window in line with the report's page count: thumbnails for the new pages, page box
// range and suffix, status, the first page once pages appear, the outline when its top-level count
// differs, navigator and visible thumbnails.
void PreviewWindow::pagesChanged() {
    const int count = report().pageCount();
    const int before = m_thumbs->count();
    m_view->pagesChanged();
    for (int i = before; i < count; ++i) {
        // A blank sheet until the page scrolls into view and is drawn.
        static const QPixmap blank = [] {
            QPixmap p(kThumbWidth, kThumbWidth * 141 / 100);
            p.fill(Qt::white);
            return p;
        }();
        auto* item = new QListWidgetItem(QIcon(blank), QString::number(i + 1), m_thumbs);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    // With no pages the range is 0..0 and the box shows "0 / 0"; 12 pages give 1..12 with " / 12".
    m_pageBox->setRange(count > 0 ? 1 : 0, std::max(count, 0));
    m_pageBox->setSuffix(QStringLiteral(" / %1").arg(count));
    m_status->setText(preparing() ? QStringLiteral("Seiten aufbereitet: %1 ...").arg(count)
                                  : QStringLiteral("%1 Seite(n)").arg(count));
    if (before == 0 && count > 0) m_view->showPage(0);
    // The outline grows while the report is prepared; a change in the number of top-level entries
    // rebuilds the tree from scratch.
    if (report().outline().children.size() != size_t(m_outline->topLevelItemCount()))
        rebuildOutline();
    updateNavigator(m_view->currentPage());
    renderVisibleThumbnails();
    if (!m_hitsFor.isEmpty()) m_hitsFor.clear(); // new pages: the next search looks again
}

// Points the reader at `shown` first, since restart and pagesChanged read pages through it; then
// drops page sizes, thumbnails, search state and outline so that pagesChanged builds them anew.
void PreviewWindow::reportReplaced(const pages::PreparedReport& shown) {
    m_reader.setReport(shown);
    m_view->restart();
    m_thumbs->clear();
    m_hits.clear();
    m_currentHit = -1;
    m_hitsFor.clear();
    m_view->setHits({}, -1);
    m_outline->clear();
    pagesChanged();
    m_view->showPage(0);
}

// The lambda reaches itself through std::function. Top-level entries go into the tree widget,
// others under their parent item, each carrying page and y for the click handler.
void PreviewWindow::rebuildOutline() {
    m_outline->clear();
    const std::function<void(const pages::OutlineNode&, QTreeWidgetItem*)> add =
        [&](const pages::OutlineNode& node, QTreeWidgetItem* parent) {
            for (const pages::OutlineNode& child : node.children) {
                auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_outline);
                item->setText(0, child.text);
                item->setData(0, Qt::UserRole, child.page);
                item->setData(0, Qt::UserRole + 1, child.y);
                add(child, item);
            }
        };
    add(report().outline(), nullptr);
    m_outline->expandAll();
}

// Renders the items whose cell meets the list's viewport; UserRole true marks an item already
// rendered, so each page is drawn once until the list is cleared.
void PreviewWindow::renderVisibleThumbnails() {
    const QRect visible = m_thumbs->viewport()->rect();
    for (int i = 0; i < m_thumbs->count(); ++i) {
        QListWidgetItem* item = m_thumbs->item(i);
        if (item->data(Qt::UserRole).toBool() ||
            !m_thumbs->visualItemRect(item).intersects(visible))
            continue;
        const auto page = m_reader.page(i);
        // The dpi scales 96 by kThumbWidth over the page width, e.g. a width of 210 gives 96 × 110
        // / 210 ≈ 50.3.
        const double dpi = 96.0 * kThumbWidth / render::pageSize(*page).width();
        item->setIcon(QPixmap::fromImage(render::renderPage(*page, dpi)));
        item->setData(Qt::UserRole, true);
    }
}

// Mirrors the view's page into the page box and the thumbnail list with their signals blocked, so
// they do not scroll the view back. A page beyond the thumbnails made so far is not selected.
void PreviewWindow::updateNavigator(int page) {
    if (report().pageCount() > 0) {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(page + 1);
    }
    if (m_thumbs->currentRow() != page && page < m_thumbs->count()) {
        const QSignalBlocker block(m_thumbs);
        m_thumbs->setCurrentRow(page);
    }
}

void PreviewWindow::updateZoomBox(double zoom) {
    const QSignalBlocker block(m_zoomBox);
    // Shown as a rounded percentage, e.g. 1.2345 as "123 %"; blocked so the box does not apply it
    // back.
    m_zoomBox->setEditText(QStringLiteral("%1 %").arg(qRound(zoom * 100)));
}

// Accepts "150 %", "150%" or "150"; text that is no number, or 0 or less, puts the current zoom
// back. setZoom clamps to 10–800 %, so "1000" ends as "800 %".
void PreviewWindow::zoomFromBox() {
    QString text = m_zoomBox->currentText();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const int percent = text.trimmed().toInt(&ok);
    if (ok && percent > 0)
        m_view->setZoom(percent / 100.0);
    else
        updateZoomBox(m_view->zoom());
}

// Searches only when the text differs from the last search; pagesChanged and reportReplaced clear
// m_hitsFor so new pages are searched. A new search starts before the first hit.
void PreviewWindow::runFind() {
    const QString needle = m_findEdit->text();
    if (needle == m_hitsFor) return;
    m_hitsFor = needle;
    m_hits = findText(m_reader, needle);
    m_currentHit = -1;
}

void PreviewWindow::showHit(int index) {
    m_currentHit = index;
    m_view->setHits(m_hits, index);
    if (m_hits.empty())
        m_status->setText(QStringLiteral("\"%1\" wurde nicht gefunden.").arg(m_findEdit->text()));
    else
        m_status->setText(QStringLiteral("Treffer %1 von %2").arg(index + 1).arg(m_hits.size()));
    updateNavigator(m_view->currentPage());
}

void PreviewWindow::findNext() {
    m_findBar->show();
    runFind();
    // Wraps around: with 3 hits, after hit 2 comes hit 0; a fresh search (−1) starts at 0.
    showHit(m_hits.empty() ? -1 : (m_currentHit + 1) % int(m_hits.size()));
}

void PreviewWindow::findPrevious() {
    m_findBar->show();
    runFind();
    const int n = int(m_hits.size());
    // A fresh search (−1) or the first hit leads to the last: with 3 hits, 0 goes to 2.
    showHit(n == 0 ? -1 : (m_currentHit <= 0 ? n - 1 : m_currentHit - 1));
}

void PreviewWindow::print() {
    // Pages come through the reader, so unreadable pages print as empty sheets instead of stopping
    // the print.
    const PrintDocument doc = printDocumentOf(report(), [this](int i) { return m_reader.page(i); });
    PrintSettings settings = m_options.print;
    settings.strictPrinter = false; // the report's own setting: the default with a warning
    const PrintResult result = m_options.printDialog ? printDocumentWithDialog(doc, settings, this)
                                                     : printDocument(doc, settings);
    // An error takes precedence over a warning; either goes through the error hook.
    if (!result.error.isEmpty())
        m_hooks.error(result.error);
    else if (!result.warning.isEmpty())
        m_hooks.error(result.warning);
}

void PreviewWindow::open() {
    const QString file = m_hooks.fileName(false, QStringLiteral("Vorbereiteten Bericht öffnen"),
                                          QString::fromUtf8(kPreparedFilter), m_lastFolder);
    if (file.isEmpty()) return;
    rememberFolder(file);
    // Preparation stops even when the file then fails to load.
    cancelPreparation();
    // Read into a new report first: a bad file leaves the shown one as it was.
    auto loaded = std::make_unique<pages::PreparedReport>(m_prepared.memoryLimit());
    try {
        loaded->loadFromFile(file);
    } catch (...) {
        m_hooks.error(messageOf(std::current_exception()));
        return;
    }
    // The reader switches to the new report before m_loaded releases the previous one, so it never
    // points at a freed report.
    reportReplaced(*loaded);
    m_loaded = std::move(loaded); // the file shown before, let go of by the reader
}

void PreviewWindow::save() {
    const QString file = m_hooks.fileName(true, QStringLiteral("Vorbereiteten Bericht speichern"),
                                          QString::fromUtf8(kPreparedFilter),
                                          inLastFolder(m_options.title + QStringLiteral(".qdp")));
    if (file.isEmpty()) return;
    rememberFolder(file);
    // A failed save is shown; the report shown stays as it was.
    try {
        report().saveToFile(file);
    } catch (...) {
        m_hooks.error(messageOf(std::current_exception()));
    }
}

// Only the PDF outline choice is set; everything else keeps ExportChoices' defaults.
exporting::ExportChoices PreviewWindow::exportChoices() const {
    exporting::ExportChoices choices;
    choices.pdf.outline = action(QStringLiteral("pdfOutline"))->isChecked();
    return choices;
}

// An unknown format id does nothing. The progress dialog appears only after half a second; the
// callback returns false once it is cancelled, and EAbort is treated as a cancel with no message.
void PreviewWindow::exportAs(const QString& formatId) {
    const exporting::Format* format = exporting::findFormat(formatId);
    if (!format) return;
    QString suggestion = m_options.title.isEmpty() ? QStringLiteral("Bericht") : m_options.title;
    const QString file =
        m_hooks.fileName(true, QStringLiteral("Exportieren"), format->filter,
                         inLastFolder(suggestion + QLatin1Char('.') + format->extension));
    if (file.isEmpty()) return;
    rememberFolder(file);
    QProgressDialog progress(QStringLiteral("Exportiere..."), QStringLiteral("Abbrechen"), 0,
                             report().pageCount(), this);
    progress.setWindowTitle(QStringLiteral("Exportieren"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    try {
        format->run(report(), file, exportChoices(), [&](int done, int total) {
            // The format may report a total other than the page count, so the maximum follows each
            // call.
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    } catch (const EAbort&) {
        // cancelled: nothing was written
    } catch (...) {
        m_hooks.error(messageOf(std::current_exception()));
    }
}

// The dialog starts from the paper of the page at the top of the view; on OK, the options'
// callback receives the new setup and returns the source that prepares the report again.
void PreviewWindow::pageSetup() {
    if (!m_options.pageSetup || report().pageCount() == 0) return;
    PageSetupDialog dialog(pageSetupOf(*m_reader.page(m_view->currentPage())), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // preparedAgain calls the lambda at once, while the dialog it refers to still exists.
    preparedAgain([&] { return m_options.pageSetup(dialog.setup()); });
}

void PreviewWindow::edit() {
    if (m_options.edit) preparedAgain(m_options.edit);
}

// The report is prepared again into the report object the window observes, which is shown
// from then on (also after a loaded file).
void PreviewWindow::preparedAgain(const std::function<PageSource()>& prepare) {
    cancelPreparation();
    PageSource again;
    try {
        // A throwing prepare is reported, yet the window still switches to m_prepared, without
        // starting a preparation.
        again = prepare();
    } catch (...) {
        m_hooks.error(messageOf(std::current_exception()));
    }
    // Switched to m_prepared before m_loaded is released, so the reader never points at a freed
    // report.
    reportReplaced(m_prepared);
    m_loaded.reset(); // a loaded file shown until now, let go of by the reader
    if (again) startPreparation(std::move(again));
}

void PreviewWindow::copyPage() {
    if (report().pageCount() == 0) return;
    // Read through the reader, so an unreadable page copies as an empty sheet.
    QApplication::clipboard()->setImage(
        render::renderPage(*m_reader.page(m_view->currentPage()), 150));
}

// Exports to the temporary folder under the report title, then asks xdg-email through the launch
// hook to attach the file; the subject is the document title, else the file's base name.
void PreviewWindow::mailPdf() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QString name = m_options.title.isEmpty() ? QStringLiteral("Bericht") : m_options.title;
    // A slash would make the title a path into a subfolder; "Q1/2" becomes "Q1_2.pdf".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString file = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    try {
        exporting::exportPdf(report(), file, exportChoices().pdf);
    } catch (...) {
        m_hooks.error(messageOf(std::current_exception()));
        return;
    }
    m_mailPdf = file;
    const QString subject = report().info().title.isEmpty() ? name : report().info().title;
    if (!m_hooks.launch(QStringLiteral("xdg-email"),
                        {QStringLiteral("--subject"), subject, QStringLiteral("--attach"), file}))
        m_hooks.error(
            QStringLiteral("Das E-Mail-Programm kann nicht gestartet werden (xdg-email)."));
}

// The XOR flips full screen alone and keeps a maximized flag; the check mark then follows the
// resulting state.
void PreviewWindow::toggleFullScreen() {
    setWindowState(windowState() ^ Qt::WindowFullScreen);
    action(QStringLiteral("fullScreen"))->setChecked(windowState() & Qt::WindowFullScreen);
}

// Runs the window modally; `report` is read only while exec runs.
void showPreview(const pages::PreparedReport& report, PreviewOptions options, QWidget* parent) {
    PreviewWindow window(report, std::move(options), parent);
    window.exec();
}

// ---- what the preview keeps in the program's settings file

namespace {
const QString kSettingsSection = QStringLiteral("Vorschau");
}

// Reads the window size and the last folder from the "Vorschau" section; a size under 300 × 200
// and a folder that no longer exists are ignored, and a file that cannot be read leaves the
// defaults.
void PreviewWindow::restoreSettings() {
    if (m_options.settingsFile.isEmpty()) return;
    try {
        const TIniFile ini(m_options.settingsFile);
        const int width = ini.ReadInteger(kSettingsSection, QStringLiteral("Breite"));
        const int height = ini.ReadInteger(kSettingsSection, QStringLiteral("Hoehe"));
        if (width >= 300 && height >= 200) resize(width, height);
        const QString folder = ini.ReadString(kSettingsSection, QStringLiteral("Ordner"));
        if (QFileInfo(folder).isDir()) m_lastFolder = folder;
    } catch (const Exception&) {
        // unreadable settings: the window's defaults
    }
}

// Nothing is stored without a settings file; each value is written through its own TIniFile.
void PreviewWindow::writeSetting(const QString& key, const QString& value) const {
    if (m_options.settingsFile.isEmpty()) return;
    try {
        TIniFile(m_options.settingsFile).WriteString(kSettingsSection, key, value);
    } catch (const Exception&) {
        // settings that cannot be written are not worth a message in the middle of work
    }
}

// Without a remembered folder the bare name is passed, leaving the start folder to the file
// dialog.
QString PreviewWindow::inLastFolder(const QString& name) const {
    return m_lastFolder.isEmpty() ? name : QDir(m_lastFolder).filePath(name);
}

// Written only when the folder changes, so two saves into one folder write once.
void PreviewWindow::rememberFolder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (folder == m_lastFolder) return;
    m_lastFolder = folder;
    writeSetting(QStringLiteral("Ordner"), folder);
}

// accept and reject both end here, so the size is stored however the dialog closes; a maximized or
// full-screen size is not stored, which keeps the last normal one.
void PreviewWindow::done(int result) {
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        writeSetting(QStringLiteral("Breite"), QString::number(width()));
        writeSetting(QStringLiteral("Hoehe"), QString::number(height()));
    }
    QDialog::done(result);
}

} // namespace quandor::preview
