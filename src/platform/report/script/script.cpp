/*
 * Parses script expressions, programs and memo texts, formats values for inline "#" and percent
 * formats, and runs scripts through a context that owns one Runtime. MemoText::parse splits a text
 * into parts, each holding a literal, an optional expression and an optional InlineFormat.
 * ScriptContext::evaluate(MemoText) joins the literals with the formatted values. Each context
 * entry point holds an Entry guard, so the step counter is reset only when an outermost call
 * starts. Globals are keyed by upper-cased name; globalNames keeps the spelling first seen, and
 * names bound in globalObjects are left out of globalValues.
 */
#include "platform/report/script/script.h"

#include "platform/report/script/lexer.h"
#include "platform/report/script/nodes.h"
#include "platform/rtl/format.h"

#include <QRegularExpression>
#include <cmath>

namespace quandor {

using namespace script;

// ---- expressions and programs

ScriptExpression ScriptExpression::parse(const QString& text, int firstLine, int firstColumn) {
    // firstLine and firstColumn let syntax errors point into a surrounding text, as
    // MemoText::parse does with the position of each embedded expression.
    return ScriptExpressionAccess::make(parseExpressionText(text, firstLine, firstColumn), text);
}

QString ScriptExpression::plainName() const {
    // A name comes back only when the node reports itself as an identifier; any other expression,
    // or an empty one, gives an empty string.
    const QString* name = m_node ? m_node->identifier() : nullptr;
    return name ? *name : QString();
}

ScriptProgram ScriptProgram::parse(const QString& text) {
    ScriptProgram p;
    p.m_node = parseProgramText(text);
    return p;
}

bool ScriptProgram::hasRoutine(const QString& name) const {
    // The routine table is looked up with the upper-cased name, so the case of the name does not
    // matter.
    return m_node && m_node->routines.contains(name.toUpper());
}

QStringList ScriptProgram::routineNames() const {
    // Returns the node's ordered list rather than the hash keys, which carry no order.
    return m_node ? m_node->routineOrder : QStringList();
}

// ---- inline formats

namespace {

// Expects bare digits without a sign; for example, "1234567" with ',' becomes "1,234,567", because
// a separator goes before each index whose remaining length is a multiple of 3.
QString groupThousands(const QString& digits, QChar separator) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// One %... item applied to a value.
QString formatItem(QChar type, bool leftAlign, int width, int precision, QChar decimal,
                   const Variant& value) {
    QString text;
    const TFormatSettings& fs = FormatSettings();
    const QChar sep = decimal.isNull() ? fs.DecimalSeparator : decimal;
    switch (type.toLower().unicode()) {
    case u'd':
    case u'u': {
        qint64 v = value.toInt64();
        // For 'u', a negative value keeps only its low 32 bits read as unsigned, so -1 prints as
        // 4294967295.
        if (type.toLower() == u'u' && v < 0) v = static_cast<qint64>(static_cast<quint32>(v));
        QString digits =
            QString::number(v < 0 ? -static_cast<double>(v) : static_cast<double>(v), 'f', 0);
        // The precision works as a minimum digit count: %.5d of 42 gives "00042", and the sign
        // goes before the zeros.
        if (precision > digits.size()) digits = QString(precision - digits.size(), u'0') + digits;
        text = (v < 0 ? QStringLiteral("-") : QString()) + digits;
        break;
    }
    case u'f':
    case u'n':
    case u'm': {
        const double v = value.toDouble();
        if (!std::isfinite(v)) {
            text = FloatToStr(v);
            break;
        }
        // With no precision there are 2 decimals, and a larger precision is capped at 18.
        const int prec = precision < 0 ? 2 : std::min(precision, 18);
        QString fixed = QString::number(std::fabs(v), 'f', prec);
        QString intPart = fixed.section(u'.', 0, 0), frac = fixed.section(u'.', 1);
        if (type.toLower() != u'f') {
            // thousands separator that differs from the decimal one
            QChar thousands = fs.ThousandSeparator;
            // When both separators would be the same character, the grouping uses the other of ','
            // and '.' so the number stays readable.
            if (thousands == sep) thousands = sep == u',' ? u'.' : u',';
            intPart = groupThousands(intPart, thousands);
        }
        // The minus sign is shown only if the rounded text keeps a nonzero digit, so -0.001 with 2
        // decimals prints as 0.00, not -0.00.
        const bool negative = v < 0 && fixed.contains(QRegularExpression(QStringLiteral("[1-9]")));
        text = (negative ? QStringLiteral("-") : QString()) + intPart +
               (frac.isEmpty() ? QString() : QString(sep) + frac);
        break;
    }
    case u'e': {
        const double v = value.toDouble();
        // The precision counts significant digits, so 'E' gets precision-1 decimals: %.3e of
        // 1234.5 gives 1.23E+03. The default is 15 digits.
        text = QString::number(v, 'E', precision < 0 ? 15 : std::min(precision, 18) - 1)
                   .replace(u'.', sep);
        break;
    }
    case u'g':
        text = FloatToStr(value.toDouble());
        break;
    case u'x':
        text = QString::number(value.toInt64(), 16).toUpper();
        break;
    case u's':
        text = value.isNull() ? QString() : value.toString();
        // For 's', a precision truncates the text to that many characters.
        if (precision >= 0) text = text.left(precision);
        break;
    default:
        throw EFormatError(QStringLiteral("Format ungültig: %%1").arg(type));
    }
    // The width only pads with spaces and never cuts a longer text; '-' puts the padding on the
    // right.
    if (width > text.size()) {
        const QString pad(width - text.size(), u' ');
        text = leftAlign ? text + pad : pad + text;
    }
    return text;
}

} // namespace

// Items have the form %[index:][-][width][.precision]type, and "%%" writes a single '%'. Without
// an index, an item takes the argument after the previous one, so "%1:s %s" uses arguments 1 and
// then 2.
QString FormatPercent(const QString& format, const std::vector<Variant>& args) {
    QString out;
    size_t next = 0;
    const int n = format.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < n && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int p = i + 1;
        auto number = [&](int& value) {
            const int start = p;
            value = 0;
            // Each number reads at most 6 digits, so very long digit runs cannot overflow value.
            while (p < n && format[p].isDigit() && p - start < 6)
                value = value * 10 + format[p++].digitValue();
            return p > start;
        };
        int index = -1, width = 0, precision = -1;
        bool left = false;
        QChar decimal;
        int first = 0;
        // Leading digits count as an index only when a ':' follows. Otherwise p goes back so the
        // same digits are read again as the width.
        if (number(first) && p < n && format[p] == u':') {
            index = first;
            ++p;
        } else {
            p = i + 1;
        }
        if (p < n && format[p] == u'-') {
            left = true;
            ++p;
        }
        number(width);
        if (p < n && (format[p] == u'.' || format[p] == u',')) {
            // Writing ',' instead of '.' before the precision also makes ',' the decimal separator
            // for that item.
            if (format[p] == u',') decimal = u',';
            ++p;
            number(precision);
        }
        // A format that ends inside an item, such as "%5", has no type character and is rejected.
        if (p >= n) throw EFormatError(QStringLiteral("Format '%1' ungültig").arg(format));
        const QChar type = format[p];
        const size_t argIndex = index >= 0 ? static_cast<size_t>(index) : next;
        if (argIndex >= args.size())
            throw EFormatError(QStringLiteral("Format '%1' ungültig oder nicht mit dem Argument "
                                              "kompatibel")
                                   .arg(format));
        out += formatItem(type, left, width, precision, decimal, args[argIndex]);
        next = argIndex + 1;
        i = p;
    }
    return out;
}

