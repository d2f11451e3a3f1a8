/*
 * Finds the SUM, COUNT, MIN, MAX and AVG calls in memo expressions and keeps one Slot per call,
 * reachable by its written form, its data band and the band holding the memo. collect must run
 * first. accumulate then feeds each row of a data band into that band's slots, evaluating an
 * argument shared by several slots once per row. bandPrinted clears the slots a band holds once it
 * has printed, and value answers a script's aggregate call from the slot of the band that asks.
 */
#include "platform/report/engine/aggregates.h"

#include "platform/report/engine/compiledreport.h"

#include <QRegularExpression>

namespace quandor {

namespace {

// The arguments of a call whose "(" is at open, split at the commas of its own level.
QStringList callArguments(const QString& text, qsizetype open, qsizetype& end) {
    // Scanning starts on the "(" itself, so depth is 1 inside the call, and text in quotes is
    // skipped. Example: "SUM([x], Band1)" yields "[x]" and "Band1". An unclosed call yields an
    // empty list, and so does "SUM()", because an empty last argument is kept only after a comma.
    QStringList args;
    int depth = 0;
    QChar quote;
    qsizetype start = open + 1;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(' || c == u'[')
            ++depth;
        else if (c == u')' || c == u']') {
            if (--depth == 0) {
                const QString last = text.mid(start, i - start).trimmed();
                if (!last.isEmpty() || !args.isEmpty()) args << last;
                end = i;
                return args;
            }
        } else if (c == u',' && depth == 1) {
            args << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    end = text.size();
    return {};
}

bool isNumber(const QString& s) {
    bool ok = false;
    s.toInt(&ok);
    return ok;
}

} // namespace

// Calls that differ only in letter case or in runs of whitespace share one key, since each
// argument is simplified and lower-cased behind a separator character.
QString Aggregates::keyOf(const QString& function, const QStringList& argumentTexts) {
    QString key = function.toUpper();
    for (const QString& a : argumentTexts) {
        key += QChar(0x1f);
        key += a.simplified().toLower();
    }
    return key;
}

void Aggregates::collect(const CompiledReport& report,
                         CompiledBand* (*defaultBand)(CompiledBand*)) {
    static const QRegularExpression call(QStringLiteral("\\b(SUM|COUNT|MIN|MAX|AVG)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const CompiledView* v : report.allViews) {
        if (v->kind != ViewKind::Memo || !v->textParsed) continue;
        for (const MemoText::Part& part : v->parsed.parts()) {
            if (!part.expression.isValid()) continue;
            const QString& text = part.expression.text();
            for (auto it = call.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                qsizetype end = 0;
                // capturedEnd() - 1 is the "(" that the pattern ends on, which is where
                // callArguments must start.
                const QStringList args = callArguments(text, m.capturedEnd() - 1, end);
                Slot s;
                s.function = m.captured(1).toUpper();
                s.container = v->band;
                const bool count = s.function == u"COUNT";
                // COUNT takes no expression, so its band is the first argument. The other
                // functions name their band second. A number after the band is the flags: flag 1
                // counts hidden rows, and flag 2 keeps the total after its band printed.
                const int bandArg = count ? 0 : 1;
                if (!count && !args.isEmpty()) s.argument = argumentIndex(v->name, args[0]);
                if (args.size() > bandArg) s.dataBand = report.findBand(args[bandArg]);
                if (args.size() > bandArg + 1 && isNumber(args[bandArg + 1]))
                    s.flags = args[bandArg + 1].toInt();
                // A call with no data band, either named or found through defaultBand, gets no
                // slot, so value finds no key for it and returns false.
                if (!s.dataBand) s.dataBand = defaultBand(v->band);
                if (!s.dataBand) continue;
                const size_t index = m_slots.size();
                m_byKey[keyOf(s.function, args)].push_back(index);
                m_byDataBand[s.dataBand].push_back(index);
                m_byContainer[s.container].push_back(index);
                m_slots.push_back(std::move(s));
            }
        }
    }
}

// An argument written alike in several totals (a group's and the report's) is parsed once
// and evaluated once a row.
int Aggregates::argumentIndex(const QString& objectName, const QString& text) {
    const QString key = text.trimmed();
    for (size_t i = 0; i < m_arguments.size(); ++i)
        if (m_arguments[i].key == key) return static_cast<int>(i);
    // Row 0 never equals m_row while counting, because accumulate raises m_row before it evaluates
    // anything.
    m_arguments.push_back({key, parseObjectExpression(objectName, text), Variant(), 0});
    return static_cast<int>(m_arguments.size() - 1);
}

void Aggregates::accumulate(const CompiledBand* dataBand, bool printed, ScriptContext& context) {
    const auto it = m_byDataBand.constFind(dataBand);
    if (it == m_byDataBand.constEnd()) return;
    // m_row rises once per accumulated row of any data band, so a cached argument value is reused
    // only by the slots fed in this same call.
    ++m_row;
    for (size_t i : *it) {
        Slot& s = m_slots[i];
        if (!printed && !(s.flags & 1)) continue;
        if (s.function == u"COUNT") {
            ++s.count;
            continue;
        }
        if (s.argument < 0) continue;
        Argument& a = m_arguments[static_cast<size_t>(s.argument)];
        if (a.row != m_row) {
            a.value = context.evaluate(a.expression);
            a.row = m_row;
        }
        const Variant& v = a.value;
        // A Null value changes neither count, sum, min nor max, so AVG divides only by the
        // non-null values.
        if (v.isNullOrUnassigned()) continue;
        ++s.count;
        if (v.isNumeric() || v.type() == VarType::DateTime || v.type() == VarType::Boolean)
            s.sum += v.toDouble();
        if (s.min.isUnassigned() || v.toDouble() < s.min.toDouble()) s.min = v;
        if (s.max.isUnassigned() || v.toDouble() > s.max.toDouble()) s.max = v;
    }
}

void Aggregates::bandPrinted(const CompiledBand* container) {
    const auto it = m_byContainer.constFind(container);
    if (it == m_byContainer.constEnd()) return;
    for (size_t i : *it) {
        Slot& s = m_slots[i];
        // Totals with flag 2 run on across bands; only resetAll clears them.
        if (s.flags & 2) continue;
        s.sum = 0;
        s.count = 0;
        s.min = s.max = Variant();
    }
}

void Aggregates::resetAll() {
    for (Slot& s : m_slots) {
        s.sum = 0;
        s.count = 0;
        s.min = s.max = Variant();
    }
}

bool Aggregates::value(const ScriptAggregate& call, const CompiledBand* container,
                       Variant& value) const {
    QStringList texts;
    for (const ScriptExpression& e : call.arguments)
        texts << e.text();
    // The key is rebuilt from the call's argument texts, which must match the texts that collect
    // split out. Among the slots of that key, the last one whose container is the asking band
    // wins, else the first. This is how a group total and a report total written alike are told
    // apart.
    const auto it = m_byKey.constFind(keyOf(call.function, texts));
    if (it == m_byKey.constEnd() || it->empty()) return false;
    const Slot* slot = &m_slots[it->front()];
    for (size_t i : *it)
        if (m_slots[i].container == container) slot = &m_slots[i];
    const Slot& s = *slot;
    // Example: a sum of 10 over a count of 4 gives AVG 2.5. AVG with nothing counted, and MIN or
    // MAX with no value, give 0.
    if (s.function == u"COUNT")
        value = Variant(s.count);
    else if (s.function == u"SUM")
        value = Variant(s.sum);
    else if (s.function == u"AVG")
        value = s.count ? Variant(s.sum / s.count) : Variant(0);
    else if (s.function == u"MIN")
        value = s.min.isUnassigned() ? Variant(0) : s.min;
    else
        value = s.max.isUnassigned() ? Variant(0) : s.max;
    return true;
}

} // namespace quandor
