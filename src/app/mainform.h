#pragma once

#include "app/opendialog.h"
#include "app/printjobs.h"
#include "app/reportrun.h"
#include "app/selectionpage.h"
#include "basis/controls.h"
#include "platform/absdb/absdatabase.h"
#include "platform/data/memtable.h"
#include "platform/firebird/database.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/stringlist.h"
#include "reportdata/sdatabase.h"
#include "tabledata/stable.h"

#include <QLabel>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <memory>

class QAction;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quandor {

class TDBGridEh;

// The program settings file for an executable: its name with ".EXE" replaced by ".INI"
// (all occurrences, case ignored) or ".INI" appended, beside the executable when that folder
// is writable, else in $XDG_CONFIG_HOME/quandor/.
QString ProgramSettingsFile(const QString& exeFileName);
QString ProgramSettingsFile(const QString& exeFileName, bool folderWritable);

// Firebird serves a data path ending in .GDB or .FDB, and any path with a server prefix
// ("host:..."): servers also know databases by alias.
bool IsFirebirdDataPath(const QString& dataPath);

// The folder above a report folder ("/KELO/Mandant1/Reports/" -> "Mandant1").
QString ParentFolderOf(const QString& reportFolder);

// Loads "Report.INI" text into a tree: one node per line, depth by leading tabs or blanks.
// A line indented deeper than one level below its predecessor becomes its child.
void LoadTreeText(QTreeWidget& tree, const QStringList& lines);

// A label that answers clicks (the connection indicator).
class TClickLabel : public QLabel {
  public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The program's one main window.
class TMainform : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int WM_REFRESH = 1147; // the window's own refresh message

    // Order of day, month and year in a short date format: the first D, E/Y or M decides.
    enum class TDateOrder { MDY, DMY, YMD };
    static TDateOrder DateOrder(const QString& shortDateFormat);
    // Rewrites short and long date format from the date order and the date separator.
    static void NormalizeDateFormats(TFormatSettings& settings);

    enum class TRunMode { Interactive, ReportFile, OneShotPreview, Batch, ClipboardOpen, Open };

    // Params: the command-line parameters (without the program); exeFileName: where the
    // program lives (settings files and Velmarix.ini are looked for beside it).
    explicit TMainform(QWidget* parent = nullptr);
    TMainform(const QStringList& params, const QString& exeFileName, QWidget* parent = nullptr);
    ~TMainform() override;

    // ---- components
    TpFIBDatabase IB_Main;
    TpFIBTransaction pFIBTransaction1;
    TABSDatabase ABSDatabase;
    // The report data components' package object: reports' tables and queries without a
    // connection of their own read through IB_Main.
    TfrxSComponents frxSComponents1;
    TkbmMemTable TA_Files;
    TDataSource DS_Files;
    TkbmMemTable TA_Errors;
    TkbmMemTable TA_Tablefields;
    TkbmMemTable TA_Selektion;
    TDataSource DS_Selektion;
    TkbmMemTable TA_Sortierung;
    TDataSource DS_Sortierung;
    TsTable TA_Parser;
    // The report object with its run steps, the print-job table and the command-list runner.
    TReportRun ReportRun{TA_Errors};
    TBelegJobs Belegdruck;
    TCommandRunner CommandRunner{TA_Errors, ReportRun, Belegdruck};
    TOpenDialog OpenDialog;

    QWidget* PN_Btn1 = nullptr;
    QWidget* PN_Btn2 = nullptr;
    QTabWidget* PG_Control = nullptr;
    QWidget* TS_Tabelle = nullptr;
    QWidget* TS_Selektion = nullptr;
    TsTreeView* TV_Report = nullptr;
    TDBGridEh* DBGridEh1 = nullptr;
    TsEdit* ED_Datenpfad = nullptr;
    TClickLabel* LB_Anzeige = nullptr;
    TDBGridEh* GR_Reports = nullptr;
    QGroupBox* RG_Select = nullptr;
    QButtonGroup* RG_SelectButtons = nullptr;
    QPushButton* BT_SelLaden = nullptr;
    QPushButton* BT_Selspeichern = nullptr;
    TsTreeView* TV_Feldliste = nullptr;
    QLabel* Image1 = nullptr;
    TDBGridEh* GR_Selekton = nullptr;
    TDBGridEh* GR_Sort = nullptr;

    QAction* Neu = nullptr;
    QAction* SelectReportDir = nullptr;
    QAction* Datenpfad = nullptr;
    QAction* Reportdesigner = nullptr;
    QAction* Preview = nullptr;
    QAction* Drucken = nullptr;
    QAction* acBeenden = nullptr;
    QAction* ABSDatenbank1 = nullptr;
    QAction* Reportverzeichnis1 = nullptr;
    QAction* BT_Refresh = nullptr;
    QAction* Versionsinfo1 = nullptr;