namespace {
// "#9,2": a number with width and decimals
const QRegularExpression& widthAndDecimals() {
    // Matches a width of 1 to 3 digits and 1 to 2 decimals; "9,2" is turned into "%9.2f".
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3}),(\\d{1,2})$"));
    return re;
}
} // namespace

InlineFormat InlineFormat::parse(const QString& textAfterHash) {
    InlineFormat f;
    if (textAfterHash.isEmpty()) return f;
    const QChar kind = textAfterHash[0].toLower();
    // The width,decimals pattern is tested before the letters, so a text such as "9,2" is never
    // read by kind.
    if (const auto m = widthAndDecimals().match(textAfterHash); m.hasMatch()) {
        f.kind = Kind::Numeric;
        f.format =
            QLatin1Char('%') + m.captured(1) + QLatin1Char('.') + m.captured(2) + QLatin1Char('f');
    } else if (kind == u'n') {
        f.kind = Kind::Numeric;
        // After 'n', the rest is either a percent format or a FormatFloat picture, which apply
        // chooses between.
        f.format = textAfterHash.mid(1);
    } else if (kind == u'd') {
        f.kind = Kind::DateTime;
        // "#dd.mm.yyyy" reads as the picture dd.mm.yyyy, as its writer meant
        f.format = textAfterHash.size() > 1 && textAfterHash[1].toLower() == u'd'
                       ? textAfterHash
                       : textAfterHash.mid(1);
    } else if (kind == u'b') {
        f.kind = Kind::Boolean;
        // For booleans, the rest lists the text for false and then for true, separated by a comma.
        f.format = textAfterHash.mid(1);
    }
    return f;
}

