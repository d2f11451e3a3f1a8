/*
 * Drives the report designer's main window through its start modes and its user paths. Each
 * fixture test gets a fresh temporary folder with the program at bin/quandor and reports under
 * Mandant1/Reports. start() builds and shows a window for a command line, then delivers its
 * pending WM_REFRESH, so the catalogue of report files is filled before any check. Message boxes
 * and the shared file dialog are answered by Messages and DialogAnswer for as long as those
 * objects live. Real Firebird databases come from testdb where a connection is needed.
 */
#include "app/commandlist.h"
#include "app/mainform.h"
#include "app/program.h"
#include "app/programinfo.h"
#include "platform/report/preview/previewwindow.h"
#include "platform/rtl/inifile.h"
#include "platform/ui/buttonbar.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/icons.h"
#include "platform/ui/messagebox.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

// Readable failure messages for texts.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

using namespace quandor;

namespace {

// Creates any missing parent folders first and truncates an existing file. The ASSERT only leaves
// this helper, not the test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A caption as the user reads it, without the "&" that marks its Alt+letter.
QString plain(QString text) {
    // Removes every "&", including a doubled "&&" that would stand for a literal ampersand.
    return text.remove(u'&');
}

// A missing or unreadable file reads as empty. A comparison with an empty array therefore also
// passes when the file was never written.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The author and description become the Autor and Bezeichnung columns of the catalogue. They are
// inserted without XML escaping, so the test values contain no quotes. Each unit of padding adds
// exactly one byte, which lets the sort test give its files known size differences.
QByteArray report(const QString& author, const QString& description, int padding = 0) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.15\" "
           "ReportOptions.Author=\"" +
           author.toUtf8() + "\" ReportOptions.Description.Text=\"" + description.toUtf8() +
           "\">\n  <TfrxReportPage Name=\"Page1\"/>\n" + QByteArray(padding, ' ') +
           "</TfrxReport>\n";
}

// Messages the window shows, answered with OK instead of waiting for a user.
struct Messages {
    // The responder lambda captures this, so a Messages object must stay where it was made. A copy
    // would still write into the original's list.
    QStringList texts;
    DialogResponderScope scope{[this](QMessageBox& box) {
        texts << box.text();
        return static_cast<int>(mrOk);
    }};
};

// Answers the shared file dialog and remembers how it was set up.
struct DialogAnswer {
    QString title;
    int filterIndex = 0;
    // Records the dialog's Title and FilterIndex, puts file into FileName, and returns confirm,
    // where false acts as Cancel. The destructor removes the responder, which is why the tests
    // wrap each answer in braces.
    explicit DialogAnswer(const QString& file, bool confirm = true) {
        TOpenDialog::SetResponder([this, file, confirm](TOpenDialog& d) {
            title = d.Title;
            filterIndex = d.FilterIndex;
            d.FileName = file;
            return confirm;
        });
    }
    ~DialogAnswer() { TOpenDialog::SetResponder({}); }
};

// With the program in tmp/bin, the settings and error files land inside the temporary folder. The
// reports folder sits under Mandant1, which is what the window title shows as the parent folder.
class ShellTest : public ::testing::Test {
  protected:
    QTemporaryDir tmp;
    FormatSettingsScope formats{FormatSettings()};
    QString exe() const { return tmp.filePath(u"bin/quandor"_qs); }
    QString reports() const { return tmp.filePath(u"Mandant1/Reports"_qs); }

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        QDir().mkpath(tmp.filePath(u"bin"_qs));
        QDir().mkpath(reports());
    }

    // Only the WM_REFRESH events already posted to this window are delivered; no event loop runs.
    // The catalogue and tree are built when start returns.
    std::unique_ptr<TMainform> start(const QStringList& params) {
        auto form = std::make_unique<TMainform>(params, exe());
        form->show();
        QCoreApplication::sendPostedEvents(form.get(), TMainform::WM_REFRESH);
        return form;
    }

    // Reads the texts the grid displays, in its current row order. A column check therefore also
    // checks sorting and filtering.
    static QStringList column(const TMainform& form, int c) {
        QStringList out;
        for (int r = 0; r < form.DBGridEh1->RowCount(); ++r)
            out << form.DBGridEh1->CellText(r, c);
        return out;
    }
    // The Tablename of the current catalogue record, or an empty text when the catalogue has no
    // rows.
    static QString current(const TMainform& form) {
        return form.TA_Files.IsEmpty() ? QString()
                                       : form.TA_Files.FieldByName(u"Tablename"_qs).AsString();
    }
    // Walks the whole tree, children included, and returns the first item whose text matches
    // exactly, or nullptr.
    static QTreeWidgetItem* node(const TMainform& form, const QString& text) {
        for (QTreeWidgetItemIterator it(form.TV_Report); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
    void setClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
};

} // namespace

TEST(MainWindow, OpensWithTitleSizeAndFont) {
    QTemporaryDir tmp;
    TMainform form(QStringList{}, tmp.filePath(u"quandor"_qs));
    form.show();
    EXPECT_EQ(form.windowTitle(), u"KELO-Reportdesigner"_qs);
    EXPECT_EQ(form.minimumSize(), QSize(450, 300));
    EXPECT_EQ(form.size(), QSize(850, 572));
    EXPECT_EQ(form.font().family(), u"Arial"_qs);
    EXPECT_EQ(form.font().pixelSize(), 12);
    // The grabbed image must have the same size as the window, so it was really laid out at 850 by
    // 572.
    const QImage shot = form.grab().toImage();
    EXPECT_EQ(shot.size(), QSize(850, 572));
}

