/*
 * Builds the editor widget of one inspector row; createTypedEditor picks it by the property's
 * kind. Each editor turns what the user typed or picked into the stored form and hands it to the
 * context's commit. Stored forms include pixels, the negative pixel font height, a decimal colour
 * number and numbers with the report's decimal separator. Input that cannot be converted is
 * replaced by the last accepted text. shownValue and the editors use the same conversions in both
 * directions. Composite editors pair a field with a "…" button that opens a colour, font or text
 * dialog and commits its result the same way.
 */
#include "platform/report/designer/panels/propertyeditors.h"

#include "platform/report/designer/panels/datatree.h"
#include "platform/report/designer/panels/expressionbuilder.h"
#include "platform/report/model/component.h"
#include "platform/rtl/exception.h"
#include "platform/ui/colors.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <cmath>
#include <optional>

namespace quandor {

namespace {

using K = PropertyKind;

// Placeholder shown when the selected objects hold different values.
const QString kMixed = QStringLiteral("(verschieden)");

// Typed text -> stored value; nothing when the text is not valid (it is then taken back).
using Convert = std::function<std::optional<QString>(const QString&)>;

// Numbers as the user reads them: German comma, no trailing zeros.
QString shownNumber(double v, int decimals) {
    QString s = QString::number(v, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == u"-0") s = QStringLiteral("0");
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

double storedNumber(const QString& text, double fallback = 0) {
    double v;
    // Text that does not parse yields the fallback instead of an error.
    return frxParseFloat(text, v) ? v : fallback;
}

// The widgets move into the new box. The stretch widget takes the spare width and receives focus
// when the row is focused.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets, QWidget* stretch) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* w : widgets) {
        w->setParent(box);
        layout->addWidget(w, w == stretch ? 1 : 0);
    }
    box->setFocusProxy(stretch);
    return box;
}

QToolButton* dotsButton(const QString& tip) {
    // Created without a parent; row() reparents it.
    auto* button = new QToolButton;
    button->setText(QStringLiteral("…"));
    button->setToolTip(tip);
    return button;
}

// A line that reports its text when editing ends with a change. convert turns the typed text
// into the stored value; an empty result means the input was not valid and is taken back.
QLineEdit* lineEditor(const PropertyEditorContext& c, const QString& shown, Convert convert) {
    auto* line = new QLineEdit(shown);
    if (c.mixed) line->setPlaceholderText(kMixed);
    // Shared by every copy of the lambda, so the last accepted text survives between signals.
    // editingFinished fires on Enter and again on focus loss; the comparison keeps unchanged text
    // from being committed twice.
    auto last = std::make_shared<QString>(shown);
    QObject::connect(line, &QLineEdit::editingFinished, line, [c, line, last, convert] {
        if (line->text() == *last) return;
        const std::optional<QString> stored = convert(line->text());
        if (!stored) {
            line->setText(*last);
            return;
        }
        *last = line->text();
        c.commit(c.property.name, *stored);
    });
    return line;
}

QComboBox* choiceEditor(const PropertyEditorContext& c, const QStringList& items, bool editable,
                        const QString& current, Convert convert) {
    auto* box = new QComboBox;
    box->setEditable(editable);
    box->addItems(items);
    if (c.mixed) {
        // No item is selected, and last starts empty, so picking any item counts as a change.
        box->setCurrentIndex(-1);
        if (editable) box->lineEdit()->setPlaceholderText(kMixed);
    } else {
        box->setCurrentText(current);
    }
    auto last = std::make_shared<QString>(c.mixed ? QString() : current);
    auto report = [c, box, last, convert](const QString& text) {
        if (text == *last) return;
        const std::optional<QString> stored = convert(text);
        if (!stored) {
            box->setCurrentText(*last);
            return;
        }
        *last = text;
        c.commit(c.property.name, *stored);
    };
    // A pick from the list reports through textActivated. An editable box also reports when typing
    // ends. Both can fire for the same text, and the check against last commits it once.
    QObject::connect(box, &QComboBox::textActivated, box, report);
    if (editable)
        QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, box,
                         [box, report] { report(box->currentText()); });
    return box;
}

