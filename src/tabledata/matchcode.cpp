// Matchcode search and the free SQL filter: both become named conditions of the read query.
#include "basis/helpers.h"
#include "platform/firebird/sqltext.h"
#include "tabledata/stable.h"

namespace quandor {

namespace {

// Changes case as the database's Upper() and Lower() do for the letters of Windows-1252:
// a to z, the accented Latin-1 letters and the pairs outside Latin-1 (y with diaeresis, s, z
// with caron, oe); sharp s and the micro sign have no partner there and stay.
QString databaseCase(const QString& text, bool upper) {
    // Pairs are (small letter, capital), for letters whose partner is not 32 code points away.
    static constexpr std::pair<char16_t, char16_t> kOthers[] = {
        {0xff, 0x178}, {0x161, 0x160}, {0x17e, 0x17d}, {0x153, 0x152}};
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool lowerLetter = (u >= u'a' && u <= u'z') || (u >= 0xe0 && u <= 0xfe && u != 0xf7);
        const bool upperLetter = (u >= u'A' && u <= u'Z') || (u >= 0xc0 && u <= 0xde && u != 0xd7);
        // Both changes test the original code u, so a letter changed by the range check is not
        // changed again by the pairs below.
        if (upper && lowerLetter) c = QChar(static_cast<char16_t>(u - 32));
        if (!upper && upperLetter) c = QChar(static_cast<char16_t>(u + 32));
        for (const auto& [lower, capital] : kOthers) {
            if (upper && u == lower) c = QChar(capital);
            if (!upper && u == capital) c = QChar(lower);
        }
    }
    return out;
}

QChar letter(const QString& prefix, int i) {
    // Past the prefix a null character is returned, so a missing letter matches none of the
    // options.
    return i < prefix.size() ? prefix.at(i) : QChar();
}

} // namespace

void TsCustomTable::SetMatchcode(const QString& specs, const QString& text, QChar partSeparator,
                                 QChar valueSeparator) {
    // An empty specs keeps the previous spec list, while the separators are always replaced.
    // Unchanged text returns before the conditions are rebuilt, and an inactive table only stores
    // the text.
    if (!specs.isEmpty()) FMatchcodeKeyfields = specs;
    FMatchSeparator = partSeparator;
    FValueSeparator = valueSeparator;
    if (text == FMatchcodeText) return;
    FMatchcodeText = text;
    if (!Active()) return;
    CheckBrowseMode();
    // The forward order of the current keys: after a move to the end the read statement holds
    // them reversed, and a new matchcode must not turn the table around.
    BuildConditions(FSortKeys.empty() ? sqltext::orderClause(FBaseSQL) : BuildOrderBy(false));
    // Reading restarts from the first record under the new conditions.
    RestartFromFirst();
}

QString TsCustomTable::BuildMatchcodeCondition() const {
    return BuildMatchcodeCondition(FMatchcodeKeyfields, FMatchcodeText, FMatchSeparator,
                                   FValueSeparator);
}

// Each spec has the form [xyz_]field[=default]. A four-character prefix ending in an underscore
// chooses the comparison by its first letter and the case handling by its second and third.
QString TsCustomTable::BuildMatchcodeCondition(const QString& specText, const QString& text,
                                               QChar partSeparator, QChar valueSeparator) const {
    QString result;
    if (text.isEmpty() || specText.isEmpty()) return result;
    TStringList parts, specs;
    SplitQuoted(text, partSeparator, parts, false);
    SplitQuoted(specText, u';', specs, false);
    // The last two parts are joined with '|': with specs "A;B" and parts x, y, z, parts[1] becomes
    // "y|z", which splits into two alternatives when '|' is the value separator.
    if (parts.Count() > specs.Count() && parts.Count() > 1) {
        const int k = parts.Count() - 2;
        parts.SetStrings(k, parts[k] + u'|' + parts[k + 1]);
    }
    for (int i = 0; i < specs.Count(); ++i) {
        const QString& spec = specs[i];
        QString value, prefix, field;
        const qsizetype eq = spec.indexOf(u'=');
        if (eq >= 0) {
            value = spec.mid(eq + 1);
            field = spec.left(eq);
        } else {
            field = spec;
        }
        if (field.size() >= 4 && field.at(3) == u'_') {
            prefix = field.left(4);
            field = field.mid(4);
        }
        if (i < parts.Count()) {
            const QString part = parts[i].trimmed();
            // A typed part wins over the spec's default; with neither, the field is left out.
            if (!part.isEmpty()) value = part;
        }
        if (value.isEmpty()) continue;

        const QChar l1 = letter(prefix, 0), l2 = letter(prefix, 1), l3 = letter(prefix, 2);
        // A percent sign at either end of the value forces like whatever the prefix says; C
        // applies only when like does not.
        const bool like = value.startsWith(u'%') || value.endsWith(u'%') || l1 == u'L';
        const bool containing = !like && l1 == u'C';
        QString comparison;
        if (like)
            comparison = QStringLiteral(" like \"");
        else if (l1 == u'S')
            comparison = QStringLiteral(" Starting with \"");
        else if (containing)
            comparison = QStringLiteral(" Containing \"");
        else
            comparison = QStringLiteral(" = \"");
        QString expression = field;
        // Containing gets no case handling. Otherwise a third letter U or L wraps the field, the
        // value is uppercased by a second letter U and lowercased by a third letter L.
        if (!containing) {
            if (l3 == u'U')
                expression = QStringLiteral("Upper (") + field + u')';
            else if (l3 == u'L')
                expression = QStringLiteral("Lower (") + field + u')';
            if (l2 == u'U')
                value = databaseCase(value, true);
            else if (l3 == u'L')
                value = databaseCase(value, false);
        }

        TStringList alternatives;
        SplitQuoted(value, valueSeparator, alternatives, false);
        QString terms;
        for (int k = 0; k < alternatives.Count(); ++k) {
            // A literal body: an embedded double quote is doubled.
            const QString body = QString(alternatives[k]).replace(u'"', QStringLiteral("\"\""));
            const QString term = expression + comparison + body + u'"';
            // One alternative stays bare and several become "(t1) or (t2)"; each field's group is
            // then parenthesised and joined to the others with and.
            if (k == 0)
                terms = alternatives.Count() == 1 ? term : u'(' + term + u')';
            else
                terms += QStringLiteral(" or (") + term + u')';
        }
        if (terms.isEmpty()) continue;
        if (result.isEmpty())
            result = u'(' + terms + u')';
        else
            result += QStringLiteral(" and (") + terms + u')';
    }
    return result;
}

void TsCustomTable::SetFilterText(const QString& text) {
    if (text == FFilter) return;
    TFIBConditions& conds = FReadQuery->Conditions();
    // Pending condition changes are cancelled before the FILTER condition is replaced; an empty
    // text only removes it.
    conds.CancelApply();
    conds.Remove(QStringLiteral("FILTER"));
    if (!text.isEmpty()) conds.AddCondition(QStringLiteral("FILTER"), text, false);
    FFilter = text;
    // The new text affects reading only while filtering is on; SetFiltered switches that and
    // restarts an active table.
    if (Active() && FFiltered) RestartFromFirst();
}

void TsCustomTable::SetFiltered(bool value) {
    if (value == FFiltered) return;
    FFiltered = value;
    if (Active()) RestartFromFirst();
}

} // namespace quandor