TEST(CommandLine, OnlyBatchRunsWithoutAWindow) {
    struct Case {
        QStringList args;
        bool window;
    };
    // Only the .PRN command list runs without a window. Report files (.fr3, .FRP), no arguments,
    // OPEN and MATCHCODE all need a display.
    const Case cases[] = {
        {{}, true},
        {{u"/r/Auftrag.fr3"_qs}, true},
        {{u"/r/Auftrag.FRP"_qs}, true},
        {{u"/r/jobs.PRN"_qs}, false},
        {{u"OPEN"_qs}, true},
        {{u"MATCHCODE"_qs}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsDisplay(c.args), c.window) << c.args.join(u' ').toStdString();
}

TEST(CommandLine, HelpNamesEveryMode) {
    const QString help = helpText();
    // Every mode and both plain options must appear somewhere in the help text.
    for (const char* word :
         {".fr3", ".frp", ".prn", "CLIPBOARD", "OPEN", "MATCHCODE", "--version", "--help"})
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word;
    EXPECT_TRUE(versionText().startsWith(u"quandor "_qs));
}

TEST_F(ShellTest, WindowHoldsActionsMenuPagesAndGrids) {
    auto form = start({});
    struct A {
        QAction* action;
        const char16_t* caption;
        const char16_t* hint;
    };
    const A actions[] = {
        {form->Neu, u"Neu", u"Neue Report"},
        {form->SelectReportDir, u"Reportladen", u"Report laden"},
        {form->Datenpfad, u"Datenpfad", u"Datenpfad einstellen"},
        {form->Reportdesigner, u"Reportdesigner", u"Reportdesigner"},
        {form->Preview, u"Preview", u"Vorschau"},
        {form->Drucken, u"Drucken", u"Drucken"},
        {form->acBeenden, u"Beenden", u"Beenden"},
    };
    for (const A& a : actions) {
        EXPECT_EQ(plain(a.action->text()), QString::fromUtf16(a.caption));
        EXPECT_EQ(a.action->toolTip(), QString::fromUtf16(a.hint));
        // A shortcut is expected on Drucken alone. Every other listed action must have none.
        EXPECT_EQ(a.action->shortcut().isEmpty(), a.action != form->Drucken)
            << QString::fromUtf16(a.caption).toStdString();
    }
    EXPECT_EQ(form->Drucken->shortcut(), QKeySequence(u"Ctrl+P"_qs));
    EXPECT_EQ(form->Reportverzeichnis1->toolTip(), u"Reportpfad einstellen"_qs);
    EXPECT_EQ(plain(form->BT_Refresh->text()), u"Reportverzeichnis neu laden"_qs);
    EXPECT_EQ(form->BT_Refresh->shortcut(), QKeySequence(Qt::Key_F5));

    QStringList menus;
    // Menu bar entries show their caption only, with no icon.
    for (QAction* a : form->menuBar()->actions()) {
        menus << plain(a->text());
        EXPECT_TRUE(a->icon().isNull()) << a->text().toStdString(); // the caption shows
    }
    EXPECT_EQ(menus, (QStringList{u"Datenbank"_qs, u"Reportverzeichnis"_qs, u"Reportdesigner"_qs,
                                  u"?"_qs}));

    // In the normal start the Tabelle page is current, the first button bar shows and the second
    // is hidden, and Selektion saving stays disabled until there is something to save.
    EXPECT_EQ(plain(form->PG_Control->tabText(0)), u"Tabelle"_qs);
    EXPECT_EQ(plain(form->PG_Control->tabText(1)), u"Selektion"_qs);
    EXPECT_EQ(form->PG_Control->currentWidget(), form->TS_Tabelle);
    EXPECT_TRUE(form->PN_Btn1->isVisible());
    EXPECT_FALSE(form->PN_Btn2->isVisible());
    EXPECT_FALSE(form->BT_Selspeichern->isEnabled());
    // The selection and sort tables are already open, and the parser table uses the window's main
    // Firebird connection.
    EXPECT_TRUE(form->TA_Selektion.Active());
    EXPECT_TRUE(form->TA_Sortierung.Active());
    EXPECT_EQ(form->TA_Parser.Database(), &form->IB_Main);
    EXPECT_EQ(form->IB_Main.DatabaseName(), u"KELO.GDB"_qs);
    EXPECT_EQ(form->IB_Main.DefaultTransaction(), &form->pFIBTransaction1);
    EXPECT_EQ(form->ABSDatabase.DatabaseName(), u"ABS"_qs);

    struct Col {
        const char16_t* field;
        const char16_t* title;
        int width;
    };
    // For each catalogue column: its field, its title and its width in pixels. The size column's
    // title is "Grösse".
    const Col catalogue[] = {{u"Tablename", u"Tablename", 115},
                             {u"Datum", u"Datum", 125},
                             {u"Size", u"Grösse", 52},
                             {u"Bezeichnung", u"Bezeichnung", 138},
                             {u"Autor", u"Autor", 82}};
    ASSERT_EQ(form->DBGridEh1->ColumnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(form->DBGridEh1->Columns(i).FieldName, QString::fromUtf16(catalogue[i].field));
        EXPECT_EQ(form->DBGridEh1->model()->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf16(catalogue[i].title));
        EXPECT_EQ(form->DBGridEh1->horizontalHeader()->sectionSize(i), catalogue[i].width);
    }
    // The size column groups thousands, which the sort test relies on when it reads a size back
    // from the grid.
    EXPECT_EQ(form->DBGridEh1->Columns(2).DisplayFormat, u"#,##0"_qs);
    EXPECT_EQ(form->DBGridEh1->Columns(2).TitleAlignment, Qt::AlignCenter);
    ASSERT_EQ(form->GR_Reports->ColumnCount(), 2);
    EXPECT_EQ(form->GR_Reports->horizontalHeader()->sectionSize(0), 89);
    EXPECT_EQ(form->GR_Reports->horizontalHeader()->sectionSize(1), 174);
    EXPECT_EQ(form->TV_Report->topLevelItem(0)->text(0), u"* Alle"_qs);
}

TEST(DateOrder, FirstLetterDecidesAndDotMeansDayFirst) {
    using O = TMainform::TDateOrder;
    struct Case {
        const char16_t* format;
        O order;
    };
    // The first of the d, m and y letters picks the order. "ee/mm/dd" counts as year first, and a
    // format with no such letter, like "%x" or an empty one, counts as month first.
    const Case orders[] = {{u"dd.mm.yyyy", O::DMY}, {u"M/d/yy", O::MDY}, {u"yyyy-MM-dd", O::YMD},
                           {u"ee/mm/dd", O::YMD},   {u"%x", O::MDY},     {u"", O::MDY}};
    for (const Case& c : orders)
        EXPECT_EQ(TMainform::DateOrder(QString::fromUtf16(c.format)), c.order)
            << QString::fromUtf16(c.format).toStdString();

    struct Norm {
        const char16_t* format;
        char16_t separator;
        const char16_t* shortFormat;
    };
    // Each case gives an input format and separator, and the short format expected after
    // normalizing: a four-digit year in the decided order, joined by the settings' separator.
    const Norm norms[] = {
        {u"dd.mm.yyyy", u'/', u"dd/mm/yyyy"}, // the environment's format, another separator
        {u"%x", u'/', u"mm/dd/yyyy"},         // no letters: month first
        {u"yyyy/mm/dd", u'.', u"dd.mm.yyyy"}, // a dot always means day first
        {u"yy-mm-dd", u'-', u"yyyy-mm-dd"},
    };
    for (const Norm& n : norms) {
        TFormatSettings s = TFormatSettings::German();
        s.ShortDateFormat = QString::fromUtf16(n.format);
        s.DateSeparator = QChar(n.separator);
        // The long format is always the short one followed by " hh:nn:ss".
        TMainform::NormalizeDateFormats(s);
        EXPECT_EQ(s.ShortDateFormat, QString::fromUtf16(n.shortFormat));
        EXPECT_EQ(s.LongDateFormat, QString::fromUtf16(n.shortFormat) + u" hh:nn:ss"_qs);
    }
}

// A report file as the only parameter: its folder, with a final "/", becomes the report folder,
// and the file becomes the current catalogue row.
TEST_F(ShellTest, ReportFileModeCaptionPreselectionAndVelmarixDataPath) {
    writeFile(reports() + u"/Auftrag.fr3"_qs, report(u"Müller"_qs, u"Aufträge"_qs));
    writeFile(reports() + u"/Bestand.fr3"_qs, report(u"Meier"_qs, u"Lager"_qs));
    // The data path comes from a settings file beside the program, key DATENPFAD in [Allgemein].
    writeFile(tmp.filePath(u"bin/Velmarix.ini"_qs), "[Allgemein]\r\nDATENPFAD=/daten/kelo.fdb\r\n");
    // The title is expected as "[folder/ - parent folder]". Rows come in name order, so Auftrag is
    // row 0, before Bestand.
    auto form = start({reports() + u"/Auftrag.fr3"_qs});
    EXPECT_EQ(form->RunMode(), TMainform::TRunMode::ReportFile);
    EXPECT_EQ(form->ReportPfad(), reports() + u'/');
    EXPECT_EQ(form->windowTitle(), u"KELO-Reportdesigner ["_qs + reports() + u"/ - Mandant1]"_qs);
    EXPECT_EQ(current(*form), u"Auftrag.fr3"_qs);
    EXPECT_EQ(form->DBGridEh1->CurrentRow(), 0);
    EXPECT_EQ(form->ED_Datenpfad->text(), u"/daten/kelo.fdb"_qs);
    EXPECT_EQ(form->DatenpfadText(), u"/daten/kelo.fdb"_qs);
    EXPECT_EQ(column(*form, 4), (QStringList{u"Müller"_qs, u"Meier"_qs}));
    EXPECT_EQ(column(*form, 3), (QStringList{u"Aufträge"_qs, u"Lager"_qs}));

    // No folder above: the caption's folder part stays empty; a missing folder lists nothing.
    auto top = start({u"/quandor-no-such-folder/Auftrag.fr3"_qs});
    // A file directly under the root has no folder above its own, so the part after " - " stays
    // empty. The folder does not exist, so the grid is empty.
    EXPECT_EQ(top->windowTitle(), u"KELO-Reportdesigner [/quandor-no-such-folder/ - ]"_qs);
    EXPECT_EQ(top->DBGridEh1->RowCount(), 0);
    // The name before the last folder is returned. For "/R/" and "R/" there is none, so the result
    // is empty.
    EXPECT_EQ(ParentFolderOf(u"/KELO/Mandant1/Reports/"_qs), u"Mandant1"_qs);
    EXPECT_EQ(ParentFolderOf(u"/R/"_qs), QString());
    EXPECT_EQ(ParentFolderOf(u"R/"_qs), QString());
}

TEST_F(ShellTest, ClipboardMatchcodeWithTwoMasks) {
    for (const char16_t* name :
         {u"AUF_Rechnung.fr3", u"auf_liste.fr3", u"LIEF.fr3", u"KUNDEN.FR3", u"AUF.txt"})
        writeFile(reports() + u'/' + QString::fromUtf16(name), report(u"x"_qs, u"y"_qs));
    // The clipboard holds key=value lines ending in CRLF. DateiFilter holds two masks separated by
    // ";".
    setClipboard(u"ReportName=*.fr3\r\nReportpfad="_qs + reports() +
                 u"\r\nDateiFilter=AUF*.fr3;LIEF*.fr3\r\n"_qs);
    // CLIPBOARD with MATCHCODE gives the reduced window: the second button bar, no menu bar and no
    // tab bar, with the Selektion page showing.
    auto form = start({u"CLIPBOARD"_qs, u"MATCHCODE"_qs});
    EXPECT_EQ(form->RunMode(), TMainform::TRunMode::ClipboardOpen);
    EXPECT_TRUE(form->MatchcodeMode());
    EXPECT_FALSE(form->PN_Btn1->isVisible());
    EXPECT_TRUE(form->PN_Btn2->isVisible());
    EXPECT_FALSE(form->menuBar()->isVisible());
    EXPECT_FALSE(form->PG_Control->tabBar()->isVisible());
    EXPECT_EQ(form->PG_Control->currentWidget(), form->TS_Selektion);
    EXPECT_EQ(form->ReportPfad(), reports() + u'/');
    EXPECT_EQ(form->DateiFilter(), u"AUF*.fr3;LIEF*.fr3"_qs);
    // Masks ignore case: auf_liste.fr3 matches AUF*.fr3.
    EXPECT_EQ(column(*form, 0),
              (QStringList{u"auf_liste.fr3"_qs, u"AUF_Rechnung.fr3"_qs, u"LIEF.fr3"_qs}));
    // AUF.txt fails the .fr3 part of the mask, and KUNDEN.FR3 matches neither mask. The order
    // above shows that the grid sorts without regard to case: auf_liste comes before AUF_Rechnung.
    EXPECT_EQ(form->GR_Reports->RowCount(), 3);

    // MATCHCODE as the first parameter: reduced window, no filter, every report.
    auto all = start({u"MATCHCODE"_qs});
    // Without CLIPBOARD the mode stays interactive and nothing is filtered. With no folder given,
    // the report folder falls back to the program's folder.
    EXPECT_TRUE(all->MatchcodeMode());
    EXPECT_TRUE(all->DateiFilter().isEmpty());
    EXPECT_EQ(all->RunMode(), TMainform::TRunMode::Interactive);
    EXPECT_EQ(all->ReportPfad(), tmp.filePath(u"bin/"_qs));
}

TEST_F(ShellTest, DateiFilterPiecesAndTheOpenMode) {
    for (const char16_t* name : {u"AUF_Rechnung.fr3", u"auf_liste.fr3", u"LIEF.fr3", u"KUNDEN.FR3"})
        writeFile(reports() + u'/' + QString::fromUtf16(name), report(u"x"_qs, u"y"_qs));
    struct Case {
        const char16_t* filter;
        int rows;
    };
    // Expected row counts. AUF*.fr3 finds two files and *rechnung* finds AUF_Rechnung once more,
    // so 2 + 1 = 3, with one file listed twice.
    const Case cases[] = {
        {u"AUF*.fr3;;LIEF*.fr3", 3}, // the empty piece adds nothing
        {u"AUF*.fr3;*rechnung*", 3}, // a file matching two masks is listed twice
        {u";", 0},                   // nothing but empty pieces: nothing is scanned
    };
    for (const Case& c : cases) {
        // Here lines end in LF only, and the parameters below are given in lower case.
        setClipboard(u"ReportName=*.FR3\nReportpfad="_qs + reports() +
                     u"/KUNDEN.FR3\nDateiFilter="_qs + QString::fromUtf16(c.filter) + u'\n');
        auto form = start({u"clipboard"_qs, u"matchcode"_qs});
        // A Reportpfad naming an existing file stands for its folder.
        EXPECT_EQ(form->ReportPfad(), reports() + u'/');
        EXPECT_EQ(form->DBGridEh1->RowCount(), c.rows)
            << QString::fromUtf16(c.filter).toStdString();
    }

    // egal.fr3 does not exist, yet the folder part is still taken. Reportname keeps only its file
    // name; its folder part is dropped.
    setClipboard(u"Reportpfad="_qs + reports() +
                 u"/egal.fr3\nReportname=/woanders/LIEF.fr3\nDatenpfad=/d/k.fdb\n"_qs);
    auto open = start({u"OPEN"_qs});
    EXPECT_EQ(open->RunMode(), TMainform::TRunMode::Open);
    EXPECT_FALSE(open->MatchcodeMode());
    EXPECT_EQ(open->ReportPfad(), reports() + u'/');
    EXPECT_EQ(open->ReportName(), u"LIEF.fr3"_qs);
    EXPECT_EQ(open->DatenpfadText(), u"/d/k.fdb"_qs);
    EXPECT_EQ(current(*open), u"LIEF.fr3"_qs);

    // A clipboard without text: no folder, so the program folder's catalogue.
    QGuiApplication::clipboard()->clear();
    // With no clipboard text, OPEN still opens and shows the window, working from the program's
    // folder.
    auto empty = start({u"OPEN"_qs});
    EXPECT_EQ(empty->RunMode(), TMainform::TRunMode::Open);
    EXPECT_EQ(empty->ReportPfad(), tmp.filePath(u"bin/"_qs));
    EXPECT_TRUE(empty->isVisible());
}

TEST_F(ShellTest, TreeFilterComparesWithCaseAndKeepsItWithoutDash) {
    for (const char16_t* name : {u"AUF_Rechnung.fr3", u"auf_liste.fr3", u"LIEF.fr3"})
        writeFile(reports() + u'/' + QString::fromUtf16(name), report(u"x"_qs, u"y"_qs));
    // Report.INI builds the tree. A tab indents "Statistik" under the AUF node. A "PREFIX-Text"
    // line filters the catalogue to names starting with that prefix.
    writeFile(reports() + u"/Report.INI"_qs,
              "* Alle\r\nAUF-Auftr\xc3\xa4ge\r\n\tStatistik\r\nLIEF-Lieferungen\r\n");
    // The file given at start chooses the tree node whose prefix it matches, and the catalogue is
    // filtered on that node.
    auto form = start({reports() + u"/LIEF.fr3"_qs});
    // Preselection found LIEF-Lieferungen and filtered on it.
    EXPECT_EQ(form->TV_Report->currentItem()->text(0), u"LIEF-Lieferungen"_qs);
    EXPECT_EQ(column(*form, 0), (QStringList{u"LIEF.fr3"_qs}));

    // The prefix is compared with case, so auf_liste.fr3 stays out of the AUF node.
    form->TV_Report->setCurrentItem(node(*form, u"AUF-Aufträge"_qs));
    EXPECT_EQ(column(*form, 0), (QStringList{u"AUF_Rechnung.fr3"_qs}));
    // "Statistik" has no dash and keeps its parent's filter. "* Alle" lists everything.
    form->TV_Report->setCurrentItem(node(*form, u"Statistik"_qs));
    EXPECT_EQ(column(*form, 0), (QStringList{u"AUF_Rechnung.fr3"_qs}));
    form->TV_Report->setCurrentItem(node(*form, u"* Alle"_qs));
    EXPECT_EQ(column(*form, 0),
              (QStringList{u"auf_liste.fr3"_qs, u"AUF_Rechnung.fr3"_qs, u"LIEF.fr3"_qs}));
}

TEST_F(ShellTest, PreselectionOutsideTheCaseSensitiveFilterStaysOnFirstRow) {
    for (const char16_t* name : {u"AUF_Rechnung.fr3", u"auf_liste.fr3", u"LIEF.fr3"})
        writeFile(reports() + u'/' + QString::fromUtf16(name), report(u"x"_qs, u"y"_qs));
    writeFile(reports() + u"/Report.INI"_qs, "* Alle\nAUF-Auftr\xc3\xa4ge\n");
    // The start file picks the AUF node, but the case-sensitive filter hides auf_liste.fr3. The
    // current record therefore stays on the first visible row.
    auto form = start({reports() + u"/auf_liste.fr3"_qs});
    EXPECT_EQ(form->TV_Report->currentItem()->text(0), u"AUF-Aufträge"_qs);
    EXPECT_EQ(column(*form, 0), (QStringList{u"AUF_Rechnung.fr3"_qs}));
    EXPECT_EQ(current(*form), u"AUF_Rechnung.fr3"_qs);
}

TEST_F(ShellTest, ThreeClicksOnGroesseSortAscendingDescendingAscending) {
    // Padding of 3000, 10 and 500 bytes makes a the largest and b the smallest, so ascending order
    // is b, c, a.
    writeFile(reports() + u"/a.fr3"_qs, report(u"x"_qs, u"y"_qs, 3000));
    writeFile(reports() + u"/b.fr3"_qs, report(u"x"_qs, u"y"_qs, 10));
    writeFile(reports() + u"/c.fr3"_qs, report(u"x"_qs, u"y"_qs, 500));
    auto form = start({reports() + u"/a.fr3"_qs});
    QHeaderView* header = form->DBGridEh1->horizontalHeader();
    // A click at the centre of the size column's title.
    const auto click = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          form->DBGridEh1->TitleRect(2).center());
    };
    const QStringList asc{u"b.fr3"_qs, u"c.fr3"_qs, u"a.fr3"_qs};
    const QStringList desc{u"a.fr3"_qs, u"c.fr3"_qs, u"b.fr3"_qs};
    // The first click sorts ascending and shows the Down marker, the second sorts descending with
    // Up, and the third ascends again. Other columns keep no marker.
    click();
    EXPECT_EQ(column(*form, 0), asc);
    EXPECT_EQ(form->DBGridEh1->Columns(2).SortMarker, TSortMarker::Down);
    EXPECT_EQ(current(*form), u"b.fr3"_qs); // back on the first row
    click();
    EXPECT_EQ(column(*form, 0), desc);
    EXPECT_EQ(form->DBGridEh1->Columns(2).SortMarker, TSortMarker::Up);
    click();
    EXPECT_EQ(column(*form, 0), asc);
    EXPECT_EQ(form->DBGridEh1->Columns(2).SortMarker, TSortMarker::Down);
    EXPECT_EQ(form->DBGridEh1->Columns(0).SortMarker, TSortMarker::None);
    // A size under 1000 is shown as the plain number.
    EXPECT_EQ(column(*form, 2).first(),
              QString::number(QFileInfo(reports() + u"/b.fr3"_qs).size()));
    const qint64 big = QFileInfo(reports() + u"/a.fr3"_qs).size();
    // Over 1000 the thousands are grouped with a dot and the rest padded to three digits. If a.fr3
    // had 3180 bytes, big - 3000 = 180 and the cell would read "3.180".
    EXPECT_EQ(column(*form, 2).last(), u"3.%1"_qs.arg(big - 3000, 3, 10, QChar(u'0')));
}

