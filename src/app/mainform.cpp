/*
 * Runs the report designer's main window. The constructor builds actions, menu, two button bars
 * and two tab pages in code. The first show reads the first command-line argument and does one of
 * three things: previews an .FRP file, runs a command list from a .PRN file or the clipboard as a
 * batch with an error file and exit code, or opens the window on a report folder. The data path
 * picks a Firebird or second-kind connection, and a coloured label follows their signals. The
 * report catalogue is an in-memory table filled from the folder, shown by two grids and filtered
 * through a group tree.
 */
#include "app/mainform.h"

#include "app/commandlist.h"
#include "app/databaseerror.h"
#include "app/errorfile.h"
#include "app/programinfo.h"
#include "basis/controls.h"
#include "basis/helpers.h"
#include "platform/firebird/datapath.h"
#include "platform/report/io/fr3xml.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/inifile.h"
#include "platform/ui/buttonbar.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/icons.h"
#include "platform/ui/waitcursor.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <cstdio>

namespace quandor {

// ---------------------------------------------------------------- free helpers

TMainform::TDateOrder TMainform::DateOrder(const QString& shortDateFormat) {
    // The first of D, E, Y or M, in either case, decides: "dd.MM.yyyy" gives DMY, "yyyy-MM-dd" YMD
    // and "M/d/yy" MDY. A format with none of these letters is taken as MDY.
    for (const QChar c : shortDateFormat) {
        switch (c.toUpper().unicode()) {
        case u'D':
            return TDateOrder::DMY;
        case u'E':
        case u'Y':
            return TDateOrder::YMD;
        case u'M':
            return TDateOrder::MDY;
        default:
            break;
        }
    }
    return TDateOrder::MDY;
}

void TMainform::NormalizeDateFormats(TFormatSettings& settings) {
    TDateOrder order = DateOrder(settings.ShortDateFormat);
    // A dot separator means day first, whatever the format's letters say.
    if (settings.DateSeparator == u'.') order = TDateOrder::DMY;
    QString pattern;
    switch (order) {
    case TDateOrder::MDY:
        pattern = QStringLiteral("mm%1dd%1yyyy");
        break;
    case TDateOrder::DMY:
        pattern = QStringLiteral("dd%1mm%1yyyy");
        break;
    case TDateOrder::YMD:
        pattern = QStringLiteral("yyyy%1mm%1dd");
        break;
    }
    // Both %1 take the separator: MDY with '/' gives "mm/dd/yyyy", and the long format becomes
    // "mm/dd/yyyy hh:nn:ss".
    settings.ShortDateFormat = pattern.arg(settings.DateSeparator);
    settings.LongDateFormat = settings.ShortDateFormat + QStringLiteral(" hh:nn:ss");
}

QString ProgramSettingsFile(const QString& exeFileName, bool folderWritable) {
    const QFileInfo exe(exeFileName);
    QString name = exe.fileName();
    // ".exe" is replaced wherever it occurs, in any case. A name without it just gets ".INI"
    // added, so "quandor" becomes "quandor.INI".
    if (name.contains(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.replace(QStringLiteral(".exe"), QStringLiteral(".INI"), Qt::CaseInsensitive);
    else
        name += QStringLiteral(".INI");
    // With a writable program folder the settings sit beside the program. Otherwise they go under
    // $XDG_CONFIG_HOME/quandor, or ~/.config/quandor when that variable is empty.
    if (folderWritable) return exe.absolutePath() + u'/' + name;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/quandor/") + name;
}

QString ProgramSettingsFile(const QString& exeFileName) {
    const QFileInfo folder(QFileInfo(exeFileName).absolutePath());
    // The folder must exist as a directory and be writable for the settings to stay there.
    return ProgramSettingsFile(exeFileName, folder.isDir() && folder.isWritable());
}

bool IsFirebirdDataPath(const QString& dataPath) {
    // A server path is Firebird whatever its suffix. A local one is Firebird only with .GDB or
    // .FDB, so .ABS, .RDB and the like go to the second database kind.
    if (ParseDataPath(dataPath).remote) return true;
    const QString suffix = QFileInfo(dataPath.trimmed()).suffix();
    return suffix.compare(QStringLiteral("GDB"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QStringLiteral("FDB"), Qt::CaseInsensitive) == 0;
}

QString ParentFolderOf(const QString& reportFolder) {
    // From the next-to-last character back to a separator, then on to the one before it.
    const qsizetype last = reportFolder.lastIndexOf(u'/', reportFolder.size() - 2);
    // A path with no such separator, or with it at index 0 such as "/KELO/", has no folder above
    // and gives an empty name.
    if (last <= 0) return QString();
    const qsizetype before = reportFolder.lastIndexOf(u'/', last - 1);
    if (before < 0) return QString();
    return reportFolder.mid(before + 1, last - before - 1);
}

void LoadTreeText(QTreeWidget& tree, const QStringList& lines) {
    tree.clear();
    std::vector<QTreeWidgetItem*> path; // the last node seen on each depth
    for (const QString& raw : lines) {
        QString line = raw;
        // Trailing spaces are removed and blank lines skipped, so they neither make nodes nor
        // change depth.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        // Each leading tab or space is one level.
        int depth = 0;
        while (depth < line.size() && (line[depth] == u'\t' || line[depth] == u' '))
            ++depth;
        auto* item = new QTreeWidgetItem(QStringList{line.mid(depth)});
        item->setFlags(item->flags() | Qt::ItemIsEditable); // edits stay in the window
        // A line indented deeper than one level below the last node is clamped: "A" then "\t\tB"
        // makes B a child of A.
        depth = std::min(depth, static_cast<int>(path.size()));
        if (depth == 0)
            tree.addTopLevelItem(item);
        else
            path[static_cast<size_t>(depth - 1)]->addChild(item);
        // After adding, path holds the newest node of each level up to this one. A shallower line
        // drops the deeper entries, so "A", "\tB", "C" leaves path as [C].
        path.resize(static_cast<size_t>(depth));
        path.push_back(item);
    }
    tree.expandAll();
}

// ---------------------------------------------------------------- small widgets

void TClickLabel::mousePressEvent(QMouseEvent* event) {
    // The label keeps its normal press handling before the callback runs.
    QLabel::mousePressEvent(event);
    if (OnClick) OnClick();
}

void TClickLabel::keyPressEvent(QKeyEvent* event) {
    // Space, Return and Enter act like a click only when a callback is set; other keys go on to
    // the label.
    if (OnClick && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                    event->key() == Qt::Key_Enter)) {
        OnClick();
        return;
    }
    QLabel::keyPressEvent(event);
}

namespace {

const QString kCaption = QStringLiteral("KELO-Reportdesigner");
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);

QString withSlash(QString folder) {
    // An empty folder stays empty, so callers can still test it for emptiness.
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    return folder;
}

// Folder part of a path with its final separator ("" when there is none).
QString extractFilePath(const QString& path) {
    const qsizetype p = path.lastIndexOf(u'/');
    return p < 0 ? QString() : path.left(p + 1);
}

QString extractFileName(const QString& path) {
    // Without a separator, lastIndexOf gives -1 and the whole path is the name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QLabel* titleLabel(const QString& text, bool underline, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setUnderline(underline);
    l->setFont(f);
    return l;
}

// Failures of a handler end in the standard error box; the window stays usable.
template <class F> void guarded(F&& f) {
    // Only Exception is caught; any other exception type leaves the handler.
    try {
        f();
    } catch (const Exception& e) {
        CodedMessageDialog(QStringLiteral("XO"), QString::fromLatin1(ApplicationTitle),
                           QStringLiteral("%s"), {Variant(e.message())});
    }
}

// The text goes in as the argument of a "%s" format, not as the format itself.
void showPlainMessage(const QString& text, const QString& code = QStringLiteral("O")) {
    CodedMessageDialog(code, QString::fromLatin1(ApplicationTitle), QStringLiteral("%s"),
                       {Variant(text)});
}

} // namespace

// ---------------------------------------------------------------- construction

TMainform::TMainform(QWidget* parent)
    : TMainform(QCoreApplication::arguments().mid(1), QCoreApplication::applicationFilePath(),
                parent) {}

TMainform::TMainform(const QStringList& params, const QString& exeFileName, QWidget* parent)
    : QMainWindow(parent), m_params(params), m_exeFileName(exeFileName) {
    setObjectName(QStringLiteral("Mainform"));
    setWindowTitle(kCaption);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    setMinimumSize(450, 300);

    IB_Main.setObjectName(QStringLiteral("IB_Main"));
    IB_Main.setDatabaseName(QStringLiteral("KELO.GDB"));
    // The client character set is WIN1252 and the user SYSDBA; OpenDatabase later sets the real
    // path through SetDataPath.
    IB_Main.DBParams() =
        QStringList{QStringLiteral("lc_ctype=WIN1252"), QStringLiteral("user_name=SYSDBA")};
    // Dialect 1, as the demo schema script is written for.
    IB_Main.setSQLDialect(1);
    pFIBTransaction1.setDefaultDatabase(&IB_Main);
    IB_Main.setDefaultTransaction(&pFIBTransaction1);
    ABSDatabase.setDatabaseName(QStringLiteral("ABS"));

    TA_Files.Name = QStringLiteral("TA_Files");
    TA_Files.FieldDefs().Add(QStringLiteral("Tablename"), ftString, 100);
    TA_Files.FieldDefs().Add(QStringLiteral("Bezeichnung"), ftString, 100);
    TA_Files.FieldDefs().Add(QStringLiteral("Autor"), ftString, 100);
    TA_Files.FieldDefs().Add(QStringLiteral("Datum"), ftDateTime);
    TA_Files.FieldDefs().Add(QStringLiteral("Size"), ftInteger);
    TA_Files.SortOn(QStringLiteral("Tablename")); // the table's index Index1
    DS_Files.SetDataSet(&TA_Files);

    TA_Errors.Name = QStringLiteral("TA_Errors");
    DefineErrorTable(TA_Errors);

    DefineSelectionTables(TA_Tablefields, TA_Selektion, TA_Sortierung);
    DS_Selektion.SetDataSet(&TA_Selektion);
    DS_Sortierung.SetDataSet(&TA_Sortierung);

    OpenDialog.Filters = {
        {QStringLiteral("Datenbank (*.GDB, *.FDB)"),
         QStringLiteral("*.GDB;*.FDB;*.ABS;*.RDB;*.PDP")},
        {QStringLiteral("Reports (*.fr3)"), QStringLiteral("*.FR3")},
        {QStringLiteral("Alle Dateien (*.*)"), QStringLiteral("*.*")},
    };

    // The actions must exist before the menu and the button bars take them up, and PG_Control must
    // exist before the two page builders add their tabs.
    buildActions();
    buildMenu();
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    buildButtonBars(central);
    v->addWidget(PN_Btn1);
    v->addWidget(PN_Btn2);
    PG_Control = new QTabWidget(central);
    PG_Control->setObjectName(QStringLiteral("PG_Control"));
    PG_Control->setDocumentMode(true); // flat buttons
    v->addWidget(PG_Control, 1);
    setCentralWidget(central);
    buildTablePage();
    buildSelectionPage();
    PG_Control->setCurrentWidget(TS_Tabelle);

    resize(850, 572);
    // With a primary screen the window is centred on its free area; the resize above covers the
    // case without one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(850, 572),
                                        screen->availableGeometry()));
    // FormCreate runs last, once every widget it touches, such as the indicator label, exists.
    FormCreate();
}