std::optional<QString> identity(const QString& text) {
    return text;
}

QString colorName(const QString& stored) {
    bool ok = false;
    const int v = stored.toInt(&ok);
    // A decimal number becomes a colour name; anything else is shown unchanged.
    return ok ? ColorToString(v) : stored;
}

QIcon swatch(TColor color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    // clNone gets an empty frame crossed by a diagonal instead of a filled square.
    if (color == clNone)
        p.drawLine(0, 11, 11, 0);
    else
        p.setBrush(ColorToQColor(color));
    p.drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
}

QWidget* colorEditor(const PropertyEditorContext& c) {
    static const char* const names[] = {
        "clBlack", "clMaroon", "clGreen", "clOlive",  "clNavy",    "clPurple",    "clTeal",
        "clGray",  "clSilver", "clRed",   "clLime",   "clYellow",  "clBlue",      "clFuchsia",
        "clAqua",  "clWhite",  "clNone",  "clWindow", "clBtnFace", "clWindowText"};
    QStringList items;
    for (const char* n : names)
        items << QString::fromLatin1(n);
    QComboBox* box = choiceEditor(c, items, true, colorName(c.value),
                                  [](const QString& text) -> std::optional<QString> {
                                      try {
                                          // Unknown text makes StringToColor throw; the nullopt
                                          // then restores the last accepted text.
                                          return QString::number(StringToColor(text.trimmed()));
                                      } catch (const Exception&) {
                                          return std::nullopt;
                                      }
                                  });
    for (int i = 0; i < box->count(); ++i) {
        TColor color;
        // Only names that IdentToColor resolves get an icon.
        if (IdentToColor(box->itemText(i), color)) box->setItemIcon(i, swatch(color));
    }
    QToolButton* more = dotsButton(QStringLiteral("Farbe auswählen"));
    QObject::connect(more, &QToolButton::clicked, box, [c, box] {
        // Black is the dialog's start colour when the current text is not a colour.
        TColor current = clBlack;
        try {
            current = StringToColor(box->currentText());
        } catch (const Exception&) {
        }
        const QColor chosen =
            QColorDialog::getColor(ColorToQColor(current), box->window(), QStringLiteral("Farbe"));
        if (!chosen.isValid()) return;
        box->setCurrentText(ColorToString(QColorToColor(chosen)));
        // setCurrentText does not emit editingFinished. Emitting it sends the chosen colour
        // through the same report path: conversion, comparison with last, and commit.
        Q_EMIT box->lineEdit()->editingFinished();
    });
    return row(nullptr, {box, more}, box);
}

QString fontSummary(const PropertyEditorContext& c) {
    // Read from the first object only. With nothing written it shows "Arial, 10 pt": a height of
    // -13 gives 13 × 72 / 96 = 9.75, rounded to the half point 10.
    if (c.objects.empty()) return QString();
    const TfrxComponent& o = *c.objects.front();
    const QString name = o.prop(QStringLiteral("Font.Name"), QStringLiteral("Arial"));
    const double size =
        heightToFontSize(o.prop(QStringLiteral("Font.Height"), QStringLiteral("-13")));
    return QStringLiteral("%1, %2 pt").arg(name, shownNumber(size, 1));
}