TEST_F(ShellTest, DataPathStaysEqualToTheEditAndDialogsSetItUp) {
    auto form = start({});
    form->ED_Datenpfad->clear();
    // Typed keys reach DatenpfadText one by one, so the two always agree.
    QTest::keyClicks(form->ED_Datenpfad, u"/daten/KELO.FDB"_qs);
    EXPECT_EQ(form->DatenpfadText(), u"/daten/KELO.FDB"_qs);
    {
        // The data path dialog carries its title and filter index 1, and the chosen file goes into
        // the edit field.
        DialogAnswer answer(u"/x/Lager.abs"_qs);
        form->Datenpfad->trigger();
        EXPECT_EQ(answer.title, u"Firebird-Datenbank/ABS-Datenbank"_qs);
        EXPECT_EQ(answer.filterIndex, 1);
    }
    EXPECT_EQ(form->ED_Datenpfad->text(), u"/x/Lager.abs"_qs);
    EXPECT_EQ(form->DatenpfadText(), u"/x/Lager.abs"_qs);
    {
        DialogAnswer answer(u"/y/Other.abs"_qs);
        // This menu entry opens the dialog as it was last set up. It sets only the second
        // connection's file name and leaves the data path as it was.
        form->ABSDatenbank1->trigger(); // as last set up; the data path stays
        EXPECT_EQ(answer.title, u"Firebird-Datenbank/ABS-Datenbank"_qs);
    }
    EXPECT_EQ(form->ABSDatabase.DatabaseFileName(), u"/y/Other.abs"_qs);
    EXPECT_EQ(form->DatenpfadText(), u"/x/Lager.abs"_qs);

    writeFile(reports() + u"/x.fr3"_qs, report(u"a"_qs, u"b"_qs));
    writeFile(reports() + u"/y.fr3"_qs, report(u"a"_qs, u"b"_qs));
    {
        // Report selection uses filter index 2. Picking a file makes its folder the report folder
        // and its name the current row.
        DialogAnswer answer(reports() + u"/y.fr3"_qs);
        form->SelectReportDir->trigger();
        EXPECT_EQ(answer.title, u"Report-Dateien"_qs);
        EXPECT_EQ(answer.filterIndex, 2);
    }
    EXPECT_EQ(form->windowTitle(), u"KELO-Reportdesigner ["_qs + reports() + u"/ - ]"_qs);
    EXPECT_EQ(current(*form), u"y.fr3"_qs);
    {
        // A cancelled dialog changes neither the report name nor the current row.
        DialogAnswer cancelled(reports() + u"/x.fr3"_qs, false);
        form->SelectReportDir->trigger();
    }
    EXPECT_EQ(form->ReportName(), u"y.fr3"_qs);
}

