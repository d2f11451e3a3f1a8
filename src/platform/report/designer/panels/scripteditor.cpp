/*
 * Provides the report's script page. A CodeEdit (a plain text edit with a line-number margin and
 * one highlighted error line) sits beside a tree of the events that the report's objects name.
 * setScript records the loaded text's line end and shows the text with "\n", and script() restores
 * that line end. check parses on demand. updateEvents rebuilds the event list on load, on a new
 * report, after a good check, and 400 ms after the last edit. Double-clicking an event calls
 * gotoProcedure, which adds a missing handler as one undoable edit and puts the cursor into its
 * body.
 */
#include "platform/report/designer/panels/scripteditor.h"

#include "platform/report/designer/panels/propertycatalog.h"
#include "platform/report/designer/panels/scripthighlighter.h"
#include "platform/report/designer/panels/scriptoutline.h"
#include "platform/report/model/report.h"
#include "platform/report/script/script.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quandor {

// A plain text editor with line numbers in a margin and one marked error line.
class CodeEdit : public QPlainTextEdit {
  public:
    // m_margin is a child of this editor and covers the left viewport margin that
    // updateMarginWidth reserves.
    explicit CodeEdit(QWidget* parent) : QPlainTextEdit(parent), m_margin(this) {
        QFont fixed(QStringLiteral("Monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
        setFont(fixed);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab stops are two spaces wide in the fixed font.
        setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
        // More lines can need more digits, so the reserved margin is recomputed whenever the block
        // count changes.
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateMarginWidth(); });
        // A nonzero dy means the text scrolled, so the margin scrolls with it. Otherwise only the
        // strip beside the changed rect is repainted.
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy)
                m_margin.scroll(0, dy);
            else
                m_margin.update(0, rect.y(), m_margin.width(), rect.height());
        });
        updateMarginWidth();
    }

    int marginWidth() const {
        // Room is always kept for at least three digits, so small scripts do not make the margin
        // jump. For example, 50 lines give 2 digits, which is raised to 3, so the width is 8 plus
        // 3 widths of '9'. 1234 lines give 8 plus 4 widths.
        const int digits = QString::number(qMax(1, blockCount())).size();
        return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
    }

    // line is 1-based. A line of 0 or past the end passes an empty list, which clears any earlier
    // mark.
    void markLine(int line) {
        QList<QTextEdit::ExtraSelection> marks;
        const QTextBlock block = document()->findBlockByNumber(line - 1);
        if (line > 0 && block.isValid()) {
            QTextEdit::ExtraSelection mark;
            mark.format.setBackground(QColor(0xFF, 0xD0, 0xD0));
            // Colours the whole line width, not just the characters.
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            mark.cursor = QTextCursor(block);
            marks << mark;
        }
        setExtraSelections(marks);
    }

  protected:
    // The margin has to be re-placed after each resize to stay over the reserved left margin.
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        const QRect r = contentsRect();
        m_margin.setGeometry(r.left(), r.top(), marginWidth(), r.height());
    }

  private:
    class Margin : public QWidget {
      public:
        explicit Margin(CodeEdit* edit) : QWidget(edit), m_edit(edit) {}
        QSize sizeHint() const override { return {m_edit->marginWidth(), 0}; }

      protected:
        // Painting is done by the editor, which can reach the block geometry helpers that
        // QPlainTextEdit keeps protected.
        void paintEvent(QPaintEvent* event) override { m_edit->paintMargin(event->rect()); }

      private:
        CodeEdit* m_edit;
    };

    void updateMarginWidth() { setViewportMargins(marginWidth(), 0, 0, 0); }

    // Starts at the first visible block and adds block heights to top in viewport coordinates. It
    // draws numbers only for blocks that touch the dirty rect and stops once top passes the rect's
    // bottom.
    void paintMargin(const QRect& rect) {
        QPainter p(&m_margin);
        p.fillRect(rect, palette().color(QPalette::AlternateBase));
        p.setPen(palette().color(QPalette::PlaceholderText));
        QTextBlock block = firstVisibleBlock();
        int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
        while (block.isValid() && top <= rect.bottom()) {
            const int height = qRound(blockBoundingRect(block).height());
            if (block.isVisible() && top + height >= rect.top())
                p.drawText(0, top, m_margin.width() - 4, fontMetrics().height(), Qt::AlignRight,
                           QString::number(block.blockNumber() + 1));
            block = block.next();
            top += height;
        }
    }

    Margin m_margin;
};