QString InlineFormat::apply(const Variant& value) const {
    // Null or unassigned values give an empty text for every kind.
    if (value.isNullOrUnassigned()) return {};
    switch (kind) {
    case Kind::None:
        break;
    case Kind::Numeric: {
        // A blank string is treated like no value instead of being converted to 0.
        if (value.isString() && value.toString().trimmed().isEmpty()) return {};
        if (format.startsWith(u'%')) return FormatPercent(format, {value});
        return FormatFloat(format, value.toDouble());
    }
    case Kind::DateTime:
        return FormatDateTime(format, value.toDateTime());
    case Kind::Boolean: {
        const QStringList texts = format.split(u',');
        const bool b = value.toBool();
        // With exactly two entries, "#bNein,Ja" gives "Ja" for true; any other count falls back to
        // "True"/"False".
        if (texts.size() == 2) return b ? texts[1] : texts[0];
        return b ? QStringLiteral("True") : QStringLiteral("False");
    }
    }
    // Kind::None reaches this line and shows the value's plain text.
    return value.toString();
}

// ---- memo texts

MemoText MemoText::parse(const QString& text, const QString& open, const QString& close) {
    // Empty marks cannot delimit anything, so the other overload handles the text.
    if (open.isEmpty() || close.isEmpty()) return parse(text);
    MemoText memo;
    // The lexer is used only to turn character offsets into line and column for error messages.
    Lexer positions(text);
    QString literal;
    const int n = text.size();
    const auto at = [&](int j, const QString& mark) {
        return QStringView(text).sliced(j).startsWith(mark);
    };
    int i = 0;
    while (i < n) {
        if (!at(i, open)) {
            literal += text[i++];
            continue;
        }
        // find the matching close mark; quoted texts and nested marks count
        const int start = i;
        int depth = 0;
        int end = -1;
        // The scan starts on the open mark, so depth is 1 after its first step. Quotes are skipped
        // only inside a mark, and an unclosed quote stops the scan, which then ends in the error
        // below.
        for (int j = i; j < n && end < 0;) {
            const QChar c = text[j];
            if ((c == u'\'' || c == u'"') && depth > 0) {
                const int q = text.indexOf(c, j + 1);
                if (q < 0) break;
                j = q + 1;
            } else if (depth > 0 && at(j, close)) {
                if (--depth == 0) end = j;
                j += static_cast<int>(close.size());
            } else if (at(j, open)) {
                ++depth;
                j += static_cast<int>(open.size());
            } else {
                ++j;
            }
        }
        int line, column;
        positions.positionOf(start, line, column);
        if (end < 0)
            throw EScriptSyntaxError(QStringLiteral("'%1' ohne schließendes '%2'").arg(open, close),
                                     line, column);
        const int innerStart = start + static_cast<int>(open.size());
        QString inner = text.mid(innerStart, end - innerStart);
        Part part;
        part.literal = literal;
        part.expressionText = inner;
        literal.clear();
        // "expr #n%2,2f", "expr #9,2": a '#' after a blank or a closing mark starts the format
        int hash = -1;
        // Quoted text is skipped, so a '#' inside a string literal never starts a format; for
        // example, "Total #9,2" gives the expression "Total " and the format %9.2f.
        for (int j = 0; j < inner.size(); ++j) {
            const QChar c = inner[j];
            if (c == u'\'' || c == u'"') {
                const int q = inner.indexOf(c, j + 1);
                if (q < 0) break;
                j = q;
            } else if (c == u'#' && j > 0 && j + 1 < inner.size()) {
                const QChar before = inner[j - 1];
                const QChar kind = inner[j + 1].toLower();
                if ((before.isSpace() || before == u'>' || before == u')' || before == u']') &&
                    (kind == u'n' || kind == u'd' || kind == u'b' ||
                     widthAndDecimals().match(inner.mid(j + 1).trimmed()).hasMatch())) {
                    hash = j;
                    break;
                }
            }
        }
        if (hash >= 0) {
            part.format = InlineFormat::parse(inner.mid(hash + 1).trimmed());
            inner.truncate(hash);
        }
        int exprLine, exprColumn;
        positions.positionOf(innerStart, exprLine, exprColumn);
        // An expression that is empty, or that only had a format, is reported at the position of
        // the open mark.
        if (inner.trimmed().isEmpty())
            throw EScriptSyntaxError(QStringLiteral("Leerer Ausdruck"), line, column);
        part.expression = ScriptExpression::parse(inner, exprLine, exprColumn);
        memo.m_parts.push_back(std::move(part));
        i = end + static_cast<int>(close.size());
    }
    // A remaining literal becomes a last part of its own. A text with no marks also yields one
    // part, so the part list is never empty.
    if (!literal.isEmpty() || memo.m_parts.empty()) {
        Part tail;
        tail.literal = literal;
        memo.m_parts.push_back(std::move(tail));
    }
    return memo;
}