namespace {
// What the shared file dialog shows when it opens: its folder, the files it lists, the name
// field, a label.
struct ShownDialog {
    // Absolute path of the folder the dialog opened in.
    QString folder;
    QStringList files;
    QString nameField;
    QString nameLabel;
    QStringList details; // size and date of the first file by name, as the details show them
};
// Builds and shows the real dialog, then reads Qt's non-native file dialog through the object
// names of its children. Listed names are sorted without regard to case.
ShownDialog showDialog(const TOpenDialog& d) {
    const std::unique_ptr<QFileDialog> dlg = d.Build(nullptr);
    dlg->show();
    ShownDialog shown;
    shown.folder = dlg->directory().absolutePath();
    auto* view = dlg->findChild<QListView*>(u"listView"_qs);
    // Counts the rows under the list view's root and returns no names when the view was not found.
    const auto listed = [&] {
        QStringList names;
        for (int r = 0; view && r < view->model()->rowCount(view->rootIndex()); ++r)
            names << view->model()->index(r, 0, view->rootIndex()).data().toString();
        names.sort(Qt::CaseInsensitive);
        return names;
    };
    // The file system model lists the folder in the background.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !listed().isEmpty(); }, 3000));
    QTest::qWait(50);
    shown.files = listed();
    // Finds the first listed file by name and reads its columns 1 and 3 of the file system model,
    // which are its size and its date of change.
    for (int r = 0;
         view && !shown.files.isEmpty() && r < view->model()->rowCount(view->rootIndex()); ++r)
        if (view->model()->index(r, 0, view->rootIndex()).data() == shown.files.first())
            for (const int column : {1, 3})
                shown.details
                    << view->model()->index(r, column, view->rootIndex()).data().toString();
    if (auto* edit = dlg->findChild<QLineEdit*>(u"fileNameEdit"_qs)) shown.nameField = edit->text();
    if (auto* label = dlg->findChild<QLabel*>(u"fileNameLabel"_qs)) shown.nameLabel = label->text();
    return shown;
}
} // namespace

TEST_F(ShellTest, FileDialogsAreGermanStartInTheirFolderAndListOnlyTheirFilter) {
    // German Qt texts give labels such as "Datei&name:" and German number and date forms in the
    // file list.
    InstallGermanQtTexts();
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = tmp.filePath(u"home"_qs);
    writeFile(home + u"/privat.fdb"_qs, "x");
    // HOME points at a temporary folder. A dialog that finds no usable folder opens there, where
    // privat.fdb shows it.
    qputenv("HOME", QFile::encodeName(home));
    const QString data = tmp.filePath(u"Daten"_qs);
    for (const char16_t* name : {u"KELO.FDB", u"lager.abs", u"notiz.txt", u"Auftrag.fr3"})
        writeFile(data + u'/' + QString::fromUtf16(name), "x");
    // KELO.FDB is rewritten with 2100 bytes. 2100 / 1024 is about 2.05, hence the "2,05 kB"
    // expected below.
    writeFile(data + u"/KELO.FDB"_qs, QByteArray(2100, 'x'));
    writeFile(reports() + u"/Rechnung.FR3"_qs, report(u"a"_qs, u"b"_qs));
    writeFile(reports() + u"/liste.txt"_qs, "x");
    auto form = start({reports() + u"/Rechnung.FR3"_qs});

    std::vector<ShownDialog> shown;
    TOpenDialog::SetResponder([&](TOpenDialog& d) {
        shown.push_back(showDialog(d));
        // The first call picks the report, the second the database. From the third call on it
        // returns false, so the three home cases cancel and do not change the data path.
        d.FileName = shown.size() == 1 ? reports() + u"/Rechnung.FR3"_qs : data + u"/KELO.FDB"_qs;
        return shown.size() <= 2;
    });
    form->SelectReportDir->trigger(); // the report dialog: in the report folder
    form->ED_Datenpfad->setText(data + u"/KELO.FDB"_qs);
    // Opens in the data path's folder. The filter lists only the two database kinds, so the .txt
    // and .fr3 files there stay hidden.
    form->Datenpfad->trigger(); // the data path's folder, no report name carried over
    struct Case {
        QString datenpfad;
        QString folder;
    };
    // An empty path, a path in a missing folder and a server path all offer no local folder, so
    // the dialog opens in HOME.
    const Case homeCases[] = {{QString(), home},
                              {tmp.filePath(u"fehlt/KELO.FDB"_qs), home},
                              {u"server:/daten/KELO.FDB"_qs, home}};
    for (const Case& c : homeCases) {
        form->ED_Datenpfad->setText(c.datenpfad);
        form->Datenpfad->trigger();
    }
    TOpenDialog::SetResponder({});
    qputenv("HOME", savedHome);

    // One dialog for the report, one for the data path, and three for the home cases.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].folder, reports());
    EXPECT_EQ(shown[0].files, QStringList{u"Rechnung.FR3"_qs});
    EXPECT_EQ(shown[0].nameField, QString());
    EXPECT_EQ(shown[0].nameLabel, u"Datei&name:"_qs);
    EXPECT_EQ(shown[1].folder, data);
    EXPECT_EQ(shown[1].files, (QStringList{u"KELO.FDB"_qs, u"lager.abs"_qs}));
    EXPECT_EQ(shown[1].nameField, QString());
    // Sizes and dates in German whatever the system's locale.
    ASSERT_EQ(shown[1].details.size(), 2);
    EXPECT_EQ(shown[1].details[0], u"2,05 kB"_qs);
    EXPECT_TRUE(QRegularExpression(u"^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$"_qs)
                    .match(shown[1].details[1])
                    .hasMatch())
        << shown[1].details[1].toStdString();
    for (size_t i = 0; i < std::size(homeCases); ++i)
        EXPECT_EQ(shown[2 + i].folder, homeCases[i].folder) << homeCases[i].datenpfad.toStdString();
    EXPECT_EQ(shown[2].files, QStringList{u"privat.fdb"_qs});
}

namespace {
// The Alt+letter of a caption ("" when it has none).
QString altLetter(const QString& caption) {
    // Returns for example "Alt+D" for "&Datei", and an empty text when the caption has no marked
    // letter.
    return QKeySequence::mnemonic(caption).toString();
}

// Captions that answer Alt+letter while one page shows: menus, buttons, tabs, labels.
QStringList visibleCaptions(const TMainform& form) {
    QStringList captions;
    if (form.menuBar()->isVisible())
        for (QAction* a : form.menuBar()->actions())
            captions << a->text();
    // Buttons with a caption (not the grids' corner or the tab bar's scroll arrows).
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
        if (b->isVisibleTo(const_cast<TMainform*>(&form)) && !b->text().isEmpty())
            captions << b->text();
    for (QLabel* l : form.findChildren<QLabel*>())
        if (l->buddy() && l->isVisibleTo(const_cast<TMainform*>(&form))) captions << l->text();
    if (form.PG_Control->tabBar()->isVisible())
        for (int i = 0; i < form.PG_Control->count(); ++i)
            captions << form.PG_Control->tabText(i);
    return captions;
}

// The widgets Tab visits, in order, from the first one of the window.
QStringList tabOrder(TMainform& form, QWidget* first) {
    // Follows the focus chain from first and keeps widgets that Tab can stop on: visible, enabled,
    // taking Tab focus and not passing focus on to a proxy. Unnamed widgets are listed by class.
    // The walk stops when it comes back to first or after 40 names.
    QStringList names;
    QWidget* w = first;
    do {
        if (w->isVisibleTo(&form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            names << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
        w = w->nextInFocusChain();
    } while (w && w != first && names.size() < 40);
    return names;
}
} // namespace

TEST_F(ShellTest, EveryMenuAndButtonHasItsOwnAltLetter) {
    auto form = start({});
    // On each page, every caption needs an Alt letter. removeDuplicates returns how many it
    // removed, so 0 means all letters differ.
    for (QWidget* page : {form->TS_Tabelle, form->TS_Selektion}) {
        form->PG_Control->setCurrentWidget(page);
        const QStringList captions = visibleCaptions(*form);
        QStringList letters;
        for (const QString& c : captions) {
            EXPECT_FALSE(altLetter(c).isEmpty()) << c.toStdString();
            letters << altLetter(c);
        }
        EXPECT_EQ(letters.removeDuplicates(), 0) << captions.join(u'|').toStdString();
        EXPECT_GE(captions.size(), 12);
    }
    // Inside each menu too.
    for (QAction* m : form->menuBar()->actions()) {
        if (!m->menu()) continue;
        QStringList letters;
        for (QAction* a : m->menu()->actions()) {
            EXPECT_FALSE(altLetter(a->text()).isEmpty()) << a->text().toStdString();
            letters << altLetter(a->text());
        }
        EXPECT_EQ(letters.removeDuplicates(), 0);
    }

    // Each letter reaches its action; the designer from its button and from the menu bar.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->PG_Control->setCurrentWidget(form->TS_Tabelle);
    // Answers any message box the triggered actions might show, so nothing waits for a user.
    const Messages messages;
    QSignalSpy designer(form->Reportdesigner, &QAction::triggered);
    // A button's letter clicks it after a short press animation.
    QTest::keyClick(form.get(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return designer.count() == 1; }, 2000));
    // Alt+G reaches the designer a second time, and the count must rise to 2.
    QTest::keyClick(form.get(), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return designer.count() == 2; }, 2000));
    // The load action's file dialog is cancelled at once.
    const DialogAnswer cancel(QString(), false);
    QSignalSpy load(form->SelectReportDir, &QAction::triggered);
    QTest::keyClick(form.get(), Qt::Key_R, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return load.count() == 1; }, 2000));
    // The pause lets any late trigger arrive, so the counts show that each key fired only its own
    // action, once.
    QTest::qWait(300);
    EXPECT_EQ(designer.count(), 2);
    EXPECT_EQ(load.count(), 1);

    // The reduced window's captions must have their own distinct letters too.
    auto reduced = start({u"MATCHCODE"_qs});
    QStringList letters;
    for (const QString& c : visibleCaptions(*reduced)) {
        EXPECT_FALSE(altLetter(c).isEmpty()) << c.toStdString();
        letters << altLetter(c);
    }
    EXPECT_EQ(letters.removeDuplicates(), 0) << letters.join(u'|').toStdString();
}

TEST_F(ShellTest, EveryActionShowsItsFittingIcon) {
    auto form = start({});
    // Icons are compared as their rendered 16 by 16 images.
    const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    struct Case {
        QAction* action;
        const char16_t* icon;
    };
    const Case cases[] = {
        {form->Neu, u"document-new"},
        {form->SelectReportDir, u"document-open"},
        {form->Datenpfad, u"server-database"},
        {form->Reportdesigner, u"document-edit"},
        {form->Preview, u"document-print-preview"},
        {form->Drucken, u"document-print"},
        {form->acBeenden, u"application-exit"},
        {form->ABSDatenbank1, u"drive-harddisk"},
        {form->Reportverzeichnis1, u"folder"},
        {form->BT_Refresh, u"view-refresh"},
        {form->Versionsinfo1, u"help-about"},
    };
    std::vector<QImage> shown;
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.icon);
        // Each action must show the program's icon for its name, and differ from every action
        // checked before it.
        EXPECT_EQ(image(c.action->icon()), image(ProgramIcon(name))) << name.toStdString();
        // Each action looks different from the others.
        for (const QImage& other : shown)
            EXPECT_NE(image(c.action->icon()), other) << name.toStdString();
        shown.push_back(image(c.action->icon()));
    }
    // Printing shows a printer, not the style's disk.
    EXPECT_NE(image(form->Drucken->icon()), image(ProgramIcon(u"document-save"_qs)));
    EXPECT_EQ(image(form->BT_SelLaden->icon()), image(ProgramIcon(u"document-open"_qs)));
    EXPECT_EQ(image(form->BT_Selspeichern->icon()), image(ProgramIcon(u"document-save"_qs)));
    // The picture shows the trash icon at 32 by 32.
    EXPECT_EQ(form->Image1->pixmap().toImage(),
              ProgramIcon(u"user-trash"_qs).pixmap(32, 32).toImage());
}