TMainform::~TMainform() {
    FormDestroy();
}

void TMainform::buildActions() {
    // Captions carry their Alt+letter ("&"); buttons show the same text with the letter
    // underlined, and the hint stays the tool tip when a narrow bar shows only the icon.
    auto make = [this](const char* name, const QString& caption, const QString& hint,
                       const char* icon) {
        // Parented to the window, so the window owns every action.
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setIconText(caption);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        a->setIcon(ProgramIcon(QString::fromLatin1(icon)));
        return a;
    };
    Neu = make("Neu", QStringLiteral("&Neu"), QStringLiteral("Neue Report"), "document-new");
    SelectReportDir = make("SelectReportDir", QStringLiteral("&Reportladen"),
                           QStringLiteral("Report laden"), "document-open");
    Datenpfad = make("Datenpfad", QStringLiteral("Datenp&fad"),
                     QStringLiteral("Datenpfad einstellen"), "server-database");
    Reportdesigner = make("Reportdesigner", QStringLiteral("Reportd&esigner"),
                          QStringLiteral("Reportdesigner"), "document-edit");
    Preview = make("Preview", QStringLiteral("&Preview"), QStringLiteral("Vorschau"),
                   "document-print-preview");
    Drucken =
        make("Drucken", QStringLiteral("Dr&ucken"), QStringLiteral("Drucken"), "document-print");
    // Ctrl+P prints and F5 (below) reloads the folder; both work anywhere in the window through
    // the addAction loop.
    Drucken->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    acBeenden = make("acBeenden", QStringLiteral("&Beenden"), QStringLiteral("Beenden"),
                     "application-exit");
    ABSDatenbank1 =
        make("ABSDatenbank1", QStringLiteral("&ABS-Datenbank"), QString(), "drive-harddisk");
    Reportverzeichnis1 = make("Reportverzeichnis1", QStringLiteral("&Reportverzeichnis"),
                              QStringLiteral("Reportpfad einstellen"), "folder");
    BT_Refresh = make("BT_Refresh", QStringLiteral("Reportverzeichnis &neu laden"),
                      QStringLiteral("Reportverzeichnis neu laden"), "view-refresh");
    BT_Refresh->setShortcut(QKeySequence(Qt::Key_F5));
    Versionsinfo1 = make("Versionsinfo1", QStringLiteral("&Versionsinfo"), QString(), "help-about");
    // ABSDatenbank1, Reportverzeichnis1 and Versionsinfo1 are left out; they are reached through
    // the menu bar only.
    for (QAction* a :
         {Neu, SelectReportDir, Datenpfad, Reportdesigner, Preview, Drucken, acBeenden, BT_Refresh})
        addAction(a); // shortcuts work in both button bars and without the menu

    // Most handlers run inside guarded. The data path, second-kind file, quit and version handlers
    // are connected without it. The report-folder menu entry and the load button both run
    // Neu1Click.
    connect(Neu, &QAction::triggered, this, [this] { guarded([this] { NeuExecute(); }); });
    connect(SelectReportDir, &QAction::triggered, this,
            [this] { guarded([this] { Neu1Click(); }); });
    connect(Reportverzeichnis1, &QAction::triggered, this,
            [this] { guarded([this] { Neu1Click(); }); });
    connect(BT_Refresh, &QAction::triggered, this,
            [this] { guarded([this] { BT_RefreshClick(); }); });
    connect(Datenpfad, &QAction::triggered, this, [this] { SB_OpenDBClick(); });
    connect(ABSDatenbank1, &QAction::triggered, this, [this] { ABSDatenbank1Click(); });
    connect(Reportdesigner, &QAction::triggered, this,
            [this] { guarded([this] { ReportdesignerExecute(); }); });
    connect(Preview, &QAction::triggered, this, [this] { guarded([this] { PreviewExecute(); }); });
    connect(Drucken, &QAction::triggered, this, [this] { guarded([this] { DruckenExecute(); }); });
    connect(acBeenden, &QAction::triggered, this, [this] { close(); });
    connect(Versionsinfo1, &QAction::triggered, this, [this] { ShowVersionInfo(); });
}