// ---- context

namespace {

// Counts the steps of one outermost entry; entries from inside a running script (a handler
// the host calls while the script runs) count on.
class Entry {
  public:
    explicit Entry(Runtime& rt) : m_rt(rt) {
        // Only the outermost entry resets the counter. Nested entries count on toward the same
        // stepLimit, and the destructor releases the level even when an exception unwinds.
        if (m_rt.entries++ == 0) m_rt.steps = 0;
    }
    ~Entry() { --m_rt.entries; }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

  private:
    Runtime& m_rt;
};

} // namespace

ScriptContext::ScriptContext(ScriptHost* host) : m_runtime(std::make_unique<Runtime>(host)) {
    // Every new context starts with DefaultStepLimit until setStepLimit changes it.
    m_runtime->stepLimit = DefaultStepLimit;
}

void ScriptContext::setStepLimit(qint64 steps) {
    m_runtime->stepLimit = steps;
}

ScriptContext::~ScriptContext() = default;

void ScriptContext::setHost(ScriptHost* host) {
    m_runtime->host = host;
}

ScriptHost* ScriptContext::host() const {
    return m_runtime->host;
}

void ScriptContext::setProgram(const ScriptProgram& program) {
    Runtime& rt = *m_runtime;
    rt.program = program;
    if (!program.m_node) return;
    // The guard makes initializer expressions count steps like any other entry.
    const Entry entry(rt);
    for (const auto& v : program.m_node->globals) {
        rt.globalNames.insert(v.upper, v.name);
        // Removing an older object binding keeps it from hiding the new value.
        rt.globalObjects.remove(v.upper);
        rt.globals.insert(v.upper, v.init ? rt.toVariant(*v.init, v.init->eval(rt))
                                          : initialValueFor(v.typeName));
    }
}