// The font dialog sets every member at once; the objects then stop using their parent's font.
QWidget* fontEditor(const PropertyEditorContext& c) {
    auto* label = new QLabel(fontSummary(c));
    QToolButton* more = dotsButton(QStringLiteral("Schrift auswählen"));
    QObject::connect(more, &QToolButton::clicked, label, [c, label] {
        const TfrxComponent& o = *c.objects.front();
        QFont current(o.prop(QStringLiteral("Font.Name"), QStringLiteral("Arial")));
        current.setPointSizeF(
            heightToFontSize(o.prop(QStringLiteral("Font.Height"), QStringLiteral("-13"))));
        const int style = o.intProp(QStringLiteral("Font.Style"), 0);
        current.setBold(style & 1);
        current.setItalic(style & 2);
        current.setUnderline(style & 4);
        current.setStrikeOut(style & 8);
        QFontDialog dialog(current, label->window());
        dialog.setWindowTitle(QStringLiteral("Schrift"));
        // A cancelled dialog commits nothing.
        if (dialog.exec() != QDialog::Accepted) return;
        const QFont f = dialog.selectedFont();
        // Three separate commits, one per member, using the style bits of the catalogue.
        c.commit(QStringLiteral("Font.Name"), f.family());
        c.commit(QStringLiteral("Font.Height"), fontSizeToHeight(f.pointSizeF()));
        c.commit(QStringLiteral("Font.Style"),
                 QString::number((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) |
                                 (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0)));
        label->setText(QStringLiteral("%1, %2 pt").arg(f.family(), shownNumber(f.pointSizeF(), 1)));
    });
    return row(nullptr, {label, more}, label);
}

QWidget* fontStyleEditor(const PropertyEditorContext& c) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const int current = c.value.toInt();
    // Shared by all four buttons, so each toggle commits the whole combined mask. Bold set (1)
    // plus italic toggled on commits 3. With mixed objects the value is empty, so the mask starts
    // at 0.
    auto mask = std::make_shared<int>(current);
    const struct {
        const char* text;
        const char* tip;
        int bit;
    } bits[] = {{"F", "Fett", 1},
                {"K", "Kursiv", 2},
                {"U", "Unterstrichen", 4},
                {"D", "Durchgestrichen", 8}};
    for (const auto& b : bits) {
        auto* button = new QToolButton(box);
        button->setText(QString::fromLatin1(b.text));
        button->setToolTip(QString::fromUtf8(b.tip));
        button->setObjectName(QString::fromUtf8(b.tip));
        button->setCheckable(true);
        // When the objects differ, every button starts unchecked.
        button->setChecked(!c.mixed && (current & b.bit));
        const int bit = b.bit;
        QObject::connect(button, &QToolButton::toggled, box, [c, mask, bit](bool on) {
            *mask = on ? (*mask | bit) : (*mask & ~bit);
            c.commit(c.property.name, QString::number(*mask));
        });
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return box;
}

QStringList formatPresets(const QString& kind) {
    // Presets depend on DisplayFormat.Kind; any other kind, fkText among them, gets an empty list.
    if (kind == u"fkNumeric")
        return {QStringLiteral("%2.2n"), QStringLiteral("%2.2f"), QStringLiteral("%2.0n"),
                QStringLiteral("%2.2m"), QStringLiteral("%g")};
    if (kind == u"fkDateTime")
        return {QStringLiteral("dd.mm.yyyy"), QStringLiteral("dd.mm.yyyy hh:mm"),
                QStringLiteral("hh:mm"), QStringLiteral("mmmm yyyy")};
    if (kind == u"fkBoolean") return {QStringLiteral("Nein,Ja"), QStringLiteral("0,1")};
    return {};
}