void TMainform::buildMenu() {
    QMenuBar* bar = menuBar();
    QMenu* db = bar->addMenu(QStringLiteral("&Datenbank"));
    db->addAction(Datenpfad);
    db->addAction(ABSDatenbank1);
    QMenu* dir = bar->addMenu(QStringLiteral("Report&verzeichnis"));
    dir->addAction(Reportverzeichnis1);
    dir->addAction(BT_Refresh);
    // The menu bar would show only the action's icon: its own entry with the caption, and its
    // own letter (the button's Alt+E beside it would make both answer neither).
    QAction* designer = bar->addAction(QStringLiteral("Reportdesi&gner"));
    designer->setObjectName(QStringLiteral("Reportdesigner1"));
    designer->setToolTip(Reportdesigner->toolTip());
    // The menu entry triggers the toolbar action, so both run the same guarded handler.
    connect(designer, &QAction::triggered, Reportdesigner, &QAction::trigger);
    QMenu* help = bar->addMenu(QStringLiteral("&?"));
    help->addAction(Versionsinfo1);
    for (QMenu* m : {db, dir, help})
        m->setToolTipsVisible(true);
    // F10 opens the menu bar, as on the desktop.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this, [this] {
        QMenuBar* mb = menuBar();
        // In matchcode mode the menu bar is hidden and F10 does nothing.
        if (mb->isVisible() && !mb->actions().isEmpty()) {
            mb->setFocus(Qt::MenuBarFocusReason);
            mb->setActiveAction(mb->actions().first());
        }
    });
}

void TMainform::buildButtonBars(QWidget* top) {
    auto* bar1 = new TButtonBar(top);
    PN_Btn1 = bar1;
    PN_Btn1->setObjectName(QStringLiteral("PN_Btn1"));
    for (QAction* a : {Neu, SelectReportDir, Reportdesigner, Preview, Drucken})
        bar1->AddAction(a);
    bar1->AddSpacing(8);
    // The label's Alt+T puts focus into the path field through its buddy.
    auto* label = new QLabel(QStringLiteral("Da&tenpfad"));
    label->setObjectName(QStringLiteral("LB_Datenpfad"));
    bar1->AddWidget(label);
    ED_Datenpfad = new TsEdit;
    ED_Datenpfad->setObjectName(QStringLiteral("ED_Datenpfad"));
    label->setBuddy(ED_Datenpfad);
    // The field keeps room for a short path however narrow the window gets.
    bar1->AddWidget(
        ED_Datenpfad, 1,
        ED_Datenpfad->fontMetrics().horizontalAdvance(QStringLiteral("/daten/KELO.FDB")));
    QToolButton* openDb = bar1->AddAction(Datenpfad);
    openDb->setObjectName(QStringLiteral("SB_OpenDB"));
    // Four spaces give the label its width; its colour is its only content.
    LB_Anzeige = new TClickLabel(QStringLiteral("    "));
    LB_Anzeige->setObjectName(QStringLiteral("LB_Anzeige"));
    LB_Anzeige->setAutoFillBackground(true);
    LB_Anzeige->setFrameShape(QFrame::Panel);
    LB_Anzeige->setMinimumWidth(
        LB_Anzeige->fontMetrics().horizontalAdvance(QStringLiteral("    ")) + 4);
    LB_Anzeige->setFocusPolicy(Qt::StrongFocus);
    // A click, or Space or Enter while focused, goes through TClickLabel to LB_AnzeigeClick.
    LB_Anzeige->OnClick = [this] { LB_AnzeigeClick(); };
    bar1->AddWidget(LB_Anzeige);
    // Typing only copies the text into FDatenpfad; connecting happens on Enter or an indicator
    // click.
    connect(ED_Datenpfad, &QLineEdit::textChanged, this, [this] { ED_DatenpfadChange(); });
    // Enter in the field connects to the path typed.
    connect(ED_Datenpfad, &QLineEdit::returnPressed, this, [this] {
        // A blank path does nothing.
        if (!FDatenpfad.trimmed().isEmpty()) OpenDatabase();
    });

    auto* bar2 = new TButtonBar(top);
    PN_Btn2 = bar2;
    PN_Btn2->setObjectName(QStringLiteral("PN_Btn2"));
    bar2->AddAction(Preview);
    bar2->AddAction(Drucken);
    bar2->AddStretch();
    bar2->AddAction(acBeenden);
    // The second bar appears only in matchcode mode.
    PN_Btn2->hide();
}

