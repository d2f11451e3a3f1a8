#pragma once

#include "pagesetupdialog.h"
#include "pageview.h"
#include "platform/report/export/formats.h"
#include "printing.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;

namespace quandor::preview {

// How the engine hands pages to a preview while it prepares: each call prepares the next
// page into the report the preview shows and says whether more follow. An exception ends
// the preparation and is shown.
using PageSource = std::function<bool()>;

struct PreviewOptions {
    QString title;
    bool maximized = false; // the report's option for a maximised preview window
    double zoom = 1.0;
    PrintSettings print;     // printer, copies; from the report's settings
    bool printDialog = true; // the print button asks for printer, copies and pages
    PageSource source;       // empty: the report is complete
    // Page setup: prepares the report again with the chosen paper into the same report
    // object (a new run through `source` when it returns one); the button is hidden without it.
    std::function<PageSource(const PageSetup&)> pageSetup;
    // Edit: opens the designer on the report (modal) and afterwards prepares it again into
    // the same report object, like page setup; the button is hidden without it.
    std::function<PageSource()> edit;
    // The program's settings file, where the preview keeps its window size and the folder of
    // its last file; empty keeps nothing.
    QString settingsFile;
};

// Where the window asks the user or the system; tests replace them.
struct PreviewHooks {
    // A file name to open (save = false) or to write; empty when cancelled.
    std::function<QString(bool save, const QString& caption, const QString& filter,
                          const QString& suggestion)>
        fileName;
    std::function<void(const QString& message)> error;
    std::function<bool(const QString& program, const QStringList& args)> launch;
};

// The modal preview of a prepared report: it observes the pages (also while they are being
// prepared) and prints, saves, loads and exports them.
class PreviewWindow : public QDialog {
    Q_OBJECT
  public:
    // The window observes `report` (the engine's pages, also while they are being prepared);
    // a loaded file is shown instead until page setup or edit prepares the report again.
    PreviewWindow(const pages::PreparedReport& report, PreviewOptions options,
                  QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void setHooks(PreviewHooks hooks);
    // The report shown: the prepared one or a loaded file.
    const pages::PreparedReport& report() const { return m_reader.report(); }

    PageView* pageView() const { return m_view; }
    QAction* action(const QString& name) const; // by object name, e.g. "print", "zoomWidth"
    QSpinBox* pageBox() const { return m_pageBox; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    QLineEdit* findEdit() const { return m_findEdit; }
    QTreeWidget* outlineTree() const { return m_outline; }
    QListWidget* thumbnails() const { return m_thumbs; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* statusLabel() const { return m_status; }
    bool preparing() const;
    int hitCount() const { return int(m_hits.size()); }
    int currentHit() const { return m_currentHit; }
    QString lastPdfForMail() const { return m_mailPdf; }

    void findNext();
    void findPrevious();
    void cancelPreparation();

    void done(int result) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QAction* addAction(QToolBar* bar, const QString& name, const QString& text, const QString& tip,
                       const QKeySequence& key = {});
    void buildToolBar(QToolBar* bar);
    void startPreparation(PageSource source);
    void prepareStep();
    void pagesChanged();
    void reportReplaced(const pages::PreparedReport& shown);
    void updateNavigator(int page);
    void updateZoomBox(double zoom);
    void renderVisibleThumbnails();
    void rebuildOutline();
    void runFind();
    void showHit(int index);

    void print();
    void open();
    void save();
    void exportAs(const QString& formatId);
    exporting::ExportChoices exportChoices() const;
    void pageSetup();
    void edit();
    void preparedAgain(const std::function<PageSource()>& prepare);
    void copyPage();
    void mailPdf();
    void toggleFullScreen();
    void zoomFromBox();
    void restoreSettings();
    void writeSetting(const QString& key, const QString& value) const;
    QString inLastFolder(const QString& name) const;
    void rememberFolder(const QString& file);

    const pages::PreparedReport& m_prepared;
    std::unique_ptr<pages::PreparedReport> m_loaded;
    PageReader m_reader; // the pages of the report shown
    PreviewOptions m_options;
    PreviewHooks m_hooks;
    PageView* m_view;
    QTabWidget* m_side;
    QListWidget* m_thumbs;
    QTreeWidget* m_outline;
    QSpinBox* m_pageBox;
    QComboBox* m_zoomBox;
    QWidget* m_findBar;
    QLineEdit* m_findEdit;
    QLabel* m_status;
    QPushButton* m_cancel;
    QTimer* m_prepareTimer;
    PageSource m_source;
    std::vector<Hit> m_hits;
    int m_currentHit = -1;
    QString m_hitsFor;
    QString m_mailPdf;
    QString m_lastFolder;
};

// Shows the preview modally; returns when the user closes it.
void showPreview(const pages::PreparedReport& report, PreviewOptions options,
                 QWidget* parent = nullptr);

} // namespace quandor::preview
