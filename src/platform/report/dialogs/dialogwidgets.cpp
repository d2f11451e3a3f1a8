/*
 * Turns each dialog control's state into a Qt widget, and copies values between widget and state
 * in both directions. The report runs on the state, so values are copied into the state before the
 * report reads them and back into the widgets after it changes them. The widget kind is chosen
 * once by class name. After that, the copies go by the widget's Qt type.
 */
#include "platform/report/dialogs/dialogwidgets.h"

#include "platform/report/model/objects.h"
#include "platform/rtl/datetime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace quandor {

namespace {

// Dates are counted in days from this day; a date value of 2 is 1 January 1900.
const QDate DateBase(1899, 12, 30);

bool is(const DialogControlState& s, const char* className) {
    // Class names match without regard to case.
    return s.className.compare(QLatin1String(className), Qt::CaseInsensitive) == 0;
}

// Captions stay whole although this platform's fonts are wider than those the dialog was laid
// out with: a label sizes itself to its text unless AutoSize is off, check boxes and radio
// buttons widen to the right, push buttons about their centre.
void fitCaption(const DialogControlState& s, QWidget& w) {
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        // A label with no AutoSize property is sized to its text.
        if (!s.source->boolProp(QStringLiteral("AutoSize"), true)) return;
        w.resize(label->sizeHint().width(), w.height());
        return;
    }
    auto* button = qobject_cast<QAbstractButton*>(&w);
    if (!button || button->text().isEmpty()) return;
    // A push button needs its text width plus a margin on each side. Other buttons use their size
    // hint, which includes the box or circle.
    const int needed = qobject_cast<QPushButton*>(&w)
                           ? w.fontMetrics().horizontalAdvance(button->text()) +
                                 2 * w.style()->pixelMetric(QStyle::PM_ButtonMargin)
                           : w.sizeHint().width();
    // Widgets only grow; a caption that already fits leaves the designed size.
    if (needed <= w.width()) return;
    // A push button 80 wide that needs 100 moves 10 left and becomes 100 wide. With an odd
    // difference, the extra pixel goes to the right.
    if (qobject_cast<QPushButton*>(&w))
        w.setGeometry(w.x() - (needed - w.width()) / 2, w.y(), needed, w.height());
    else
        w.resize(needed, w.height());
}

} // namespace

// The second mask field is ignored. Only the first character of the third field becomes the blank,
// for example "!000-99;0;_" becomes "999-00;_".
QString qtInputMask(const QString& editMask) {
    const QStringList parts = editMask.split(u';');
    QString mask = parts.value(0);
    if (mask.startsWith(u'!')) mask.remove(0, 1);
    // Delphi: 0 digit required, 9 digit optional; Qt the other way round
    for (QChar& c : mask) {
        if (c == u'0')
            c = u'9';
        else if (c == u'9')
            c = u'0';
    }
    const QString blank = parts.value(2);
    // With no third field, the mask carries no blank, and Qt's default is used.
    return blank.isEmpty() ? mask : mask + u';' + blank.front();
}