void TMainform::buildTablePage() {
    TS_Tabelle = new QWidget;
    TS_Tabelle->setObjectName(QStringLiteral("TS_Tabelle"));
    auto* h = new QHBoxLayout(TS_Tabelle);
    h->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, TS_Tabelle);
    TV_Report = new TsTreeView(split);
    TV_Report->setObjectName(QStringLiteral("TV_Report"));
    TV_Report->setHeaderHidden(true);
    TV_Report->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Nodes become editable in LoadTreeText, but only the edit key starts an edit.
    TV_Report->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The starting tree is the single node "* Alle", which under TV_ReportChanging clears the
    // catalogue filter.
    LoadTreeText(*TV_Report, QStringList{QStringLiteral("* Alle")});
    connect(TV_Report, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                // A null current item, as while the tree is cleared, is ignored.
                if (current) guarded([&] { TV_ReportChanging(current); });
            });

    DBGridEh1 = new TDBGridEh(split);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->AddColumn(QStringLiteral("Tablename"), QString(), 115);
    DBGridEh1->AddColumn(QStringLiteral("Datum"), QString(), 125);
    // The size column shows thousands separators.
    TColumnEh& size = DBGridEh1->AddColumn(QStringLiteral("Size"), QStringLiteral("Grösse"), 52);
    size.TitleAlignment = Qt::AlignCenter;
    size.DisplayFormat = QStringLiteral("#,##0");
    DBGridEh1->AddColumn(QStringLiteral("Bezeichnung"), QString(), 138);
    DBGridEh1->AddColumn(QStringLiteral("Autor"), QString(), 82);
    DBGridEh1->ColumnsChanged();
    DBGridEh1->SetDataSource(&DS_Files);
    DBGridEh1->OnTitleClick = [this](TDBGridEh& g, int c) {
        guarded([&] { DBGridEh1TitleClick(g, c); });
    };
    // A double-click on a report opens it in the designer, as the toolbar button does.
    DBGridEh1->OnDblClick = [this](TDBGridEh&) { Reportdesigner->trigger(); };

    split->addWidget(TV_Report);
    split->addWidget(DBGridEh1);
    // A narrower window takes room from both sides, most from the grid.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setSizes({215, 635});
    h->addWidget(split);
    PG_Control->addTab(TS_Tabelle, QStringLiteral("Ta&belle"));
}

void TMainform::buildSelectionPage() {
    TS_Selektion = new QWidget;
    TS_Selektion->setObjectName(QStringLiteral("TS_Selektion"));
    auto* h = new QHBoxLayout(TS_Selektion);
    h->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, TS_Selektion);

    // Left: the catalogue, the slots and the load and save buttons.
    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    GR_Reports = new TDBGridEh(left);
    GR_Reports->setObjectName(QStringLiteral("GR_Reports"));
    GR_Reports->AddColumn(QStringLiteral("Tablename"), QString(), 89);
    GR_Reports->AddColumn(QStringLiteral("Bezeichnung"), QString(), 174);
    GR_Reports->ColumnsChanged();
    GR_Reports->setTextElideMode(Qt::ElideMiddle); // both ends of a long name stay readable
    GR_Reports->SetDataSource(&DS_Files);
    // Sorting from either grid goes through the same handler, which marks the sorted column in
    // both.
    GR_Reports->OnTitleClick = [this](TDBGridEh& g, int c) {
        guarded([&] { DBGridEh1TitleClick(g, c); });
    };
    lv->addWidget(GR_Reports, 1);
    auto* slots = new QWidget(left);
    auto* sv = new QVBoxLayout(slots);
    sv->setContentsMargins(0, 0, 0, 0);
    RG_Select = new QGroupBox(slots);
    RG_Select->setObjectName(QStringLiteral("RG_Select"));
    RG_SelectButtons = new QButtonGroup(RG_Select);
    auto* rg = new QHBoxLayout(RG_Select);
    // Six slots, button ids 0 to 5, reachable with Alt+1 to Alt+6.
    for (int i = 0; i < 6; ++i) {
        auto* rb = new QRadioButton(u'&' + QString::number(i + 1), RG_Select);
        RG_SelectButtons->addButton(rb, i);
        rg->addWidget(rb);
    }
    sv->addWidget(RG_Select);
    auto* buttons = new QHBoxLayout;
    BT_SelLaden = new QPushButton(QStringLiteral("&Laden"), slots);
    BT_SelLaden->setObjectName(QStringLiteral("BT_SelLaden"));
    BT_SelLaden->setIcon(ProgramIcon(QStringLiteral("document-open")));
    BT_Selspeichern = new QPushButton(QStringLiteral("Spei&chern"), slots);
    BT_Selspeichern->setObjectName(QStringLiteral("BT_Selspeichern"));
    BT_Selspeichern->setIcon(ProgramIcon(QStringLiteral("document-save")));
    // Saving starts disabled and is disabled again whenever the catalogue moves to another report.
    BT_Selspeichern->setEnabled(false);
    buttons->addWidget(BT_SelLaden);
    buttons->addWidget(BT_Selspeichern);
    sv->addLayout(buttons);
    lv->addWidget(slots);

    // Middle: the field list and the picture that takes rows to remove.
    auto* middle = new QWidget(split);
    auto* mv = new QVBoxLayout(middle);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->addWidget(titleLabel(QStringLiteral("Feldliste"), true, middle));
    TV_Feldliste = new TsTreeView(middle);
    TV_Feldliste->setObjectName(QStringLiteral("TV_Feldliste"));
    TV_Feldliste->setHeaderHidden(true);
    // Field names are listed in ascending order.
    TV_Feldliste->setSortingEnabled(true);
    TV_Feldliste->sortByColumn(0, Qt::AscendingOrder);
    TV_Feldliste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mv->addWidget(TV_Feldliste, 1);
    Image1 = new QLabel(middle);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(ProgramIcon(QStringLiteral("user-trash")).pixmap(32, 32));
    Image1->setAlignment(Qt::AlignCenter);
    mv->addWidget(Image1);

    // Right: selection above sort order.
    auto* right = new QSplitter(Qt::Vertical, split);
    auto* top = new QWidget(right);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->addWidget(titleLabel(QStringLiteral("Selektion"), false, top));
    GR_Selekton = new TDBGridEh(top);
    GR_Selekton->setObjectName(QStringLiteral("GR_Selekton"));
    TColumnEh& fn = GR_Selekton->AddColumn(QStringLiteral("Feldname"), QString(), 107);
    fn.Color = QColor(Qt::lightGray);
    GR_Selekton->AddColumn(QStringLiteral("von"), QString(), 114);
    GR_Selekton->AddColumn(QStringLiteral("bis"), QString(), 111);
    GR_Selekton->ColumnsChanged();
    GR_Selekton->SetDataSource(&DS_Selektion);
    tv->addWidget(GR_Selekton, 1);
    auto* bottom = new QWidget(right);
    auto* bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(0, 0, 0, 0);
    bv->addWidget(titleLabel(QStringLiteral("Sortierung"), false, bottom));
    GR_Sort = new TDBGridEh(bottom);
    GR_Sort->setObjectName(QStringLiteral("GR_Sort"));
    TColumnEh& sn = GR_Sort->AddColumn(QStringLiteral("Feldname"), QString(), 206);
    sn.Color = QColor(Qt::lightGray);
    TColumnEh& so = GR_Sort->AddColumn(QStringLiteral("Sortierung"), QString(), 135);
    so.PickList = QStringList{QStringLiteral("steigend"), QStringLiteral("fallend")};
    GR_Sort->ColumnsChanged();
    GR_Sort->SetDataSource(&DS_Sortierung);
    bv->addWidget(GR_Sort, 1);
    SelectionPage = new TSelectionPage(TA_Tablefields, TA_Selektion, TA_Sortierung,
                                       {TV_Feldliste, GR_Selekton, GR_Sort, Image1}, this);
    connect(BT_SelLaden, &QPushButton::clicked, this,
            [this] { guarded([this] { BT_SelLadenClick(); }); });
    connect(BT_Selspeichern, &QPushButton::clicked, this,
            [this] { guarded([this] { BT_SelspeichernClick(); }); });
    // A double-click on a catalogue row loads its selection, as the Laden button does.
    GR_Reports->OnDblClick = [this](TDBGridEh&) { guarded([this] { BT_SelLadenClick(); }); };

    split->addWidget(left);
    split->addWidget(middle);
    split->addWidget(right);
    // A narrower window takes room from every pane, not only from the grids on the right.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 2);
    split->setSizes({273, 180, 397});
    h->addWidget(split);
    PG_Control->addTab(TS_Selektion, QStringLiteral("&Selektion"));
}