QWidget* textDialogEditor(const PropertyEditorContext& c, ExpressionBuilder::Mode mode) {
    // A value with line breaks shows only its first line, trimmed, in the line.
    const bool multiLine = c.value.contains(QLatin1Char('\n'));
    QLineEdit* line = lineEditor(
        c, multiLine ? c.value.section(QLatin1Char('\n'), 0, 0).trimmed() : c.value, identity);
    // several lines are edited in the dialog only, so the line cannot cut them off
    line->setReadOnly(multiLine);
    QToolButton* more =
        dotsButton(mode == ExpressionBuilder::Mode::Expression ? QStringLiteral("Ausdruckseditor")
                                                               : QStringLiteral("Texteditor"));
    // Holds the full text, so the dialog reopens with every line rather than the shortened line.
    auto current = std::make_shared<QString>(c.value);
    QObject::connect(more, &QToolButton::clicked, line, [c, line, mode, current] {
        ExpressionBuilder builder(mode, *current, c.dataTree, line->window());
        // Nothing is committed when the dialog is cancelled or returns the same text.
        if (builder.exec() != QDialog::Accepted || builder.text() == *current) return;
        *current = builder.text();
        // The line becomes read-only or editable again depending on whether the new text has line
        // breaks.
        line->setReadOnly(current->contains(QLatin1Char('\n')));
        line->blockSignals(true);
        line->setText(current->section(QLatin1Char('\n'), 0, 0).trimmed());
        line->blockSignals(false);
        c.commit(c.property.name, *current);
    });
    return row(nullptr, {line, more}, line);
}

QString dataSetOfObjects(const PropertyEditorContext& c) {
    // The first object's dataset decides which fields the DataField list offers.
    return c.objects.empty() ? QString() : c.objects.front()->prop(QStringLiteral("DataSetName"));
}

} // namespace

QString lengthToStored(double shown, DesignUnits units, QChar decimalSeparator) {
    // five decimals as the designer writes them (0.5 cm is 18.89765)
    const double pixels = std::round(shown * pixelsPerUnit(units) * 1e5) / 1e5;
    return frxFormatFloat(pixels, decimalSeparator);
}

QString fontSizeToHeight(double points) {
    // Points to negative pixels at 96 dpi: 10 pt is 13.33 pixels, rounded to "-13".
    return QString::number(-qRound(points * 96.0 / 72.0));
}

double heightToFontSize(const QString& height) {
    // Rounded to half points, so -13 reads as 10 pt and -12 as 9 pt. An unparsable height counts
    // as -13.
    return std::round(-storedNumber(height, -13) * 72.0 / 96.0 * 2) / 2;
}

QString shownValue(const PropertyEditorContext& c) {
    // Mixed values show nothing, so the placeholder appears.
    if (c.mixed) return QString();
    switch (c.property.kind) {
    case K::Length:
        // Pixels divided by the unit's size, with two decimals: 18.89765 pixels in centimetres
        // show as "0,5".
        return shownNumber(storedNumber(c.value) / pixelsPerUnit(c.units), 2);
    case K::Millimetres:
    case K::Number:
        return shownNumber(storedNumber(c.value), 4);
    case K::FontSize:
        return shownNumber(heightToFontSize(c.value), 1);
    case K::Color:
        return colorName(c.value);
    case K::Font:
        return fontSummary(c);
    case K::DisplayFormat:
        // The group row shows the first object's format string.
        return c.objects.empty()
                   ? QString()
                   : c.objects.front()->prop(QStringLiteral("DisplayFormat.FormatStr"));
    default:
        return c.value;
    }
}