const ScriptProgram& ScriptContext::program() const {
    return m_runtime->program;
}

void ScriptContext::runMain() {
    const auto& node = m_runtime->program.m_node;
    const Entry entry(*m_runtime);
    // Without a program, or with no main block, nothing runs.
    if (node && node->main) node->main->exec(*m_runtime);
}

ScriptValue ScriptContext::call(const QString& name, const std::vector<ScriptValue>& args) {
    const Routine* r = m_runtime->findRoutine(name.toUpper());
    if (!r) throw EScriptRuntimeError(QStringLiteral("Unbekannte Routine '%1'").arg(name));
    // The routine's own position stands in as the call site, so errors raised by the call have a
    // line and column.
    Node at;
    at.line = r->line;
    at.column = r->column;
    const Entry entry(*m_runtime);
    return m_runtime->callRoutine(at, *r, nullptr, args);
}

ScriptValue ScriptContext::evaluateValue(const ScriptExpression& expression) {
    const Expr* node = ScriptExpressionAccess::node(expression);
    const Entry entry(*m_runtime);
    return node ? node->eval(*m_runtime) : ScriptValue();
}

Variant ScriptContext::evaluate(const ScriptExpression& expression) {
    const Expr* node = ScriptExpressionAccess::node(expression);
    // An invalid expression returns an empty Variant without entering the runtime or touching the
    // step counter.
    if (!node) return {};
    const Entry entry(*m_runtime);
    return m_runtime->toVariant(*node, node->eval(*m_runtime));
}

Variant ScriptContext::evaluate(const QString& expression) {
    return evaluate(ScriptExpression::parse(expression));
}

QString ScriptContext::evaluate(const MemoText& text) {
    QString out;
    for (const auto& part : text.parts()) {
        out += part.literal;
        if (!part.expression.isValid()) continue;
        // Errors raised while evaluating pass through unchanged; only formatting errors are
        // wrapped below.
        const Variant v = evaluate(part.expression);
        try {
            out += part.format.kind == InlineFormat::Kind::None
                       ? (v.isNullOrUnassigned() ? QString() : v.toString())
                       : part.format.apply(v);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            const Expr* node = ScriptExpressionAccess::node(part.expression);
            // Formatting failures are reported at the position of the expression they belong to.
            throw EScriptRuntimeError(e.message(), node->line, node->column);
        }
    }
    return out;
}

void ScriptContext::setVariable(const QString& name, const Variant& value) {
    const QString upper = name.toUpper();
    // A plain value replaces any object binding of the same name, and the spelling first
    // registered is kept.
    m_runtime->globalObjects.remove(upper);
    m_runtime->globals.insert(upper, value);
    if (!m_runtime->globalNames.contains(upper)) m_runtime->globalNames.insert(upper, name);
}

bool ScriptContext::hasVariable(const QString& name) const {
    return m_runtime->globals.contains(name.toUpper());
}

Variant ScriptContext::variable(const QString& name) const {
    return m_runtime->globals.value(name.toUpper());
}

QHash<QString, Variant> ScriptContext::globalValues() const {
    // Names bound to objects are removed so that only plain values are returned.
    QHash<QString, Variant> values = m_runtime->globals;
    for (auto it = m_runtime->globalObjects.cbegin(); it != m_runtime->globalObjects.cend(); ++it)
        values.remove(it.key());
    return values;
}

} // namespace quandor