// ---------------------------------------------------------------- start-up and settings

void TMainform::FormCreate() {
    // Dates are brought to one of the three fixed patterns before anything is parsed or shown.
    NormalizeDateFormats(FormatSettings());
    FCommandList.Clear();
    FSection.Clear();
    TA_Parser.SetDatabase(&IB_Main);
    frxSComponents1.SetDefaultDatabase(&IB_Main);
    FRefreshCount = 0;
    FDateiFilter.clear();

    // The program folder keeps its final "/", so file names such as QUANDOR.ER3 are appended
    // directly.
    FExePath = withSlash(QFileInfo(m_exeFileName).absolutePath());
    m_settingsFile = ProgramSettingsFile(m_exeFileName);
    // Report runs read the same settings file as the window.
    ReportRun.SettingsFile = m_settingsFile;
    TA_Files.Open();
    TA_Tablefields.Open();
    TA_Selektion.Open();
    TA_Sortierung.Open();
    // Moving to another catalogue row clears the selection page (DS_FilesDataChange).
    DS_Files.OnDataChange = [this](TDataSource&, TField*) { DS_FilesDataChange(); };
    // The indicator shows what the connections report: opened, closed, lost.
    for (TDbConnection* c :
         {static_cast<TDbConnection*>(&IB_Main), static_cast<TDbConnection*>(&ABSDatabase)}) {
        // Any open or close clears a stored loss, so the indicator goes back to plain red or
        // green.
        connect(c, &TDbConnection::ConnectedChanged, this, [this] {
            m_lostMessage.clear();
            UpdateIndicator();
        });
        // A loss keeps its message for the red indicator's tool tip until the next open or close.
        connect(c, &TDbConnection::ConnectionLost, this, [this](const QString& message) {
            m_lostMessage = message;
            UpdateIndicator();
        });
    }
    // Before any connection the indicator starts red.
    UpdateIndicator();
}

void TMainform::FormDestroy() {
    // Detached first, so no catalogue change reaches the window while it is torn down.
    DS_Files.OnDataChange = nullptr;
    IB_Main.disconnect(this); // the connections close after the window is gone
    ABSDatabase.disconnect(this);
    FCommandList.Clear();
    FSection.Clear();
}

void TMainform::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only; later shows, such as after minimising, skip it.
    if (m_shown) return;
    m_shown = true;
    FormShow();
}

void TMainform::closeLater() {
    // Queued, so the window closes after the current handler, such as FormShow inside showEvent,
    // has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainform::TakeClipboardText() {
    const QClipboard* cb = QGuiApplication::clipboard();
    // Without a clipboard the text is empty and the list ends up empty.
    ReadClipboardText(cb ? cb->text() : QString(), FCommandList);
}

void TMainform::SetDatenpfad(const QString& path) {
    FDatenpfad = path;
    // setText raises textChanged, which sets FDatenpfad to the same text again.
    ED_Datenpfad->setText(path);
}

void TMainform::FormShow() {
    // Pending events are handled before any mode starts.
    QCoreApplication::processEvents();
    if (m_interrupted) return; // before the mode is known: nothing to run, nothing to write
    FExePath = withSlash(QFileInfo(m_exeFileName).absolutePath());
    // A command list that cannot be read ends the batch run with its error in the error file.
    const auto unreadableCommandList = [this](const QString& message) {
        TA_Errors.Close();
        TA_Errors.Open();
        AddError(kNoSectionHeading, message);
        WriteErrorFile();
        m_exitCode = ErrorsWrittenExitCode;
        closeLater();
    };
    // Only the first argument picks the mode; all arguments are searched for MATCHCODE further
    // down.
    if (!m_params.isEmpty()) {
        const QString p = m_params.first();
        const QString suffix = QFileInfo(p).suffix();
        // An .FRP file is previewed and the window closes; the settings are neither read nor
        // written back.
        if (suffix.compare(QStringLiteral("FRP"), Qt::CaseInsensitive) == 0) {
            m_runMode = TRunMode::OneShotPreview;
            guarded([this, &p] { ReportRun.PreviewFile(p, this); });
            closeLater();
            return;
        }
        // A report file sets folder and name from its path and the data path from Velmarix.ini,
        // then opens the window like a plain start.
        if (suffix.compare(QStringLiteral("FR3"), Qt::CaseInsensitive) == 0) {
            m_runMode = TRunMode::ReportFile;
            const QFileInfo file(p);
            FReportName = file.fileName();
            FReportPfad = withSlash(file.absolutePath());
            ParentFolderName();
            ReadDatenpfad();
        } else if (suffix.compare(QStringLiteral("PRN"), Qt::CaseInsensitive) == 0) {
            m_runMode = TRunMode::Batch;
            FCommandList.Clear();
            try {
                FCommandList.LoadFromFile(p);
            } catch (const Exception& e) {
                unreadableCommandList(e.message());
                return;
            }
            // RunCommandList returning false means errors were written. An interrupted run keeps
            // the 128 + signal code that Interrupt set.
            if (!RunCommandList() && !m_interrupted) m_exitCode = ErrorsWrittenExitCode;
            closeLater();
            return;
        } else if (p.compare(QStringLiteral("CLIPBOARD"), Qt::CaseInsensitive) == 0) {
            try {
                TakeClipboardText();
            } catch (const Exception& e) {
                m_runMode = TRunMode::Batch;
                unreadableCommandList(e.message());
                return;
            }
            // A ReportName other than "*.fr3" runs the clipboard list as a batch; "*.fr3" opens
            // the window on the list's report folder instead.
            if (FCommandList.Values(QStringLiteral("ReportName"))
                    .compare(QStringLiteral("*.fr3"), Qt::CaseInsensitive) != 0) {
                m_runMode = TRunMode::Batch;
                if (!RunCommandList() && !m_interrupted) m_exitCode = ErrorsWrittenExitCode;
                closeLater();
                return;
            }
            m_runMode = TRunMode::ClipboardOpen;
            QString folder = FCommandList.Values(QStringLiteral("Reportpfad"));
            const QFileInfo fi(folder);
            // A Reportpfad naming an existing file with a dot in its name is cut to its folder:
            // "/r/KELO.fr3" becomes "/r/".
            if (extractFileName(folder).contains(u'.') && fi.isFile())
                folder = extractFilePath(folder);
            FReportPfad = withSlash(folder);
            SetDatenpfad(FCommandList.Values(QStringLiteral("Datenpfad")));
        } else if (p.compare(QStringLiteral("OPEN"), Qt::CaseInsensitive) == 0) {
            m_runMode = TRunMode::Open;
            guarded([this] { TakeClipboardText(); }); // unreadable: the window opens as without
            // A folder named without the final "/" is that folder, not its parent.
            const QString folder = FCommandList.Values(QStringLiteral("Reportpfad"));
            FReportPfad = QFileInfo(folder).isDir() ? withSlash(folder) : extractFilePath(folder);
            FReportName = extractFileName(FCommandList.Values(QStringLiteral("Reportname")));
            SetDatenpfad(FCommandList.Values(QStringLiteral("Datenpfad")));
        }
        // Spaces around the joined, upper-cased arguments make " MATCHCODE " match a whole word:
        // "OPEN matchcode" matches, "MATCHCODES" does not.
        const QString line = u' ' + m_params.join(u' ').toUpper() + u' ';
        if (line.contains(QStringLiteral(" MATCHCODE "))) SetMatchcodeMode();
    }
    // The saved data path is taken from the settings file only when no argument gave one.
    if (ED_Datenpfad->text().isEmpty()) {
        const TIniFile ini(m_settingsFile);
        SetDatenpfad(ini.ReadString(QStringLiteral("Datenbank"), QStringLiteral("Name")));
    }
    m_writeSettings = true; // read (or given by the host), so the close may write it back
    QCoreApplication::processEvents();
    // The catalogue loads from the event loop through WM_REFRESH, handled in customEvent, unless
    // the application is already shutting down.
    if (!QCoreApplication::closingDown())
        QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(WM_REFRESH)));
}