QWidget* createTypedEditor(const PropertyEditorContext& c, QWidget* parent) {
    QWidget* editor = nullptr;
    // Read once from the report, so every number the converters store uses the separator of the
    // report's file.
    const QChar separator = c.decimalSeparator();
    // Surrounding spaces are dropped before parsing.
    auto number = [](const QString& text, double& v) { return frxParseFloat(text.trimmed(), v); };
    switch (c.property.kind) {
    case K::Length:
        editor = lineEditor(c, shownValue(c),
                            [c, separator, number](const QString& text) -> std::optional<QString> {
                                double v;
                                if (!number(text, v)) return std::nullopt;
                                return lengthToStored(v, c.units, separator);
                            });
        editor->setToolTip(QStringLiteral("in%1").arg(unitSuffix(c.units)));
        break;
    case K::Millimetres:
    case K::Number:
        editor = lineEditor(c, shownValue(c),
                            [separator, number](const QString& text) -> std::optional<QString> {
                                double v;
                                if (!number(text, v)) return std::nullopt;
                                return frxFormatFloat(v, separator);
                            });
        if (c.property.kind == K::Millimetres) editor->setToolTip(QStringLiteral("in mm"));
        break;
    case K::Integer: {
        // The validator lets only integers be typed; the text is stored as typed.
        auto* line = lineEditor(c, c.value, identity);
        line->setValidator(new QIntValidator(line));
        editor = line;
        break;
    }
    case K::FontSize:
        editor = choiceEditor(
            c, {"8", "9", "10", "11", "12", "14", "16", "18", "20", "24", "28", "36"}, true,
            shownValue(c), [number](const QString& text) -> std::optional<QString> {
                double v;
                // A size of zero or below is rejected and the previous size comes back.
                if (!number(text, v) || v <= 0) return std::nullopt;
                return fontSizeToHeight(v);
            });
        break;
    case K::Bool: {
        auto* box = new QCheckBox;
        if (c.mixed) {
            // A partly checked box marks differing objects.
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        } else {
            // "True" in any case, or "1", counts as checked; a commit always writes "True" or
            // "False".
            box->setChecked(c.value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                            c.value == u"1");
        }
        QObject::connect(box, &QCheckBox::clicked, box, [c, box](bool on) {
            // After the first click, further clicks switch only between checked and unchecked.
            box->setTristate(false);
            c.commit(c.property.name, on ? QStringLiteral("True") : QStringLiteral("False"));
        });
        editor = box;
        break;
    }
    case K::Enum:
        // Not editable, so only the enumeration's identifiers can be chosen.
        editor = choiceEditor(c, c.property.values, false, c.value, identity);
        break;
    case K::Color:
        editor = colorEditor(c);
        break;
    case K::Font:
        editor = fontEditor(c);
        break;
    case K::FontName: {
        // the families are read once: the inspector builds its rows at every selection
        static const QStringList families = QFontDatabase::families();
        editor = choiceEditor(c, families, true, c.value, identity);
        break;
    }
    case K::FontStyle:
        editor = fontStyleEditor(c);
        break;
    case K::DisplayFormat:
        // The group row is only a label with no editing.
        editor = new QLabel(shownValue(c));
        break;
    case K::FormatString: {
        // An object without DisplayFormat.Kind counts as fkText, which has no presets.
        const QString kind = c.objects.empty()
                                 ? QString()
                                 : c.objects.front()->prop(QStringLiteral("DisplayFormat.Kind"),
                                                           QStringLiteral("fkText"));
        editor = choiceEditor(c, formatPresets(kind), true, c.value, identity);
        break;
    }
    case K::Expression:
        editor = textDialogEditor(c, ExpressionBuilder::Mode::Expression);
        break;
    case K::MemoText:
        editor = textDialogEditor(c, ExpressionBuilder::Mode::MemoText);
        break;
    case K::Lines:
        editor = textDialogEditor(c, ExpressionBuilder::Mode::PlainText);
        break;
    case K::DataSet: {
        // The leading empty entry lets the user clear the dataset.
        QStringList names{QString()};
        if (c.dataTree) names << c.dataTree->datasetNames();
        editor = choiceEditor(c, names, true, c.value, identity);
        break;
    }
    case K::DataField: {
        // The leading empty entry lets the user clear the field.
        QStringList names{QString()};
        // Without a data tree only the empty entry is offered.
        if (c.dataTree) names << c.dataTree->fieldNames(dataSetOfObjects(c));
        editor = choiceEditor(c, names, true, c.value, identity);
        break;
    }
    case K::Text:
        editor = lineEditor(c, c.value, identity);
        break;
    }
    // Editors are built without a parent; this hands ownership to the inspector's widget.
    editor->setParent(parent);
    return editor;
}

} // namespace quandor