TEST_F(ShellTest, KeyboardReachesEverything) {
    testdb::TempDatabase db(testdb::TempDatabase::Content::Empty);
    writeFile(reports() + u"/a.fr3"_qs, report(u"x"_qs, u"y"_qs));
    auto form = start({reports() + u"/a.fr3"_qs});
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // Tab goes along the button bar, then into the page, left to right.
    auto* first = form->PN_Btn1->findChildren<QToolButton*>().first();
    // Five tool buttons of the bar, then the data path field, its button, the indicator, the tab
    // bar, the tree and the grid.
    EXPECT_EQ(
        tabOrder(*form, first),
        (QStringList{u"QToolButton"_qs, u"QToolButton"_qs, u"QToolButton"_qs, u"QToolButton"_qs,
                     u"QToolButton"_qs, u"ED_Datenpfad"_qs, u"SB_OpenDB"_qs, u"LB_Anzeige"_qs,
                     u"qt_tabwidget_tabbar"_qs, u"TV_Report"_qs, u"DBGridEh1"_qs}));

    // Alt+T (the label "Datenpfad") goes to the field; Enter there connects.
    QTest::keyClick(form.get(), Qt::Key_T, Qt::AltModifier);
    // Alt+T is the letter of the "Datenpfad" label, so focus moves to its buddy.
    EXPECT_EQ(QApplication::focusWidget(), form->ED_Datenpfad);
    form->ED_Datenpfad->setText(db.path());
    // Return in the field connects to the database named there, and the indicator turns green.
    QTest::keyClick(form->ED_Datenpfad, Qt::Key_Return);
    EXPECT_TRUE(form->IB_Main.Connected());
    EXPECT_TRUE(form->IndicatorGreen());
    // Space on the indicator disconnects.
    form->LB_Anzeige->setFocus();
    // Space on the focused indicator works like a click and disconnects.
    QTest::keyClick(form->LB_Anzeige, Qt::Key_Space);
    EXPECT_FALSE(form->IB_Main.Connected());
    EXPECT_FALSE(form->IndicatorGreen());

    // F5 reloads the report folder: a new file shows up.
    writeFile(reports() + u"/b.fr3"_qs, report(u"x"_qs, u"y"_qs));
    // F5 rescans the folder, so b.fr3 written just above appears as the second row.
    QTest::keyClick(form.get(), Qt::Key_F5);
    EXPECT_EQ(form->DBGridEh1->RowCount(), 2);

    // F10 opens the menu bar on its first menu.
    QTest::keyClick(form.get(), Qt::Key_F10);
    // F10 makes the first menu the menu bar's active entry.
    EXPECT_EQ(form->menuBar()->activeAction(), form->menuBar()->actions().first());
    // Escape closes an open popup, or otherwise goes to the window, so no menu stays open after
    // the test.
    QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                      : static_cast<QWidget*>(form.get()),
                    Qt::Key_Escape);
}

TEST_F(ShellTest, AtTheMinimumSizeNothingOverlapsOrIsCut) {
    writeFile(reports() + u"/Auftragsbestaetigung_mit_Lieferadresse_2024.fr3"_qs,
              report(u"x"_qs, u"y"_qs));
    struct Case {
        QStringList params;
        QSize size;
        bool compact;
    };
    // The full size keeps the normal button bar. At the minimum size the normal bar turns compact,
    // while the reduced window's bar does not.
    const Case cases[] = {
        {{reports() + u"/a.fr3"_qs}, QSize(850, 572), false},
        {{reports() + u"/a.fr3"_qs}, QSize(450, 300), true},
        {{u"MATCHCODE"_qs}, QSize(450, 300), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params.join(u' ').toStdString() + " " + std::to_string(c.size.width()));
        auto form = start(c.params);
        form->resize(c.size);
        QCoreApplication::processEvents();
        EXPECT_EQ(form->size(), c.size);
        // In matchcode mode the second bar is the visible one.
        auto* bar = static_cast<TButtonBar*>(form->MatchcodeMode() ? form->PN_Btn2 : form->PN_Btn1);
        EXPECT_EQ(bar->Compact(), c.compact);
        std::vector<QWidget*> parts;
        // Only the bar's own visible children are compared. Each must lie inside the bar and must
        // not overlap any other.
        for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) parts.push_back(w);
        ASSERT_GE(parts.size(), 3u);
        for (size_t i = 0; i < parts.size(); ++i) {
            const QRect r = parts[i]->geometry();
            EXPECT_TRUE(bar->rect().contains(r)) << parts[i]->objectName().toStdString();
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(r.intersects(parts[j]->geometry()))
                    << parts[i]->objectName().toStdString() << " / "
                    << parts[j]->objectName().toStdString();
            // A tool button either shows its whole caption, by being at least as wide as its size
            // hint, or shows only its icon, which must not be empty.
            if (auto* b = qobject_cast<QToolButton*>(parts[i])) {
                // A caption fits whole, or the button shows only its icon.
                if (b->toolButtonStyle() == Qt::ToolButtonIconOnly) {
                    EXPECT_FALSE(b->icon().isNull()) << b->text().toStdString();
                } else {
                    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                }
            }
        }
        // The reduced window has no data path field. Otherwise the field must fit a typical
        // database path.
        if (!form->MatchcodeMode()) {
            EXPECT_GE(form->ED_Datenpfad->width(),
                      form->ED_Datenpfad->fontMetrics().horizontalAdvance(u"/daten/KELO.FDB"_qs));
        }
        // On every page each control gets at least the room it needs.
        for (QWidget* page : {form->TS_Tabelle, form->TS_Selektion}) {
            // Pages lay out only when shown, so each one is made current and its events processed
            // before it is measured.
            form->PG_Control->setCurrentWidget(page);
            QCoreApplication::processEvents();
            // Each visible widget on the page must be at least its minimum size hint in both width
            // and height.
            for (QWidget* w : page->findChildren<QWidget*>()) {
                // Scroll bars and headers of the grids size themselves by their rows.
                if (!w->isVisible() || qobject_cast<QScrollBar*>(w) ||
                    qobject_cast<QHeaderView*>(w) || w->inherits("QSplitterHandle"))
                    continue;
                const QSize least = w->minimumSizeHint();
                EXPECT_GE(w->width(), least.width())
                    << w->objectName().toStdString() << " " << w->metaObject()->className();
                EXPECT_GE(w->height(), least.height())
                    << w->objectName().toStdString() << " " << w->metaObject()->className();
            }
        }
    }
}

TEST_F(ShellTest, TheSelectionPagesListKeepsBothEndsOfALongNameAndTipsTheWholeName) {
    const QString name = u"Auftragsbestaetigung_mit_Lieferadresse_2024.fr3"_qs;
    writeFile(reports() + u'/' + name, report(u"x"_qs, u"y"_qs));
    auto form = start({reports() + u'/' + name});
    form->PG_Control->setCurrentWidget(form->TS_Selektion);
    // The long name is shortened in the middle, so its start and its .fr3 stay visible, and the
    // tooltip carries the whole name.
    EXPECT_EQ(form->GR_Reports->textElideMode(), Qt::ElideMiddle);
    const QModelIndex cell = form->GR_Reports->model()->index(0, 0);
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), name);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), name);
}