void TMainform::SetMatchcodeMode() {
    m_matchcode = true;
    PN_Btn1->hide();
    menuBar()->hide();
    PN_Btn2->show();
    PG_Control->tabBar()->hide();
    PG_Control->setCurrentWidget(TS_Selektion);
    // DateiFilter holds semicolon-separated masks that LoadReportList scans instead of "*.fr3".
    FDateiFilter = FCommandList.Values(QStringLiteral("DateiFilter"));
}

void TMainform::ReadDatenpfad() {
    // The file is looked for in the program folder, not in the report folder.
    const QString file = FileInFolder(FExePath, QStringLiteral("Velmarix.ini"));
    if (!QFileInfo::exists(file)) return;
    TStringList lines;
    try {
        lines.LoadFromFile(file);
    } catch (const Exception&) {
        return; // an unreadable file counts as a missing one
    }
    SetDatenpfad(lines.Values(QStringLiteral("Datenpfad")));
}

void TMainform::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TMainform::FormClose() {
    try {
        // A running transaction is rolled back before the connection closes; any failure is
        // swallowed so closing goes on.
        if (IB_Main.Connected()) {
            if (pFIBTransaction1.Active()) pFIBTransaction1.Rollback();
            IB_Main.Close();
        }
    } catch (...) {
    }
    // Only a start-up that read the settings writes them back (not the one-shot and batch
    // modes, nor a start ended by a signal before the mode was known).
    if (!m_writeSettings) return;
    try {
        const QFileInfo fi(m_settingsFile);
        if (fi.exists() && (!fi.isFile() || !fi.isReadable())) return; // would lose its content
        // The settings folder, such as ~/.config/quandor, is created when it does not exist yet.
        QDir().mkpath(fi.absolutePath());
        TIniFile ini(m_settingsFile);
        ini.WriteString(QStringLiteral("Datenbank"), QStringLiteral("Name"), ED_Datenpfad->text());
    } catch (...) {
    }
}

void TMainform::customEvent(QEvent* event) {
    if (event->type() == static_cast<QEvent::Type>(WM_REFRESH)) {
        // Inside guarded, a failing load ends in a message box instead of leaving the event
        // handler.
        guarded([this] { LoadReportList(); });
        return;
    }
    QMainWindow::customEvent(event);
}

void TMainform::Interrupt(int signal) {
    // Only the first signal counts; later ones return here at once.
    if (m_interrupted) return;
    m_interrupted = true;
    // The exit code follows the shell's convention, such as 130 for signal 2.
    m_exitCode = 128 + signal;
    // During a command run the current section gets "Abgebrochen", the error file is written at
    // once and the runner is stopped.
    if (m_commandRunActive) {
        AddError(FSectionName.isEmpty() ? kNoSectionHeading : FSectionName,
                 QStringLiteral("Abgebrochen"));
        WriteErrorFile();
        CommandRunner.Stop(); // the run in progress ends without writing again
    }
    // Ends the event loop with that code.
    QCoreApplication::exit(m_exitCode);
}

void TMainform::SetRunningSection(const QString& heading) {
    FSectionName = heading;
    // An empty heading marks that no command run is active, so Interrupt then writes nothing.
    m_commandRunActive = !heading.isEmpty();
}

void TMainform::AddError(const QString& heading, const QString& message) {
    quandor::AddError(TA_Errors, heading, message);
}

QString TMainform::ErrorFileName() const {
    return ErrorFileNameOf(FCommandList, FExePath);
}

void TMainform::WriteErrorFile() {
    quandor::WriteErrorFile(TA_Errors, ErrorFileName(), FExePath);
    // The section is cleared after each write.
    FSection.Clear();
}

void TMainform::ShowVersionInfo() {
    showPlainMessage(
        QStringLiteral("%1\n%2").arg(QString::fromLatin1(ApplicationTitle), versionText()),
        QStringLiteral("*O"));
}

// ---------------------------------------------------------------- database connection

void TMainform::DropLostConnection() {
    // Without a reported loss there is nothing to drop.
    if (m_lostMessage.isEmpty()) return;
    // Closing a broken connection fails at the server; it is closed on our side all the same.
    for (TDbConnection* c :
         {static_cast<TDbConnection*>(&IB_Main), static_cast<TDbConnection*>(&ABSDatabase)}) {
        try {
            c->Close();
        } catch (const Exception&) {
        }
    }
}