ScriptEditor::ScriptEditor(QWidget* parent) : QWidget(parent) {
    m_edit = new CodeEdit(this);
    // The highlighter is parented to the document, so it lives as long as the document.
    new ScriptHighlighter(m_edit->document());
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_events = new QTreeWidget(this);
    m_events->setColumnCount(3);
    m_events->setHeaderLabels(
        {QStringLiteral("Objekt"), QStringLiteral("Ereignis"), QStringLiteral("Prozedur")});
    m_events->setRootIsDecorated(false);
    m_events->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* toolBar = new QToolBar(this);
    m_check = toolBar->addAction(QStringLiteral("Syntax prüfen"));
    m_check->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    // With this context the shortcut fires only while focus is inside this page. Adding the action
    // to the page itself makes it fire from the editor and the tree as well.
    m_check->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_check->setToolTip(QStringLiteral("Skript übersetzen und den ersten Fehler zeigen (Strg+F9)"));
    connect(m_check, &QAction::triggered, this, [this] { check(); });
    addAction(m_check);

    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(m_edit, 1);
    leftLayout->addWidget(m_message);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(m_events);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    // Each edit restarts the single-shot timer, so the event list is rebuilt once typing pauses
    // for 400 ms, not on every keystroke.
    auto* eventTimer = new QTimer(this);
    eventTimer->setSingleShot(true);
    eventTimer->setInterval(400);
    connect(eventTimer, &QTimer::timeout, this, &ScriptEditor::updateEvents);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this, eventTimer] {
        // During setScript the flag suppresses both the timer and scriptChanged, so loading counts
        // as no edit.
        if (m_loading) return;
        eventTimer->start();
        Q_EMIT scriptChanged();
    });
    connect(m_events, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { gotoProcedure(item->text(2)); });
}

QPlainTextEdit* ScriptEditor::editor() const {
    return m_edit;
}

void ScriptEditor::setScript(const QString& text) {
    // "\n" is kept only for text that has "\n" but no "\r\n". Mixed, single-line and empty texts
    // get "\r\n". For example, "a\nb" gives "\n", and "a\r\nb\nc" gives "\r\n".
    m_lineEnd = text.contains(QLatin1Char('\n')) && !text.contains(QLatin1String("\r\n"))
                    ? QStringLiteral("\n")
                    : QStringLiteral("\r\n");
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_loading = true;
    m_edit->setPlainText(shown);
    m_loading = false;
    clearError();
    updateEvents();
}

QString ScriptEditor::script() const {
    QString text = m_edit->toPlainText();
    // Every "\n" becomes m_lineEnd, so a lone "\n" in mixed input also comes back as "\r\n".
    if (m_lineEnd != u"\n") text.replace(QLatin1Char('\n'), m_lineEnd);
    return text;
}

void ScriptEditor::setReport(const TfrxReport* report) {
    m_report = report;
    updateEvents();
}

void ScriptEditor::moveTo(int line, int column) {
    // line and column are 1-based. Lines below 1 go to the first block. The column is clamped to
    // the block length minus its separator. For example, column 10 in "abc" moves 3 steps, to the
    // line end.
    const QTextBlock block = m_edit->document()->findBlockByNumber(qMax(0, line - 1));
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                        qBound(0, column - 1, qMax(0, block.length() - 1)));
    m_edit->setTextCursor(cursor);
    m_edit->centerCursor();
}