    // ---- start-up, command line and settings
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void ReadDatenpfad();
    QString SettingsFileName() const { return m_settingsFile; }

    // ---- database connection
    bool OpenDatabase();
    void ED_DatenpfadChange();
    void SB_OpenDBClick();
    void ABSDatenbank1Click();
    void LB_AnzeigeClick();
    void UpdateIndicator();
    bool IndicatorGreen() const;

    // ---- report catalogue
    void LoadReportList();
    // Reloads the report folder and stays on the current group node and report.
    void BT_RefreshClick();
    void Neu1Click();
    bool SelectTreeNode(const QString& reportName);
    void TV_ReportChanging(QTreeWidgetItem* node);
    void DBGridEh1TitleClick(TDBGridEh& grid, int column);
    void DS_FilesDataChange();
    void ParentFolderName();
    // Files of the last scan that could not be read as reports.
    const QStringList& UnreadableReports() const { return m_unreadable; }

    // ---- end by a signal
    // Ends the run as if the user had closed the window: every event loop ends, the caller of
    // the main loop closes the window; a command-list run in progress records "Abgebrochen"
    // under its running section and writes the error file. Exit code 128 + signal.
    void Interrupt(int signal);
    bool Interrupted() const { return m_interrupted; }
    // The section a command-list run is working on (its heading); empty when no run is going.
    void SetRunningSection(const QString& heading);

    // ---- report runs and print jobs
    bool LoadFormular(const QString& fileName) { return ReportRun.LoadFormular(fileName); }
    void ApplyReportParams(const QStringList& lines) { ReportRun.ApplyReportParams(lines); }
    void PreviewExecute();
    void DruckenExecute();
    void ReportdesignerExecute();
    void NeuExecute();
    // Runs FCommandList and writes the error file; false when it has entries or could not be
    // written where the list asked.
    bool RunCommandList();

    // ---- selection page
    TSelectionPage* SelectionPage = nullptr;
    // Loads the current report, finds its query and lists its table's fields; enables
    // "Speichern" and selects slot 1. False when there is nothing to list.
    bool PrepareSelectionPage();
    void BT_SelLadenClick();
    void BT_SelspeichernClick();
    // Preview ("PREVIEW") or print ("PRINTERDIALOG") of the report with the page's selection
    // and sort order, as a command list.
    void RunSelection(const QString& mode);
    const QString& QueryName() const { return FQueryName; }
    const QString& SelectSQL() const { return FSelectSQL; }

    // ---- errors for the host
    void AddError(const QString& heading, const QString& message);
    QString ErrorFileName() const;
    void WriteErrorFile();

    // ---- state
    const QString& ExePath() const { return FExePath; }
    const QString& ReportPfad() const { return FReportPfad; }
    const QString& ReportName() const { return FReportName; }
    const QString& DatenpfadText() const { return FDatenpfad; }
    const QString& FolderName() const { return FFolderName; }
    const QString& DateiFilter() const { return FDateiFilter; }
    int RefreshCount() const { return FRefreshCount; }
    const TStringList& CommandList() const { return FCommandList; }
    TRunMode RunMode() const { return m_runMode; }
    bool MatchcodeMode() const { return m_matchcode; }
    // Non-zero when a mode ended the program with a failure.
    int ExitCode() const { return m_exitCode; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;

  private:
    void buildActions();
    void buildMenu();
    void buildButtonBars(QWidget* top);
    void buildTablePage();
    void buildSelectionPage();
    void SetMatchcodeMode();
    void ScanReportDir(const QString& mask);
    void ReadReportInfo(const QString& fileName, QString& author, QString& description);
    void TakeClipboardText();
    void SetDatenpfad(const QString& path);
    void ShowVersionInfo();
    void closeLater();
    void DropLostConnection();

    QStringList m_params;
    QString m_exeFileName;
    QString m_settingsFile;
    bool m_shown = false;
    bool m_writeSettings = false;
    TRunMode m_runMode = TRunMode::Interactive;
    bool m_matchcode = false;
    int m_exitCode = 0;
    bool m_interrupted = false;
    QString m_lostMessage; // why the open connection broke; empty once it is closed or opened
    bool m_commandRunActive = false;
    QStringList m_unreadable;
    QSet<QString> m_warnedUnreadable; // unreadable files the user was told about

    QString FExePath;
    QString FReportPfad;
    QString FReportName;
    QString FDatenpfad;
    QString FFolderName;
    QString FDateiFilter;
    QString FQueryName;
    QString FSelectSQL;
    QString FLastTablename;
    int FRefreshCount = 0;
    TStringList FCommandList;
    TStringList FSection;
    QString FSectionName;
};

} // namespace quandor