bool TMainform::OpenDatabase() {
    // The indicator follows the connections' own notifications on every step below.
    try {
        DropLostConnection(); // opened anew below
        // The data path alone decides the kind, and the other kind is closed if it was connected.
        const bool firebird = IsFirebirdDataPath(FDatenpfad);
        TDbConnection& chosen = firebird ? static_cast<TDbConnection&>(IB_Main) : ABSDatabase;
        TDbConnection& other = firebird ? static_cast<TDbConnection&>(ABSDatabase) : IB_Main;
        if (other.Connected()) other.Close();
        if (!firebird) chosen.Close(); // the second kind opens anew every time
        // On Linux kelo.fdb and KELO.FDB are two files: a changed name (with case) closes.
        chosen.SetDataPath(FDatenpfad);
        ReportRun.Connection = &chosen;
        // A Firebird path is tried whenever it is non-empty, local file or not. A second-kind path
        // is opened only when the file exists; otherwise the call still returns true with nothing
        // open.
        const bool openable = firebird ? !FDatenpfad.isEmpty() : QFileInfo(FDatenpfad).isFile();
        // A connection already open stays as it is.
        if (openable && !chosen.Connected()) chosen.Open();
        return true;
    } catch (const std::exception& e) {
        // A Firebird code is taken only from EFIBError. Other exceptions pass 0, so the classifier
        // goes by the message text alone.
        const auto* ex = dynamic_cast<const Exception*>(&e);
        const auto* fb = dynamic_cast<const EFIBError*>(&e);
        showPlainMessage(OpenFailureText(FDatenpfad, fb ? fb->errorCode() : 0,
                                         ex ? ex->message() : QString::fromLocal8Bit(e.what())));
        return false;
    }
}

void TMainform::ED_DatenpfadChange() {
    FDatenpfad = ED_Datenpfad->text();
}

void TMainform::SB_OpenDBClick() {
    OpenDialog.Title = QStringLiteral("Firebird-Datenbank/ABS-Datenbank");
    // Filter 1 is the first entry of OpenDialog.Filters, the database files.
    OpenDialog.FilterIndex = 1;
    // The folder of a local data path (the dialog opens home when it does not exist).
    const QString path = FDatenpfad.trimmed();
    OpenDialog.InitialDir =
        path.isEmpty() || ParseDataPath(path).remote ? QString() : QFileInfo(path).absolutePath();
    // Choosing a file only sets the path; it does not connect.
    if (OpenDialog.Execute(this)) SetDatenpfad(OpenDialog.FileName);
}

void TMainform::ABSDatenbank1Click() {
    // The file goes straight to the second-kind connection, with the dialog's title and filter
    // left from its last use; the data path field is not changed.
    if (OpenDialog.Execute(this)) ABSDatabase.setDatabaseFileName(OpenDialog.FileName);
}

void TMainform::LB_AnzeigeClick() {
    // One click does one of three things: after a loss it reconnects, with a connection open it
    // closes both, and with none it connects to the data path.
    if (!m_lostMessage.isEmpty()) { // broken: a click connects anew
        DropLostConnection();
        if (!FDatenpfad.isEmpty()) OpenDatabase();
    } else if (IB_Main.Connected() || ABSDatabase.Connected()) {
        try {
            if (pFIBTransaction1.Active()) pFIBTransaction1.Rollback();
            IB_Main.Close();
        } catch (const Exception& e) {
            showPlainMessage(e.message());
        }
        // Closed outside the try, so the second kind closes even when the Firebird close fails.
        ABSDatabase.Close();
    } else if (!FDatenpfad.isEmpty()) {
        OpenDatabase();
    }
}

void TMainform::UpdateIndicator() {
    if (!LB_Anzeige) return;
    const TDbConnection* open = nullptr;
    for (const TDbConnection* c : {static_cast<const TDbConnection*>(&IB_Main),
                                   static_cast<const TDbConnection*>(&ABSDatabase)})
        if (c->Connected()) open = c;
    const bool lost = !m_lostMessage.isEmpty();
    QPalette pal = LB_Anzeige->palette();
    // Green needs an open connection and no reported loss; anything else is red.
    pal.setColor(QPalette::Window, open && !lost ? kGreen : kRed);
    LB_Anzeige->setPalette(pal);
    QString state;
    // The fixed tool tip gets a state part: the loss message, or the connected path.
    if (lost)
        state = QStringLiteral("\n\nDie Verbindung mit %1 ist abgebrochen; ein Klick verbindet "
                               "neu.\n\n%2")
                    .arg(open ? open->DataPath() : QString(), m_lostMessage);
    else if (open)
        state = QStringLiteral("\n\nVerbunden mit %1").arg(open->DataPath());
    LB_Anzeige->setToolTip(
        QStringLiteral("Datenbankverbindung: rot = nicht verbunden, grün = verbunden.\n"
                       "Ein Klick (oder die Leertaste) verbindet mit dem Datenpfad oder trennt "
                       "die Verbindung.") +
        state);
}

bool TMainform::IndicatorGreen() const {
    return LB_Anzeige->palette().color(QPalette::Window) == kGreen;
}

// ---------------------------------------------------------------- report catalogue

void TMainform::ParentFolderName() {
    FFolderName = ParentFolderOf(FReportPfad);
}

void TMainform::ReadReportInfo(const QString& fileName, QString& author, QString& description) {
    const ReportRootInfo info = ReadReportRootInfo(fileName);
    author = info.author;
    description = info.description;
}

void TMainform::ScanReportDir(const QString& mask) {
    const QDir dir(FReportPfad);
    // Masks ignore case, as on the platform the report folders come from.
    const QFileInfoList entries =
        dir.entryInfoList(QStringList{mask}, QDir::Files | QDir::Hidden | QDir::System,
                          QDir::Name | QDir::IgnoreCase);
    // Hidden and system files are included. A file that cannot be read as a report is still listed
    // with empty author and description, and its name is kept for one warning.
    for (const QFileInfo& fi : entries) {
        QString author;
        QString description;
        try {
            ReadReportInfo(fi.absoluteFilePath(), author, description);
        } catch (const Exception&) {
            m_unreadable << fi.fileName();
            author.clear();
            description.clear();
        }
        TA_Files.Append();
        TA_Files.FieldByName(QStringLiteral("Tablename")).SetAsString(fi.fileName().left(100));
        // Sizes above INT_MAX are capped so very large files still fit the integer field.
        TA_Files.FieldByName(QStringLiteral("Size"))
            .SetAsInteger(static_cast<int>(std::min<qint64>(fi.size(), INT_MAX)));
        TA_Files.FieldByName(QStringLiteral("Datum"))
            .SetAsDateTime(FromQDateTime(fi.lastModified()));
        TA_Files.FieldByName(QStringLiteral("Autor")).SetAsString(author.left(100));
        TA_Files.FieldByName(QStringLiteral("Bezeichnung")).SetAsString(description.left(100));
        TA_Files.Post();
    }
}