QWidget* createDialogWidget(const DialogControlState& s, QWidget* parent) {
    QWidget* w = nullptr;
    if (is(s, "TfrxLabelControl"))
        w = new QLabel(parent);
    else if (is(s, "TfrxEditControl"))
        w = new QLineEdit(parent);
    else if (is(s, "TfrxMaskEditControl")) {
        auto* edit = new QLineEdit(parent);
        edit->setInputMask(qtInputMask(s.source->prop(QStringLiteral("EditMask"))));
        w = edit;
    } else if (is(s, "TfrxMemoControl"))
        w = new QPlainTextEdit(parent);
    else if (is(s, "TfrxButtonControl") || is(s, "TfrxBitBtnControl"))
        w = new QPushButton(parent);
    else if (is(s, "TfrxComboBoxControl")) {
        auto* combo = new QComboBox(parent);
        // Only the csDropDownList style gives a fixed list. Every other or missing style lets the
        // user type.
        combo->setEditable(s.source->prop(QStringLiteral("Style")) !=
                           QLatin1String("csDropDownList"));
        w = combo;
    } else if (is(s, "TfrxListBoxControl"))
        w = new QListWidget(parent);
    else if (is(s, "TfrxCheckBoxControl"))
        w = new QCheckBox(parent);
    else if (is(s, "TfrxRadioButtonControl"))
        w = new QRadioButton(parent);
    else if (is(s, "TfrxDateEditControl")) {
        auto* date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        w = date;
    } else if (is(s, "TfrxGroupBoxControl"))
        w = new QGroupBox(parent);
    else if (is(s, "TfrxPanelControl")) {
        auto* panel = new QFrame(parent);
        panel->setFrameShape(QFrame::StyledPanel);
        w = panel;
    }
    // Unknown classes get no widget, and nothing is named or placed.
    if (!w) return nullptr;
    w->setObjectName(s.name);
    const TfrxComponent& c = *s.source;
    // Coordinates are rounded and taken relative to `parent`, which is the containing control's
    // widget or the dialog.
    w->setGeometry(qRound(c.left()), qRound(c.top()), qRound(c.width()), qRound(c.height()));
    // Fills in the starting values and widens captions before the widget is shown.
    stateToWidget(s, *w);
    return w;
}

void stateToWidget(const DialogControlState& s, QWidget& w) {
    w.setVisible(s.visible);
    w.setEnabled(s.enabled);
    if (auto* label = qobject_cast<QLabel*>(&w))
        label->setText(s.caption);
    else if (auto* edit = qobject_cast<QLineEdit*>(&w))
        edit->setText(s.text);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(&w))
        memo->setPlainText(s.text);
    else if (auto* box = qobject_cast<QCheckBox*>(&w)) {
        box->setText(s.caption);
        box->setChecked(s.checked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(&w)) {
        radio->setText(s.caption);
        radio->setChecked(s.checked);
    } else if (auto* button = qobject_cast<QPushButton*>(&w))
        button->setText(s.caption);
    else if (auto* combo = qobject_cast<QComboBox*>(&w)) {
        combo->clear();
        combo->addItems(s.items);
        // The items are replaced first, so the index refers to the new list. An editable combo
        // then takes the state's text over the selected item.
        combo->setCurrentIndex(s.itemIndex);
        if (combo->isEditable()) combo->setEditText(s.text);
    } else if (auto* list = qobject_cast<QListWidget*>(&w)) {
        list->clear();
        list->addItems(s.items);
        list->setCurrentRow(s.itemIndex);
    } else if (auto* date = qobject_cast<QDateEdit*>(&w)) {
        // Any fraction of the day in the date value is dropped.
        date->setDate(DateBase.addDays(static_cast<qint64>(s.date)));
    } else if (auto* group = qobject_cast<QGroupBox*>(&w))
        group->setTitle(s.caption);
    // Comes last, because the widget is measured with the caption just set.
    fitCaption(s, w);
}

// Labels, push buttons, group boxes and panels hold nothing the user changes, so they leave the
// state untouched.
void widgetToState(const QWidget& w, DialogControlState& s) {
    if (auto* edit = qobject_cast<const QLineEdit*>(&w))
        s.text = edit->text();
    else if (auto* memo = qobject_cast<const QPlainTextEdit*>(&w))
        s.text = memo->toPlainText();
    else if (auto* box = qobject_cast<const QCheckBox*>(&w))
        s.checked = box->isChecked();
    else if (auto* radio = qobject_cast<const QRadioButton*>(&w))
        s.checked = radio->isChecked();
    else if (auto* combo = qobject_cast<const QComboBox*>(&w)) {
        s.itemIndex = combo->currentIndex();
        s.text = combo->currentText();
    } else if (auto* list = qobject_cast<const QListWidget*>(&w)) {
        s.itemIndex = list->currentRow();
        // A list with no current row gives index -1 and an empty text.
        s.text = list->currentItem() ? list->currentItem()->text() : QString();
    } else if (auto* date = qobject_cast<const QDateEdit*>(&w)) {
        // Whole days only, so a time part read in earlier does not come back.
        s.date = static_cast<double>(DateBase.daysTo(date->date()));
    }
}

} // namespace quandor