TEST(DataPath, FirebirdByExtensionOrServerPrefix) {
    struct Case {
        const char16_t* path;
        bool firebird;
    };
    // A .FDB or .gdb extension in either case, or a "host:" or "host/port:" prefix, marks
    // Firebird, even when an .abs file follows the prefix. Other extensions and an empty path do
    // not.
    const Case cases[] = {{u"/d/KELO.FDB", true},   {u"/d/kelo.gdb", true},
                          {u"server:kelo", true},   {u"srv/3051:/d/x.abs", true},
                          {u"/d/Lager.abs", false}, {u"/d/x.RDB", false},
                          {u"/d/x.PDP", false},     {u"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsFirebirdDataPath(QString::fromUtf16(c.path)), c.firebird)
            << QString::fromUtf16(c.path).toStdString();
}

TEST_F(ShellTest, IndicatorTogglesARealConnection) {
    testdb::TempDatabase db(testdb::TempDatabase::Content::Empty);
    auto form = start({});
    Messages messages;
    EXPECT_FALSE(form->IndicatorGreen());
    form->ED_Datenpfad->setText(db.path());
    // A click on the indicator connects, the next click disconnects, and LB_AnzeigeClick does the
    // same. None of these shows a message.
    QTest::mouseClick(form->LB_Anzeige, Qt::LeftButton);
    EXPECT_TRUE(form->IB_Main.Connected());
    EXPECT_EQ(form->IB_Main.DatabaseName(), db.path());
    EXPECT_TRUE(form->IndicatorGreen());
    QTest::mouseClick(form->LB_Anzeige, Qt::LeftButton);
    EXPECT_FALSE(form->IB_Main.Connected());
    EXPECT_FALSE(form->IndicatorGreen());
    form->LB_AnzeigeClick();
    EXPECT_TRUE(form->IB_Main.Connected());
    EXPECT_TRUE(form->IndicatorGreen());
    EXPECT_TRUE(messages.texts.isEmpty());

    // Same name: the connection stays. Another spelling is another file on Linux.
    EXPECT_TRUE(form->OpenDatabase());
    // Opening the name already connected keeps the connection.
    EXPECT_TRUE(form->IB_Main.Connected());
    // Only the case of the file name differs. It is another, missing file, so the open fails with
    // exactly one message and leaves the connection closed.
    const QString otherCase = QFileInfo(db.path()).absolutePath() + u"/kelo.fdb"_qs;
    form->ED_Datenpfad->setText(otherCase);
    EXPECT_FALSE(form->OpenDatabase());
    EXPECT_FALSE(form->IB_Main.Connected());
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_FALSE(form->IndicatorGreen());

    // The indicator follows the connection itself, whoever opens or closes it.
    form->IB_Main.setDatabaseName(db.path());
    // Opening and closing the connection directly also moves the indicator and its tooltip,
    // without going through the window.
    form->IB_Main.Open();
    EXPECT_TRUE(form->IndicatorGreen());
    EXPECT_TRUE(form->LB_Anzeige->toolTip().contains(u"grün = verbunden"_qs));
    EXPECT_TRUE(form->LB_Anzeige->toolTip().endsWith(u"Verbunden mit "_qs + db.path()));
    form->IB_Main.Close();
    EXPECT_FALSE(form->IndicatorGreen());
    EXPECT_FALSE(form->LB_Anzeige->toolTip().contains(u"Verbunden mit"_qs));
    // A data path of the other kind closes the Firebird connection: red at once.
    form->ED_Datenpfad->setText(db.path());
    // After a Firebird connection, a data path of the second kind closes it. OpenDatabase still
    // reports success.
    ASSERT_TRUE(form->OpenDatabase());
    form->ED_Datenpfad->setText(tmp.filePath(u"fehlt.abs"_qs));
    EXPECT_TRUE(form->OpenDatabase());
    EXPECT_FALSE(form->IB_Main.Connected());
    EXPECT_FALSE(form->IndicatorGreen());

    // The window's transaction is rolled back and the connection closed on close.
    form->ED_Datenpfad->setText(db.path());
    // Closing the window with a transaction open must roll it back and disconnect.
    ASSERT_TRUE(form->OpenDatabase());
    form->pFIBTransaction1.StartTransaction();
    form->close();
    EXPECT_FALSE(form->pFIBTransaction1.Active());
    EXPECT_FALSE(form->IB_Main.Connected());
}

TEST_F(ShellTest, ABrokenConnectionTurnsTheIndicatorRedUntilItIsOpenedAnew) {
    testdb::TempDatabase db(testdb::TempDatabase::Content::Empty);
    auto form = start({});
    Messages messages;
    form->ED_Datenpfad->setText(db.path());
    // Runs one statement on the window's connection and returns the first column of the first row.
    // With no row it returns an empty Variant.
    const auto run = [&form](const QString& sql) {
        const std::unique_ptr<TDbStatement> st = form->IB_Main.NewStatement();
        st->SetSQL(sql);
        st->Execute();
        const Variant first = st->Next() ? st->Value(0) : Variant();
        st->Close();
        return first;
    };
    struct Case {
        const char* how;
        std::function<void(TMainform&)> reconnect;
    };
    const Case cases[] = {
        {"click on the indicator",
         [](TMainform& f) { QTest::mouseClick(f.LB_Anzeige, Qt::LeftButton); }},
        {"an action that opens the database", [](TMainform& f) { f.OpenDatabase(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(form->OpenDatabase());
        ASSERT_TRUE(form->IndicatorGreen());
        // An administrator ends the window's attachment.
        const Variant id = run(u"select current_connection from RDB$DATABASE"_qs);
        {
            // A second connection deletes the window's row from MON$ATTACHMENTS, which ends that
            // attachment on the server.
            testdb::Connection admin(db.path());
            admin.exec(u"delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :ID"_qs,
                       {{u"ID"_qs, id}});
            admin.tr->Commit();
        }
        // Nothing has used the connection yet, so the indicator still shows green.
        EXPECT_TRUE(form->IndicatorGreen()); // nobody knows yet
        // The first statement that fails on the lost connection turns the indicator red and
        // explains the loss in the tooltip.
        EXPECT_THROW(run(u"select 1 from RDB$DATABASE"_qs), Exception);
        EXPECT_FALSE(form->IndicatorGreen());
        EXPECT_TRUE(
            form->LB_Anzeige->toolTip().contains(u"Die Verbindung mit "_qs + db.path() +
                                                 u" ist abgebrochen; ein Klick verbindet neu."_qs))
            << form->LB_Anzeige->toolTip().toStdString();
        EXPECT_TRUE(form->LB_Anzeige->toolTip().contains(u"Verbindung zum Datenbankserver"_qs));

        // Both paths must open a new attachment that works, with no message box along the way.
        c.reconnect(*form);
        EXPECT_TRUE(form->IndicatorGreen());
        EXPECT_EQ(run(u"select 1 from RDB$DATABASE"_qs).toInt(), 1);
        EXPECT_TRUE(form->LB_Anzeige->toolTip().endsWith(u"Verbunden mit "_qs + db.path()));
    }
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
}

TEST_F(ShellTest, MissingDatabasesAndTheSecondKind) {
    auto form = start({});
    Messages messages;
    form->ED_Datenpfad->setText(tmp.filePath(u"fehlt/KELO.FDB"_qs));
    // A missing Firebird file shows one message and stays red.
    form->LB_AnzeigeClick();
    EXPECT_FALSE(form->IB_Main.Connected());
    EXPECT_FALSE(form->IndicatorGreen());
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_FALSE(messages.texts.first().isEmpty());

    // A missing file of the second kind opens nothing and says nothing.
    form->ED_Datenpfad->setText(tmp.filePath(u"Lager.abs"_qs));
    // A missing file of the second kind counts as success, shows nothing, and only records the
    // file name. An empty path also shows nothing.
    EXPECT_TRUE(form->OpenDatabase());
    EXPECT_FALSE(form->ABSDatabase.Connected());
    EXPECT_EQ(form->ABSDatabase.DatabaseFileName(), tmp.filePath(u"Lager.abs"_qs));
    EXPECT_FALSE(form->IndicatorGreen());
    form->ED_Datenpfad->clear();
    EXPECT_TRUE(form->OpenDatabase());
    EXPECT_EQ(messages.texts.size(), 1);

    {
        // The file gets a table, because a freshly created empty file does not count as a database
        // yet.
        TABSDatabase created;
        created.setDatabaseFileName(tmp.filePath(u"Lager.abs"_qs));
        created.CreateDatabase();
        created.ExecSQL(u"CREATE TABLE LAGER (NR INTEGER)"_qs); // an empty file is no database yet
    }
    // The indicator connects and disconnects the second kind just as it does Firebird, with no new
    // message.
    form->ED_Datenpfad->setText(tmp.filePath(u"Lager.abs"_qs));
    form->LB_AnzeigeClick();
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(form->ABSDatabase.Connected());
    EXPECT_TRUE(form->IndicatorGreen());
    form->LB_AnzeigeClick();
    EXPECT_FALSE(form->ABSDatabase.Connected());
    EXPECT_FALSE(form->IndicatorGreen());
}

TEST_F(ShellTest, SettingsRoundTripKeepsOtherKeys) {
    // The settings file beside the program has a leading comment, a foreign section, and an extra
    // key in [Datenbank].
    const QString ini = tmp.filePath(u"bin/quandor.INI"_qs);
    writeFile(ini, "; "
                   "Einstellungen\r\n[Drucker]\r\nStandard=Laser1\r\n[Datenbank]\r\nName=/alt/"
                   "KELO.FDB\r\nExtra=1\r\n");
    {
        auto form = start({});
        // [Datenbank] Name fills the data path field at start, and the field's text is written
        // back on close.
        EXPECT_EQ(form->SettingsFileName(), ini);
        EXPECT_EQ(form->ED_Datenpfad->text(), u"/alt/KELO.FDB"_qs);
        form->ED_Datenpfad->setText(u"/neu/KELO.FDB"_qs);
        form->close();
    }
    // Only Name changed. The other keys and the leading comment survive the write.
    TIniFile file(ini);
    EXPECT_EQ(file.ReadString(u"Datenbank"_qs, u"Name"_qs), u"/neu/KELO.FDB"_qs);
    EXPECT_EQ(file.ReadString(u"Datenbank"_qs, u"Extra"_qs), u"1"_qs);
    EXPECT_EQ(file.ReadString(u"Drucker"_qs, u"Standard"_qs), u"Laser1"_qs);
    EXPECT_TRUE(readFile(ini).startsWith("; Einstellungen"));

    // A data path given by the host wins over the stored one at start.
    setClipboard(u"Reportpfad=/r/\nDatenpfad=/host/K.FDB\n"_qs);
    // A data path from the clipboard overrides the stored one in the field.
    auto open = start({u"OPEN"_qs});
    EXPECT_EQ(open->ED_Datenpfad->text(), u"/host/K.FDB"_qs);
}

TEST(SettingsFile, BesideTheProgramOrInTheConfigFolder) {
    // The settings file sits beside the program. The examples fix the naming: a name without
    // extension gets ".INI", "Report.Exe.EXE" becomes "Report.INI.INI", and a ".ini" name keeps it
    // and gets ".INI" added.
    EXPECT_EQ(ProgramSettingsFile(u"/opt/q/quandor"_qs, true), u"/opt/q/quandor.INI"_qs);
    EXPECT_EQ(ProgramSettingsFile(u"/opt/q/Report.Exe.EXE"_qs, true), u"/opt/q/Report.INI.INI"_qs);
    EXPECT_EQ(ProgramSettingsFile(u"/opt/q/quandor.ini"_qs, true), u"/opt/q/quandor.ini.INI"_qs);
    // Away from the program, the file goes to XDG_CONFIG_HOME/quandor/. The variable is restored,
    // or unset when it had no value, so other tests see the old environment.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/u/.cfg");
    EXPECT_EQ(ProgramSettingsFile(u"/usr/bin/quandor"_qs, false),
              u"/home/u/.cfg/quandor/quandor.INI"_qs);
    if (saved.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(ShellTest, UnreadableSettingsNeitherCrashNorGetLost) {
    // A folder where the file should be: nothing to read, and nothing may replace it.
    const QString ini = tmp.filePath(u"bin/quandor.INI"_qs);
    // A folder takes the settings file's place. Nothing can be read, and closing must not remove
    // or replace it.
    QDir().mkpath(ini + u"/inhalt"_qs);
    {
        auto form = start({});
        EXPECT_TRUE(form->ED_Datenpfad->text().isEmpty());
        form->ED_Datenpfad->setText(u"/neu.fdb"_qs);
        form->close();
    }
    EXPECT_TRUE(QFileInfo(ini + u"/inhalt"_qs).isDir());
    QDir(ini).removeRecursively();

    // Binary junk around the settings: read past, written back with the junk kept.
    writeFile(ini,
              QByteArray("\x00\xff\xfe junk\r\n[Datenbank]\r\nName=/alt.fdb\r\n\x01\x02\r\n", 40));
    // The junk file written above is given an explicit length of 40 because it starts with a NUL
    // byte. The 40 bytes end after the two control bytes, before the last line break. The Name
    // inside is read, written back unchanged, and the junk is kept.
    auto form = start({});
    EXPECT_EQ(form->ED_Datenpfad->text(), u"/alt.fdb"_qs);
    form->close();
    EXPECT_EQ(TIniFile(ini).ReadString(u"Datenbank"_qs, u"Name"_qs), u"/alt.fdb"_qs);
    EXPECT_TRUE(readFile(ini).contains("junk"));
}

TEST_F(ShellTest, ClipboardTextBeyondItsLimitIsAnErrorNotARun) {
    // The header lines plus exactly kMaxClipboardText more characters put the text over the limit.
    setClipboard(u"Reportpfad="_qs + reports() + u"\nDatenpfad=/host/K.FDB\n"_qs +
                 QString(kMaxClipboardText, u'x'));
    // CLIPBOARD: a batch run that ends with the message in the error file.
    {
        // In batch mode the error goes to bin/QUANDOR.ER3 under the _XXX_ heading, and the exit
        // code reports written errors.
        auto form = start({u"CLIPBOARD"_qs});
        EXPECT_EQ(form->RunMode(), TMainform::TRunMode::Batch);
        EXPECT_EQ(form->ExitCode(), ErrorsWrittenExitCode);
    }
    const QByteArray written = readFile(tmp.filePath(u"bin/QUANDOR.ER3"_qs));
    EXPECT_TRUE(written.startsWith("\r\n_XXX_\r\nDer Text der Zwischenablage ist mit 64 Mio. "
                                   "Zeichen zu lang (h\xf6"
                                   "chstens 64 Mio. Zeichen)\r\n"))
        << written.constData();
    // OPEN: the error box, then the window as without clipboard text.
    ClearHeadlessQuestions();
    // In OPEN the error is one question box. The window then opens as without clipboard text, so
    // no data path is taken.
    auto open = start({u"OPEN"_qs});
    ASSERT_EQ(HeadlessQuestions().size(), 1u);
    EXPECT_TRUE(HeadlessQuestions()[0].text.startsWith(u"Der Text der Zwischenablage"_qs));
    EXPECT_EQ(open->RunMode(), TMainform::TRunMode::Open);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->ED_Datenpfad->text(), QString());
    // Up to the limit the text is read.
    TStringList list;
    // Exactly at the limit the text is read. The key "Datenpfad=" has 10 characters, so the value
    // is the limit minus 10.
    ReadClipboardText(u"Datenpfad=/host/"_qs.leftJustified(kMaxClipboardText, u'x'), list);
    EXPECT_EQ(list.Values(u"Datenpfad"_qs).size(), kMaxClipboardText - 10);
    // One character over the limit throws and leaves the list empty.
    EXPECT_THROW(ReadClipboardText(QString(kMaxClipboardText + 1, u' '), list), Exception);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ShellTest, BatchModesRunTheListAndEndWithItsVerdictKeepingTheSettings) {
    const QString ini = tmp.filePath(u"bin/quandor.INI"_qs);
    writeFile(ini, "[Datenbank]\r\nName=/gespeichert.fdb\r\n");
    const QString errors = tmp.filePath(u"out/fehler.txt"_qs);
    QDir().mkpath(tmp.filePath(u"out"_qs));
    // ErrorFilename, after its leading spaces, names the error file for this run. " [B]" starts
    // with a space and so is no heading. One BELEG line gives section A a job to run.
    writeFile(tmp.filePath(u"jobs.PRN"_qs),
              "ErrorFilename=  " + errors.toUtf8() +
                  "\r\n[A]\r\nDatenpfad=/x.fdb\r\nBELEG_1=R|RE|1|1|L|R.fr3|0|N|1\r\n"
                  " [B]\r\n[C]\r\n");
    {
        // The run ends without showing the window or building a catalogue.
        auto form = start({tmp.filePath(u"jobs.PRN"_qs)});
        EXPECT_EQ(form->RunMode(), TMainform::TRunMode::Batch);
        EXPECT_EQ(form->ExitCode(), ErrorsWrittenExitCode);
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->DBGridEh1->RowCount(), 0); // no catalogue was built
    }
    // This text is expected once per failed connection. The comments below explain where it lands.
    const QByteArray msg = "Datenbankverbindung ist fehlgeschlagen!\r\nBitte \xfc"
                           "berpr\xfc"
                           "fen Sie den 'Datenpfad'.";
    // " [B]" opens a section but is no heading: its block joins the one of the lines before [A].
    // Without a display the message box of the failed open is answered and recorded in [A].
    const QByteArray written = readFile(errors);
    EXPECT_TRUE(written.startsWith("\r\n_XXX_\r\n" + msg + "\r\n" + msg + "\r\n\r\n[A]\r\n"))
        << written.constData();
    EXPECT_TRUE(written.endsWith("\r\n" + msg + "\r\n\r\n[C]\r\n" + msg + "\r\n"))
        << written.constData();
    EXPECT_EQ(written.count("\r\n\r\n"), 2); // _XXX_, [A], [C]: no empty line inside a block

    {
        // A missing command list is itself an error. It goes to the default error file under _XXX_
        // and names the file.
        auto form = start({tmp.filePath(u"fehlt.prn"_qs)});
        EXPECT_EQ(form->ExitCode(), ErrorsWrittenExitCode);
    }
    const QByteArray missing = readFile(tmp.filePath(u"bin/QUANDOR.ER3"_qs));
    EXPECT_TRUE(missing.startsWith("\r\n_XXX_\r\n")) << missing.constData();
    EXPECT_TRUE(missing.contains("fehlt.prn"));

    // An empty command list is a run without errors.
    QGuiApplication::clipboard()->clear();
    {
        // With an empty clipboard there are no commands: batch mode, exit code 0, and MATCHCODE is
        // ignored.
        auto form = start({u"CLIPBOARD"_qs, u"MATCHCODE"_qs});
        EXPECT_EQ(form->RunMode(), TMainform::TRunMode::Batch);
        EXPECT_FALSE(form->MatchcodeMode());
        EXPECT_EQ(form->ExitCode(), 0);
    }
    // Nothing is expected in the error file. readFile also gives an empty result when the file
    // does not exist.
    EXPECT_EQ(readFile(tmp.filePath(u"bin/QUANDOR.ER3"_qs)), QByteArray());
    // One-shot preview: a missing file shows an empty preview; the program ends when it closes.
    {
        // The timer rejects each modal preview window it finds and counts it. It must see exactly
        // one preview.
        int previews = 0;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* w =
                    qobject_cast<preview::PreviewWindow*>(QApplication::activeModalWidget())) {
                ++previews;
                w->reject();
            }
        });
        closer.start(20);
        auto form = start({tmp.filePath(u"x.FRP"_qs)});
        EXPECT_EQ(form->RunMode(), TMainform::TRunMode::OneShotPreview);
        EXPECT_EQ(previews, 1);
        EXPECT_EQ(form->ExitCode(), 0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(form->isVisible());
    }
    // The batch runs left the stored data path untouched.
    EXPECT_EQ(TIniFile(ini).ReadString(u"Datenbank"_qs, u"Name"_qs), u"/gespeichert.fdb"_qs);
}

TEST_F(ShellTest, UnreadableReportsAreListedAndNamedAfterTheScan) {
    writeFile(reports() + u"/a_gut.fr3"_qs, report(u"Autorin"_qs, u"Gut"_qs));
    // An empty file, an INI text and cut-off XML are all reports that cannot be read.
    writeFile(reports() + u"/b_leer.fr3"_qs, "");
    writeFile(reports() + u"/c_ini.fr3"_qs, "[Form4.TfrxObjectInspector]\r\nSplitPos=75\r\n");
    writeFile(reports() + u"/d_kaputt.fr3"_qs,
              "<?xml version=\"1.0\"?><TfrxReport ReportOptions.Author=\"x");
    writeFile(reports() + u"/e_gut.fr3"_qs, report(u"Autor"_qs, u"Auch gut"_qs));
    // Report.INI with odd indentation, an empty line, and trailing spaces after the last name.
    writeFile(reports() + u"/Report.INI"_qs,
              "\t\t\tTief-eingerueckt\n  Zwei Blanks\n\n\t\t\t\tviel tiefer\nKUN-Kunden   \n");
    Messages messages;
    // Every file is listed, and unreadable ones get empty Autor and Bezeichnung. One message after
    // the scan names all three.
    auto form = start({reports() + u"/a_gut.fr3"_qs});
    EXPECT_EQ(column(*form, 0), (QStringList{u"a_gut.fr3"_qs, u"b_leer.fr3"_qs, u"c_ini.fr3"_qs,
                                             u"d_kaputt.fr3"_qs, u"e_gut.fr3"_qs}));
    EXPECT_EQ(column(*form, 4),
              (QStringList{u"Autorin"_qs, QString(), QString(), QString(), u"Autor"_qs}));
    EXPECT_EQ(form->UnreadableReports(),
              (QStringList{u"b_leer.fr3"_qs, u"c_ini.fr3"_qs, u"d_kaputt.fr3"_qs}));
    ASSERT_EQ(messages.texts.size(), 1);
    for (const char16_t* name : {u"b_leer.fr3", u"c_ini.fr3", u"d_kaputt.fr3"})
        EXPECT_TRUE(messages.texts.first().contains(QString::fromUtf16(name)));

    // The odd indentation still gives a tree: the deep first line becomes a root.
    ASSERT_EQ(form->TV_Report->topLevelItemCount(), 2);
    // The deeply indented first line becomes a root. The lines below it nest under it by their
    // relative depth, and the trailing spaces of the last line are dropped.
    QTreeWidgetItem* first = form->TV_Report->topLevelItem(0);
    EXPECT_EQ(first->text(0), u"Tief-eingerueckt"_qs);
    ASSERT_EQ(first->childCount(), 1);
    EXPECT_EQ(first->child(0)->text(0), u"Zwei Blanks"_qs);
    EXPECT_EQ(first->child(0)->child(0)->text(0), u"viel tiefer"_qs);
    EXPECT_EQ(form->TV_Report->topLevelItem(1)->text(0), u"KUN-Kunden"_qs);

    // The window stays usable: another refresh works, and names no file twice.
    form->BT_Refresh->trigger();
    // Refreshing lists the same five files and does not name the known unreadable ones again.
    EXPECT_EQ(form->DBGridEh1->RowCount(), 5);
    EXPECT_EQ(messages.texts.size(), 1);
    // A new broken file gets a message of its own that names only that file.
    writeFile(reports() + u"/f_neu_kaputt.fr3"_qs, "<TfrxReport");
    form->BT_Refresh->trigger();
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts.last().contains(u"f_neu_kaputt.fr3"_qs));
    EXPECT_FALSE(messages.texts.last().contains(u"b_leer.fr3"_qs));
}

TEST_F(ShellTest, ReportFolderWithoutSlashSettingsFilesInAnyCaseAndReloadKeepsThePlace) {
    for (const char16_t* name : {u"AUF_Rechnung.fr3", u"AUF_Angebot.fr3", u"LIEF.fr3"})
        writeFile(reports() + u'/' + QString::fromUtf16(name), report(u"x"_qs, u"y"_qs));
    // Hosts write the names in capitals.
    writeFile(reports() + u"/REPORT.INI"_qs,
              "* Alle\r\nAUF-Auftr\xc3\xa4ge\r\nLIEF-Lieferungen\r\n");
    // Both settings files are written in capitals and are still found. The data path key stands
    // outside any section.
    writeFile(tmp.filePath(u"bin/VELMARIX.INI"_qs), "Datenpfad=/gross/KELO.FDB\r\n");

    // OPEN with a Reportpfad that names the folder itself, without the final "/".
    setClipboard(u"Reportpfad="_qs + reports() + u"\nReportname=AUF_Rechnung.fr3\n"_qs);
    // Reportpfad names the folder without a final "/", and one is added. Reportname picks the AUF
    // node and the current row.
    auto open = start({u"OPEN"_qs});
    EXPECT_EQ(open->ReportPfad(), reports() + u'/');
    EXPECT_EQ(open->TV_Report->currentItem()->text(0), u"AUF-Aufträge"_qs);
    EXPECT_EQ(column(*open, 0), (QStringList{u"AUF_Angebot.fr3"_qs, u"AUF_Rechnung.fr3"_qs}));

    auto form = start({reports() + u"/LIEF.fr3"_qs});
    EXPECT_EQ(form->DatenpfadText(), u"/gross/KELO.FDB"_qs);
    ASSERT_GE(form->TV_Report->topLevelItemCount(), 3);
    // The user moves to the second report of the group "AUF" and reloads.
    form->TV_Report->setCurrentItem(node(*form, u"AUF-Aufträge"_qs));
    // The second row of the AUF group is AUF_Rechnung.
    form->TA_Files.Next();
    ASSERT_EQ(current(*form), u"AUF_Rechnung.fr3"_qs);
    // AUF_Mahnung sorts between the two AUF files, so after reloading the remembered report moves
    // from row 1 to row 2. It must still be current, under the same node.
    writeFile(reports() + u"/AUF_Mahnung.fr3"_qs, report(u"x"_qs, u"y"_qs));
    form->BT_Refresh->trigger();
    EXPECT_EQ(form->TV_Report->currentItem()->text(0), u"AUF-Aufträge"_qs);
    EXPECT_EQ(column(*form, 0),
              (QStringList{u"AUF_Angebot.fr3"_qs, u"AUF_Mahnung.fr3"_qs, u"AUF_Rechnung.fr3"_qs}));
    EXPECT_EQ(current(*form), u"AUF_Rechnung.fr3"_qs);
}

TEST_F(ShellTest, MovingToAnotherReportDropsTheSelection) {
    writeFile(reports() + u"/a.fr3"_qs, report(u"x"_qs, u"y"_qs));
    writeFile(reports() + u"/b.fr3"_qs, report(u"x"_qs, u"y"_qs));
    auto form = start({reports() + u"/a.fr3"_qs});
    // Adds one selection row, one sort row and one field list entry, and enables saving.
    const auto fill = [&] {
        form->TA_Selektion.Append();
        form->TA_Selektion.FieldByName(u"Feldname"_qs).SetAsString(u"KUNDENNR"_qs);
        form->TA_Selektion.Post();
        form->TA_Sortierung.Append();
        form->TA_Sortierung.FieldByName(u"Feldname"_qs).SetAsString(u"ORT"_qs);
        form->TA_Sortierung.Post();
        form->TV_Feldliste->addTopLevelItem(new QTreeWidgetItem(QStringList{u"KUNDENNR"_qs}));
        form->BT_Selspeichern->setEnabled(true);
    };
    fill();
    // A move to another report clears the selection, the sort order and the field list, and
    // disables saving.
    form->TA_Files.Next();
    EXPECT_EQ(form->TA_Selektion.RecordCount(), 0);
    EXPECT_EQ(form->TA_Sortierung.RecordCount(), 0);
    EXPECT_EQ(form->TV_Feldliste->topLevelItemCount(), 0);
    EXPECT_FALSE(form->BT_Selspeichern->isEnabled());
    EXPECT_EQ(form->GR_Selekton->RowCount(), 0);

    // Staying on the same report keeps it.
    fill();
    // Edit followed by Cancel stays on the same record, so nothing is cleared.
    form->TA_Files.Edit();
    form->TA_Files.Cancel();
    EXPECT_EQ(form->TA_Selektion.RecordCount(), 1);
    EXPECT_TRUE(form->BT_Selspeichern->isEnabled());
    // A click in the selection page's catalogue moves the same table.
    QTest::mouseClick(form->GR_Reports->viewport(), Qt::LeftButton, {},
                      form->GR_Reports->CellRect(0, 0).center());
    // The click moves to row 0, which is a.fr3, and clears the selection again.
    EXPECT_EQ(current(*form), u"a.fr3"_qs);
    EXPECT_EQ(form->TA_Selektion.RecordCount(), 0);
}

TEST_F(ShellTest, ASignalDuringACommandRunRecordsAbgebrochenUnderItsSection) {
    const QString errors = tmp.filePath(u"bin/QUANDOR.ER3"_qs);
    {
        auto idle = start({});
        // An interrupt on an idle window ends the event loop with 128 plus the signal number, and
        // writes no error file.
        QTimer::singleShot(0, idle.get(), [&] { idle->Interrupt(SIGINT); });
        EXPECT_EQ(QCoreApplication::exec(), 128 + SIGINT);
        EXPECT_TRUE(idle->Interrupted());
        EXPECT_FALSE(QFileInfo::exists(errors)); // no run, no error file
    }
    auto form = start({});
    // One collected error, then the section that counts as running.
    form->AddError(u"[Lieferschein]"_qs, u"Datenbankverbindung ist fehlgeschlagen!"_qs);
    form->SetRunningSection(u"[Rechnung]"_qs);
    QTimer::singleShot(0, form.get(), [&] { form->Interrupt(SIGTERM); });
    EXPECT_EQ(QCoreApplication::exec(), 128 + SIGTERM);
    EXPECT_EQ(form->ExitCode(), 128 + SIGTERM);
    // The collected block is written first, then "Abgebrochen" under the running section. Each
    // block starts with an empty line.
    EXPECT_EQ(readFile(errors), "\r\n[Lieferschein]\r\nDatenbankverbindung ist fehlgeschlagen!\r\n"
                                "\r\n[Rechnung]\r\nAbgebrochen\r\n");
}

TEST_F(ShellTest, ErrorsCollectPerHeading) {
    auto form = start({});
    form->AddError(u"[Report laden]"_qs, u"Datei '/r/Fehlt.fr3' wurde nicht gefunden."_qs);
    form->AddError(u"[Report laden]"_qs, u"Datei '/r/Fehlt.fr3' wurde nicht gefunden."_qs);
    // Headings compare with case, so this one starts a second record. The same heading twice adds
    // its lines one after the other, joined with CRLF, and identical lines are both kept.
    form->AddError(u"[report laden]"_qs, u"anders"_qs);
    EXPECT_EQ(form->TA_Errors.RecordCount(), 2);
    form->TA_Errors.First();
    EXPECT_EQ(
        form->TA_Errors.FieldByName(u"Text"_qs).AsString(),
        u"Datei '/r/Fehlt.fr3' wurde nicht gefunden.\r\nDatei '/r/Fehlt.fr3' wurde nicht gefunden."_qs);
    EXPECT_EQ(form->ErrorFileName(), tmp.filePath(u"bin/QUANDOR.ER3"_qs));
}

TEST_F(ShellTest, ScreenshotOfTheDemoCatalogue) {
    // Uses the real demo reports of the source tree. Every row must have a description and an
    // author.
    const QString demo = QStringLiteral(QUANDOR_SOURCE_DIR "/demo/reports");
    auto form = start({demo + u"/KUN_Liste.fr3"_qs});
    form->TV_Report->setCurrentItem(node(*form, u"* Alle"_qs));
    form->TA_Files.First();
    ASSERT_GE(form->DBGridEh1->RowCount(), 5);
    for (int r = 0; r < form->DBGridEh1->RowCount(); ++r) {
        EXPECT_FALSE(form->DBGridEh1->CellText(r, 3).isEmpty()) << r;
        EXPECT_FALSE(form->DBGridEh1->CellText(r, 4).isEmpty()) << r;
    }
    EXPECT_TRUE(column(*form, 3).contains(u"Nicht gedruckte Belege (Übersicht)"_qs));
    EXPECT_GE(form->TV_Report->topLevelItemCount(), 3);
    // The screenshot is saved into the current folder and its path printed. It must have the
    // window's full size.
    const QImage shot = form->grab().toImage();
    const QString png = QDir::current().filePath(u"mainform_demo.png"_qs);
    ASSERT_TRUE(shot.save(png));
    std::printf("screenshot: %s\n", qPrintable(png));
    EXPECT_EQ(shot.size(), QSize(850, 572));

    form->PG_Control->setCurrentWidget(form->TS_Selektion);
    // The selection page lists as many reports as the catalogue.
    EXPECT_EQ(form->GR_Reports->RowCount(), form->DBGridEh1->RowCount());
    ASSERT_TRUE(
        form->grab().toImage().save(QDir::current().filePath(u"mainform_selection.png"_qs)));
}