void TMainform::LoadReportList() {
    m_unreadable.clear();
    {
        // With controls off and FRefreshCount raised, DS_FilesDataChange does not react to the
        // rows being added.
        const WaitCursor wait;
        TA_Files.DisableControls();
        ++FRefreshCount;
        try {
            TA_Files.EmptyTable();
            // Without a report folder, the program folder is scanned.
            if (FReportPfad.isEmpty()) FReportPfad = FExePath;
            if (!FDateiFilter.isEmpty()) {
                // "A*.fr3;B*.fr3" scans twice and appends both results; empty pieces are skipped.
                for (const QString& piece : FDateiFilter.split(u';'))
                    if (!piece.trimmed().isEmpty()) ScanReportDir(piece.trimmed());
            } else {
                ScanReportDir(QStringLiteral("*.fr3"));
            }
            TA_Files.First();
            setWindowTitle(kCaption + QStringLiteral(" [") + FReportPfad + QStringLiteral(" - ") +
                           FFolderName + u']');
            // The group tree is replaced only when the folder has a Report.INI; otherwise the
            // previous tree stays.
            const QString treeFile = FileInFolder(FReportPfad, QStringLiteral("Report.INI"));
            if (QFileInfo(treeFile).isFile()) {
                TStringList lines;
                lines.LoadFromFile(treeFile);
                LoadTreeText(*TV_Report, lines.lines());
            }
            // A known report name preselects its group node and its row, ignoring case.
            if (!FReportName.isEmpty()) {
                SelectTreeNode(FReportName);
                TA_Files.Locate(QStringLiteral("Tablename"), Variant(FReportName),
                                loCaseInsensitive);
            }
        } catch (...) {
            TA_Files.EnableControls();
            --FRefreshCount;
            throw;
        }
        TA_Files.EnableControls();
        --FRefreshCount;
    }
    // Each unreadable file is named once, not again on every reload.
    QStringList news;
    for (const QString& name : m_unreadable)
        if (!m_warnedUnreadable.contains(FReportPfad + name)) news << name;
    // Names are remembered with their folder, so the same name in another folder is reported
    // again.
    for (const QString& name : news)
        m_warnedUnreadable.insert(FReportPfad + name);
    // All new names go into one box.
    if (!news.isEmpty())
        CodedMessageDialog(
            QStringLiteral("!O"), QString::fromLatin1(ApplicationTitle),
            QStringLiteral("Diese Dateien konnten nicht als Report gelesen werden:\n%s"),
            {Variant(news.join(u'\n'))});
}

void TMainform::BT_RefreshClick() {
    // The user stays where he was: the same group node and the same report.
    QStringList nodePath;
    // Collects the texts from the root down to the current node.
    for (QTreeWidgetItem* n = TV_Report->currentItem(); n; n = n->parent())
        nodePath.prepend(n->text(0));
    const QString row = TA_Files.Active() && !TA_Files.IsEmpty()
                            ? TA_Files.FieldByName(QStringLiteral("Tablename")).AsString()
                            : QString();
    LoadReportList();
    QTreeWidgetItem* node = nullptr;
    // Walks down by text, taking the first match on each level. At the first missing text it
    // stops, keeping the deepest node found.
    for (const QString& text : nodePath) {
        QTreeWidgetItem* next = nullptr;
        const int count = node ? node->childCount() : TV_Report->topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem* child = node ? node->child(i) : TV_Report->topLevelItem(i);
            if (child->text(0) == text) next = child;
        }
        if (!next) break;
        node = next;
    }
    if (node && node != TV_Report->currentItem()) TV_Report->setCurrentItem(node);
    if (!row.isEmpty()) TA_Files.Locate(QStringLiteral("Tablename"), Variant(row), 0);
}

void TMainform::Neu1Click() {
    OpenDialog.FilterIndex = 2;
    OpenDialog.Title = QStringLiteral("Report-Dateien");
    // The dialog starts in the current report folder, or in the program folder when none is set.
    OpenDialog.InitialDir = FReportPfad.isEmpty() ? FExePath : FReportPfad;
    if (!OpenDialog.Execute(this)) return;
    const QFileInfo fi(OpenDialog.FileName);
    FReportPfad = withSlash(fi.absolutePath());
    FReportName = fi.fileName();
    // The reload selects the chosen report in tree and grid.
    LoadReportList();
}

bool TMainform::SelectTreeNode(const QString& reportName) {
    // A node matches when its text before the first '-' (all of it without one) begins the report
    // name, ignoring case; the first such node in tree order wins. For example, "RE-Rechnungen"
    // matches "RE1001.fr3", while nodes starting with '-' never match.
    const QString name = reportName.toUpper();
    for (QTreeWidgetItemIterator it(TV_Report); *it; ++it) {
        const QString text = (*it)->text(0);
        const qsizetype dash = text.indexOf(u'-');
        const QString prefix = (dash < 0 ? text : text.left(dash)).toUpper();
        if (!prefix.isEmpty() && name.startsWith(prefix)) {
            TV_Report->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void TMainform::TV_ReportChanging(QTreeWidgetItem* node) {
    const QString text = node->text(0);
    const qsizetype dash = text.indexOf(u'-');
    // A node with '-' filters the catalogue by the text before it as a wildcard: "RE-Rechnungen"
    // gives (Tablename = 'RE*'). A quote is doubled, so O'B becomes 'O''B*'.
    if (dash >= 0) {
        QString prefix = text.left(dash);
        prefix.replace(u'\'', QStringLiteral("''"));
        TA_Files.SetFiltered(false);
        TA_Files.SetFilterText(QStringLiteral("(Tablename = '") + prefix + QStringLiteral("*')"));
        TA_Files.SetFiltered(true);
    } else if (text.startsWith(u'*')) {
        TA_Files.SetFiltered(false);
    }
}

void TMainform::DBGridEh1TitleClick(TDBGridEh& grid, int column) {
    const QString field = grid.Columns(column).FieldName;
    // Columns without a catalogue field are ignored.
    if (!TA_Files.FindField(field)) return;
    // A Down marker stands for ascending order. The first click sorts ascending and marks Down,
    // the next sorts descending and marks Up, and the third sorts ascending again.
    const bool descending = grid.Columns(column).SortMarker == TSortMarker::Down;
    TA_Files.SortOn(field, descending);
    const TSortMarker marker = descending ? TSortMarker::Up : TSortMarker::Down;
    // Both grids show the catalogue: each marks the column it is now sorted by, or none.
    for (TDBGridEh* g : {DBGridEh1, GR_Reports}) {
        int sorted = -1;
        for (int c = 0; c < g->ColumnCount(); ++c)
            if (g->Columns(c).FieldName == field) sorted = c;
        // A grid without that column gets -1, which clears its marker.
        g->SetSortMarker(sorted, marker);
    }
    // The cursor goes back to the first row after sorting.
    TA_Files.First();
}

void TMainform::DS_FilesDataChange() {
    // Row moves during a reload are ignored.
    if (FRefreshCount > 0) return;
    const QString current = TA_Files.Active() && !TA_Files.IsEmpty()
                                ? TA_Files.FieldByName(QStringLiteral("Tablename")).AsString()
                                : QString();
    // Only a move to another report clears; the same report keeps the page as it is.
    if (current == FLastTablename) return;
    FLastTablename = current;
    // The field list, selection and sort rows belong to the previous report and are dropped, and
    // saving is disabled.
    TV_Feldliste->clear();
    TA_Selektion.EmptyTable();
    TA_Sortierung.EmptyTable();
    BT_Selspeichern->setEnabled(false);
}

} // namespace quandor
