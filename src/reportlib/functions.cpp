/*
 * Implements the 32 script functions of the report library as thin wrappers. Each fn function
 * reads its arguments by position, converts them with the arg helpers and passes them to the text,
 * date, mask and number helpers, then wraps a text or date result back into a Variant.
 * ReportFunctions builds the table of name, declaration, description and callback once, and
 * TFunctions::DispatchFunction searches that table by name and runs the match. Row order matters:
 * the first ExactNameCount rows are matched by exact name and the rest without regard to case.
 */
#include "reportlib/functions.h"

#include "platform/rtl/format.h"
#include "reportlib/conversions.h"
#include "reportlib/datefunctions.h"
#include "reportlib/masktext.h"
#include "reportlib/textfunctions.h"

namespace quandor {

namespace {

using namespace arg;

// text wraps strings and date wraps TDateTime results through Variant::fromDateTime; numeric
// results are returned as Variants directly.
Variant text(QString s) {
    return Variant(std::move(s));
}
Variant date(TDateTime v) {
    return Variant::fromDateTime(v);
}
// Argument i of the script call, counted from 0 in declaration order; every fn function reads its
// arguments only through this.
const Variant& a(const Variant& args, int i) {
    return At(args, i);
}

Variant fnStr(const Variant& x) {
    return text(Text(a(x, 0)));
}

Variant fnRunden(const Variant& x) {
    const double value = Number(a(x, 0));
    return RoundDecimals(value, Whole(a(x, 1)));
}

Variant fnFillChar(const Variant& x) {
    const int count = Whole(a(x, 0));
    return text(FillCharText(count, Text(a(x, 1))));
}

Variant fnInsertText(const Variant& x) {
    const QString part = Text(a(x, 0));
    const QString s = Text(a(x, 1));
    return text(InsertText(part, s, Integer(a(x, 2))));
}

Variant fnDeleteText(const Variant& x) {
    const QString s = Text(a(x, 0));
    const int position = Integer(a(x, 1));
    return text(DeleteText(s, position, Integer(a(x, 2))));
}

Variant fnStrReplace(const Variant& x) {
    const QString s = Text(a(x, 0));
    const QString oldText = Text(a(x, 1));
    return text(StrReplace(s, oldText, Text(a(x, 2))));
}

Variant fnStrReplaceAll(const Variant& x) {
    const QString s = Text(a(x, 0));
    const QString oldText = Text(a(x, 1));
    return text(StrReplaceAll(s, oldText, Text(a(x, 2))));
}

Variant fnRPos(const Variant& x) {
    const QString part = Text(a(x, 0));
    return RPos(part, Text(a(x, 1)));
}

Variant fnTrimLeft(const Variant& x) {
    return text(TrimLeftText(Text(a(x, 0))));
}
Variant fnTrimRight(const Variant& x) {
    return text(TrimRightText(Text(a(x, 0))));
}
Variant fnMaskText(const Variant& x) {
    return text(MaskText(a(x, 0), a(x, 1)));
}

// A converted value of 0 counts as failure, so a text that really reads 0 also yields the default,
// which is read with the same Integer conversion.
Variant fnStrToIntDef(const Variant& x) {
    const int v = Integer(a(x, 0));
    return v == 0 ? Integer(a(x, 1)) : v;
}

// Any value at or below 0.000001 counts as failure, zero and negative numbers included, so a first
// argument reading as -2 also gives the default.
Variant fnStrToFloatDef(const Variant& x) {
    const double v = Float(a(x, 0));
    return v <= 0.000001 ? Float(a(x, 1)) : v;
}

Variant fnIncDay(const Variant& x) {
    const TDateTime d = DateText(a(x, 0));
    return date(IncDayValue(d, Integer(a(x, 1))));
}

Variant fnIncMonth(const Variant& x) {
    const TDateTime d = DateText(a(x, 0));
    return date(IncMonthValue(d, Integer(a(x, 1))));
}

Variant fnIncYear(const Variant& x) {
    const TDateTime d = DateText(a(x, 0));
    return date(IncYearValue(d, Integer(a(x, 1))));
}

// Both arguments are read as plain numbers, so dates reach ReplaceTimeValue as their serial values
// rather than through DateText as in IncDay.
Variant fnReplaceTime(const Variant& x) {
    const double d = Number(a(x, 0));
    return date(ReplaceTimeValue(d, Number(a(x, 1))));
}

Variant fnReplaceDate(const Variant& x) {
    const double d = Number(a(x, 0));
    return date(ReplaceDateValue(d, Number(a(x, 1))));
}

Variant fnStrToDateTimeDef(const Variant& x) {
    // Strict reading first; any failure, a Null included, falls back to the default.
    try {
        TDateTime v = 0;
        // TryStrToDateTime reports a bad text by returning false, and a conversion that throws is
        // caught below; both paths end at the default.
        if (TryStrToDateTime(Text(a(x, 0)), v)) return date(v);
    } catch (const Exception&) {
    }
    // The default is read with DateText outside the try block, so an exception there is not
    // swallowed and reaches DispatchFunction, which turns it into an EParserError.
    return date(DateText(a(x, 1)));
}

Variant fnValToDateTime(const Variant& x) {
    return date(DateText(a(x, 0)));
}
Variant fnShortDayNames(const Variant& x) {
    return text(ShortDayName(Integer(a(x, 0))));
}
Variant fnLongDayNames(const Variant& x) {
    return text(LongDayName(Integer(a(x, 0))));
}
Variant fnShortMonthNames(const Variant& x) {
    return text(ShortMonthName(Integer(a(x, 0))));
}
Variant fnLongMonthNames(const Variant& x) {
    return text(LongMonthName(Integer(a(x, 0))));
}

Variant fnSystem(const Variant& x) {
    if (!SystemValues) return text({}); // the name is not even read without a list
    return text(SystemValue(Text(a(x, 0))));
}

// Truth decides, and the result is the integer 1 or 0 rather than a boolean.
Variant fnBoolToInt(const Variant& x) {
    return Truth(a(x, 0)) ? 1 : 0;
}

Variant fnSpace(const Variant& x) {
    // A Null text gives the empty text before the count is read; other values go through Text
    // first.
    if (a(x, 0).isNull()) return text({});
    const QString s = Text(a(x, 0));
    return text(SpaceText(s, Integer(a(x, 1))));
}

Variant fnValToInt(const Variant& x) {
    return Integer(a(x, 0));
}
Variant fnValToDouble(const Variant& x) {
    return Float(a(x, 0));
}
Variant fnBgVal(const Variant& x) {
    return text(BgVal(Number(a(x, 0))));
}
Variant fnStVal(const Variant& x) {
    return text(StVal(Number(a(x, 0))));
}
Variant fnStSum(const Variant& x) {
    return text(StSum(Number(a(x, 0))));
}

// Builds one table row from null-terminated UTF-16 literals; the callback pointer is stored as
// given.
ReportFunction row(const char16_t* name, const char16_t* declaration, const char16_t* description,
                   Variant (*run)(const Variant&)) {
    return {QString::fromUtf16(name), QString::fromUtf16(declaration),
            QString::fromUtf16(description), run};
}

// Rows 0 to 28, STR up to VALTODATETIME, are upper case and compared exactly. Rows 29 to 31,
// BgVal, StVal and StSum, have mixed case and are compared without regard to case, because the
// engine hands names over in upper case. Moving a row across this boundary changes how its name
// matches.
constexpr int ExactNameCount = 29;

} // namespace

// Every row is registered under this one category.
QString ReportFunctionCategory() {
    return QStringLiteral("KELO");
}

const std::array<ReportFunction, ReportFunctionCount>& ReportFunctions() {
    // Built on the first call as a function-local static, so it is initialised once and every
    // later call returns the same table. Each row added must also raise ReportFunctionCount; more
    // rows than that fail to compile.
    static const std::array<ReportFunction, ReportFunctionCount> table = {
        row(u"STR", u"function Str (Value : Variant): String", u"Umwandlung in String", fnStr),
        row(u"RUNDEN", u"function Runden (Value, NK : Variant): double",
            u"Rundung auf n Nachkommastellen", fnRunden),
        row(u"FILLCHAR", u"function FillChar(Anzahl : Variant, Code : Variant) : string",
            u"FillChar füllt einen Block aufeinanderfolgender Bytes mit einem bestimmten Code.",
            fnFillChar),
        row(u"INSERTTEXT", u"function InsertText (Teilstring, String, Position : variant) : string",
            u"InsertText fügt an einer bestimmten Position einen Teilstring in einen String ein.",
            fnInsertText),
        row(u"DELETETEXT", u"function DeleteText(String, Position, Anzahl : variant) : string",
            u"DeleteText entfernt einen Teilstring aus einem String. Beginnend mit <Position> "
            u"werden <Anzahl> Zeichen gelöscht.",
            fnDeleteText),
        row(u"STRREPLACE", u"function StrReplace(String, AltString, NeuString : variant) : string",
            u"StrReplace ersetzt den ersten <AltString> durch <NeuString> im <String>.",
            fnStrReplace),
        row(u"STRREPLACEALL",
            u"function StrReplaceAll(String, AltString, NeuString : variant) : string",
            u"StrReplaceAll ersetzt alle <AltString> durch <NeuString> im <String>.",
            fnStrReplaceAll),
        row(u"RPOS", u"function RPos(Teilstring, String : variant) : integer",
            u"Liefert die Position von letzten gefundenen <Teilstring> im <String>.", fnRPos),
        row(u"TRIMLEFT", u"function TrimLeft(String : string) : string",
            u"TrimLeft entfernt alle am Anfang eines Strings vorhandenen Leer- und Steuerzeichen.",
            fnTrimLeft),
        row(u"TRIMRIGHT", u"function TrimRight(String : string) : string",
            u"TrimRight entfernt alle am Ende eines Strings vorhandenen Leer- und Steuerzeichen.",
            fnTrimRight),
        row(u"MASKTEXT", u"function MaskText(Mask, String : variant) : string",
            u"Wendet <Mask> auf den übergebenen <String> an.", fnMaskText),
        row(u"STRTOINTDEF", u"function StrToIntDef(String, DefaultWert : variant) : integer",
            u"Konvertiert <String> in eine Ganzzahl. Beim Fehlschlag wird <DefaultWert> "
            u"zurückgegeben.",
            fnStrToIntDef),
        row(u"STRTOFLOATDEF", u"function StrToFloatDef(String, DefaultWert : variant) : float",
            u"Konvertiert <String> in eine Fließkommazahl. Beim Fehlschlag wird <DefaultWert> "
            u"zurückgegeben.",
            fnStrToFloatDef),
        row(u"INCDAY", u"function IncDay(Datum, Anzahl : variant) : Date",
            u"Erhöht das <Datum> um <Anzahl> der Tage.", fnIncDay),
        row(u"INCMONTH", u"function IncMonth(Datum, Anzahl : variant) : Date",
            u"Erhöht das <Datum> um <Anzahl> der Monate.", fnIncMonth),
        row(u"INCYEAR", u"function IncYear(Datum, Anzahl : variant) : Date",
            u"Erhöht das <Datum> um <Anzahl> der Jahre.", fnIncYear),
        row(u"REPLACETIME", u"function ReplaceTime(Datum, NewTime : TDateTime) : TDateTime",
            u"Ersetzt den Uhrzeitanteil im <Datum> durch <NewTime>.", fnReplaceTime),
        row(u"REPLACEDATE", u"function ReplaceDate(Datum, NewDate : TDateTime) : TDateTime",
            u"Ersetzt den Datumsanteil im <Datum> durch <NewDate>.", fnReplaceDate),
        row(u"STRTODATETIMEDEF",
            u"function StrToDateTimeDef(String, DefaultDatum : variant) : Date",
            u"Konvertiert <String> in ein Datumswert. Beim Fehlschlag wird <DefaultDatum> "
            u"zurückgegeben.",
            fnStrToDateTimeDef),
        row(u"SHORTDAYNAMES", u"function ShortDayNames(Zahl : integer) : string",
            u"Liefert kurzen Tagesnamen zurück. <Zahl>en zwischen 1..7 sind möglich. (So, Mo, "
            u"Di, Mi, Do, Fr, Sa).",
            fnShortDayNames),
        row(u"LONGDAYNAMES", u"function LongDayNames(Zahl : integer) : string",
            u"Liefert langen Tagesnamen zurück. <Zahl>en zwischen 1..7 sind möglich. (Sonntag, "
            u"... Samstag)",
            fnLongDayNames),
        row(u"SHORTMONTHNAMES", u"function ShortMonthNames(Zahl : integer) : string",
            u"Liefert langen Tagesnamen zurück. <Zahl>en zwischen 1..12 sind möglich. (Jan, Feb, "
            u"... Dez)",
            fnShortMonthNames),
        row(u"LONGMONTHNAMES", u"function LongMonthNames(Zahl : integer) : string",
            u"Liefert langen Tagesnamen zurück. <Zahl>en zwischen 1..12 sind möglich. (Januar, "
            u"Februar, ... Dezember)",
            fnLongMonthNames),
        row(u"SYSTEM", u"function System(VarName : variant) : string",
            u"Liefert einen Wert einer KELO-Systemvariable zurück.", fnSystem),
        row(u"BOOLTOINT", u"function BoolToInt(b : boolean) : integer", u"Wandelt Wert in ineger.",
            fnBoolToInt),
        row(u"SPACE", u"function Space(S, N : variant) : string",
            u"Space(<S>,<n>)/Die Funktion Space fügt n Leerzeichen zwischen jedem Zeichen im "
            u"String <S> ein.",
            fnSpace),
        row(u"VALTOINT", u"function ValToInt(Str : string) : integer",
            u"Konvertiert eine Zeichenkette in einen Ganzzahlwert.", fnValToInt),
        row(u"VALTODOUBLE", u"function ValToDouble(Str : string) : double",
            u"Konvertiert eine Zeichenkette in eine Fließkommawert.", fnValToDouble),
        row(u"VALTODATETIME", u"function ValToDateTime(Str : string) : TDateTime",
            u"Konvertiert eine Zeichenkette in einen Datums- und Zeitwert.", fnValToDateTime),
        row(u"BgVal", u"function BgVal(Wert : variant) : string",
            u"Formatierung Wert mit tausenderpunkten ohne Nachkommastellen", fnBgVal),
        row(u"StVal", u"function StVal(Wert : variant) : string",
            u"Formatierung Wert mit tausenderpunkten mit Nachkommastellen", fnStVal),
        row(u"StSum", u"function StSum(Wert : variant) : string",
            u"Formatierung Wert mit tausenderpunkten mit Nachkommastellen nach Leerzeichen",
            fnStSum),
    };
    return table;
}

Variant TFunctions::DispatchFunction(ScriptObject* /*instance*/, const QString& /*className*/,
                                     const QString& name, const Variant& args) const {
    // Linear search where the first match wins; the instance and the class name play no part.
    const auto& table = ReportFunctions();
    try {
        for (int i = 0; i < ExactNameCount; ++i)
            if (name == table[i].name) return table[i].run(args);
        for (int i = ExactNameCount; i < ReportFunctionCount; ++i)
            if (name.compare(table[i].name, Qt::CaseInsensitive) == 0) return table[i].run(args);
    } catch (const Exception& e) {
        // Every Exception from a function, an EParserError included, is rethrown as a new
        // EParserError whose message carries the prefix; other exception types pass through
        // unchanged.
        throw EParserError(QStringLiteral("KELO-Funktion Fehler:") + e.message());
    }
    // When no row matches, the result is an unassigned Variant, not an error.
    return {};
}

} // namespace quandor