void ScriptEditor::showError(int line, int column, const QString& message) {
    // Kept for errorLine(). clearError resets it to 0.
    m_errorLine = line;
    m_edit->markLine(line);
    moveTo(line, column);
    m_message->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_message->setText(
        QStringLiteral("Zeile %1, Spalte %2: %3").arg(line).arg(column).arg(message));
    m_edit->setFocus();
}

void ScriptEditor::clearError() {
    m_errorLine = 0;
    m_edit->markLine(0);
    m_message->clear();
}

QString ScriptEditor::message() const {
    return m_message->text();
}

bool ScriptEditor::check() {
    try {
        // The parsed program is discarded. Only a thrown EScriptSyntaxError decides the result.
        ScriptProgram::parse(script());
    } catch (const EScriptSyntaxError& e) {
        showError(e.line(), e.column(), e.reason());
        return false;
    }
    clearError();
    // clearError does not reset the red style from an earlier error, so it is cleared here before
    // the success text.
    m_message->setStyleSheet(QString());
    m_message->setText(QStringLiteral("Das Skript ist fehlerfrei."));
    updateEvents();
    return true;
}

void ScriptEditor::gotoProcedure(const QString& name) {
    // An event value of blanks opens nothing.
    if (name.trimmed().isEmpty()) return;
    QString text = m_edit->toPlainText();
    ScriptOutline outline = outlineScript(text);
    if (!outline.find(name)) {
        // addEventHandler returns the whole script with the handler inserted. The existing comment
        // explains why it is inserted as a single edit.
        text = addEventHandler(text, name);
        // one edit step, so that undo takes the handler back
        QTextCursor all(m_edit->document());
        all.select(QTextCursor::Document);
        all.insertText(text);
        // Offsets have moved after the insertion, so the outline is read again.
        outline = outlineScript(text);
    }
    const ScriptRoutine* routine = outline.find(name);
    // Still null when the inserted text does not outline under this name.
    if (!routine) return;
    // into the body: the line after the routine's "begin"
    const int begin = text.indexOf(QRegularExpression(QStringLiteral("\\bbegin\\b"),
                                                      QRegularExpression::CaseInsensitiveOption),
                                   routine->offset);
    const int line = begin < 0 ? routine->line : text.left(begin).count(QLatin1Char('\n')) + 2;
    moveTo(line, 3);
    m_edit->setFocus();
}

QStringList ScriptEditor::handledEvents() const {
    QStringList list;
    for (int i = 0; i < m_events->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_events->topLevelItem(i);
        // Column 2's UserRole holds the presence flag that updateEvents set.
        list << QStringLiteral("%1.%2=%3").arg(item->text(0), item->text(1), item->text(2)) +
                    (item->data(2, Qt::UserRole).toBool() ? QString() : QStringLiteral(" (fehlt)"));
    }
    return list;
}

void ScriptEditor::updateEvents() {
    m_events->clear();
    if (!m_report) return;
    const ScriptOutline outline = outlineScript(m_edit->toPlainText());
    // The report itself comes first and is listed as "Report", followed by every object from
    // allObjects.
    std::vector<const TfrxComponent*> objects{m_report};
    for (const TfrxComponent* c : m_report->allObjects())
        objects.push_back(c);
    for (const TfrxComponent* c : objects) {
        for (const TfrxXMLAttribute& a : c->attributes().items()) {
            // Only attributes that isEventName accepts and that have a non-blank value are listed.
            if (!isEventName(a.name) || a.value.trimmed().isEmpty()) continue;
            const QString owner = c == m_report ? QStringLiteral("Report") : c->name();
            auto* item = new QTreeWidgetItem(m_events, {owner, a.name, a.value});
            // The trimmed value is looked up without regard to case. A missing procedure is shown
            // in red with a tooltip.
            const bool present = outline.find(a.value.trimmed()) != nullptr;
            item->setData(2, Qt::UserRole, present);
            if (!present) {
                item->setForeground(2, QColor(0xB0, 0x00, 0x00));
                item->setToolTip(2, QStringLiteral("Die Prozedur fehlt im Skript"));
            }
        }
    }
}

} // namespace quandor
