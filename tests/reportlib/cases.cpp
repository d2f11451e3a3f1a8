/*
 * Supplies table-driven test data for a library of report text, number and date functions, plus a
 * helper that renders one call as readable expression text. FunctionCalls lists calls that must
 * succeed, each giving a locale, a function name, an argument list and the expected result.
 * FailingCalls lists calls that must fail, each with the exact error text expected. Both tables
 * are function-local statics: they are built once, on first use, and every caller gets the same
 * instance by const reference. CallExpression is independent of the tables and turns a name and
 * its arguments into text such as NAME('abc', 2).
 */
#include "cases.h"

#include <QLocale>

namespace quandor::testing {

namespace {
// The locale decides how numbers and dates are written and read. For example, STR of 1.5 expects
// "1,5" under DE and "1.5" under US.
const Loc DE = Loc::German;
// Some cases repeat a DE case under US to show where results differ. Others show where the locale
// does not matter, as with the VALTODOUBLE entries.
const Loc US = Loc::US;
// A shared null variant, used to test whether a function reads an argument at all.
// STRTOINTDEF("12x", Null) succeeds because the text parses and the default is never converted.
// STRTOINTDEF("abc", Null) in FailingCalls fails because the default is needed.
const Variant Null = Variant::Null();

// The expected result for date text that cannot be read, such as "abc", the empty string, digits
// without separators, or a day the month does not have.
Variant Zero() {
    return Variant::fromDateTime(0);
}
// Wraps a QString built at run time as a Variant, so padded expectations fit the expected-result
// slot. For example, "EINS-ZWEI-DREI-VIER" is 19 characters, and 26 dashes bring it to the 45
// asked for by W40.45.
Variant S(const QString& s) {
    return Variant(s);
}
} // namespace

// Returns the table of calls that must succeed; the static local is initialised once, and C++
// guarantees that first-use initialisation is thread-safe.
const std::vector<Call>& FunctionCalls() {
    // Entries are grouped by function and probe edges rather than typical values. RUNDEN rounds
    // halves away from zero (2.5 to 3, -2.5 to -3) and expects 1.005 to give 1.01 despite binary
    // storage. INSERTTEXT and DELETETEXT positions count from 1, and position text like "2b" is
    // read by its leading digits. VALTOINT accepts the hex prefixes "$" and "0x", so "$1F" is
    // 1*16+15 = 31. VALTODOUBLE takes the first comma or point as the decimal mark and stops at
    // the second, so "1.234,56" gives 1.234. INCMONTH clamps the day to the target month's last
    // day.
    static const std::vector<Call> calls = {
        // Str and the text form of each kind
        {DE, u"STR"_qs, {u"abc"}, u"abc"},
        {DE, u"STR"_qs, {12}, u"12"},
        {DE, u"STR"_qs, {1.5}, u"1,5"},
        {US, u"STR"_qs, {1.5}, u"1.5"},
        {DE, u"STR"_qs, {true}, u"True"},
        {DE, u"STR"_qs, {Dt(2003, 12, 24)}, u"24.12.2003"},
        {DE, u"STR"_qs, {Dt(2003, 12, 24, 14, 30)}, u"24.12.2003 14:30:00"},

        // Runden
        {DE, u"RUNDEN"_qs, {2.345, 2}, 2.35},
        {DE, u"RUNDEN"_qs, {-2.345, 2}, -2.35},
        {DE, u"RUNDEN"_qs, {2.3449, 2}, 2.34},
        {DE, u"RUNDEN"_qs, {0.499, 0}, 1.0},
        {DE, u"RUNDEN"_qs, {0.4985, 0}, 0.0},
        {DE, u"RUNDEN"_qs, {1.005, 2}, 1.01},
        {DE, u"RUNDEN"_qs, {5, -1}, 5.0},
        {DE, u"RUNDEN"_qs, {2.5, 0}, 3.0},
        {DE, u"RUNDEN"_qs, {-2.5, 0}, -3.0},
        {DE, u"RUNDEN"_qs, {u"2,345", u"2"}, 2.35},
        {US, u"RUNDEN"_qs, {u"2.345", 2}, 2.35},
        {DE, u"RUNDEN"_qs, {1.23456789012, 11}, 1.23456789012},

        // FillChar, InsertText, DeleteText
        {DE, u"FILLCHAR"_qs, {3, u"xy"}, u"xxx"},
        {DE, u"FILLCHAR"_qs, {0, u"x"}, u""},
        {DE, u"FILLCHAR"_qs, {-2, u"x"}, u""},
        {DE, u"FILLCHAR"_qs, {2, u""}, u""},
        {DE, u"INSERTTEXT"_qs, {u"X", u"abc", 0}, u"Xabc"},
        {DE, u"INSERTTEXT"_qs, {u"X", u"abc", 9}, u"abcX"},
        {DE, u"INSERTTEXT"_qs, {u"X", u"abc", u"2b"}, u"aXbc"},
        {DE, u"INSERTTEXT"_qs, {u"X", u"abc", 4}, u"abcX"},
        {DE, u"INSERTTEXT"_qs, {u"", u"abc", 2}, u"abc"},
        {DE, u"DELETETEXT"_qs, {u"abcdef", 3, 2}, u"abef"},
        {DE, u"DELETETEXT"_qs, {u"abc", 2, 99}, u"a"},
        {DE, u"DELETETEXT"_qs, {u"abc", 0, 1}, u"abc"},
        {DE, u"DELETETEXT"_qs, {u"abc", 4, 1}, u"abc"},
        {DE, u"DELETETEXT"_qs, {u"abc", 1, 0}, u"abc"},

        // StrReplace, StrReplaceAll, RPos
        {DE, u"STRREPLACE"_qs, {u"a-b-c", u"-", u"+"}, u"a+b-c"},
        {DE, u"STRREPLACEALL"_qs, {u"a-b-c", u"-", u"+"}, u"a+b+c"},
        {DE, u"STRREPLACE"_qs, {u"Abc", u"a", u"x"}, u"Abc"},
        {DE, u"STRREPLACE"_qs, {u"abc", u"", u"x"}, u"abc"},
        {DE, u"STRREPLACEALL"_qs, {u"aaa", u"a", u"aa"}, u"aaaaaa"},
        {DE, u"STRREPLACEALL"_qs, {u"aaaa", u"aa", u"b"}, u"bb"},
        {DE, u"RPOS"_qs, {u"bc", u"abcabc"}, 5},
        {DE, u"RPOS"_qs, {u"aa", u"aaa"}, 1},
        {DE, u"RPOS"_qs, {u"x", u"abc"}, 0},
        {DE, u"RPOS"_qs, {u"", u"abc"}, 0},

        // TrimLeft, TrimRight: blanks and control characters
        {DE, u"TRIMLEFT"_qs, {u" \t\r\nab  "}, u"ab  "},
        {DE, u"TRIMRIGHT"_qs, {u"  ab \t\r\n"}, u"  ab"},

        // StrToIntDef, StrToFloatDef, BoolToInt, Space, ValToInt, ValToDouble
        {DE, u"STRTOINTDEF"_qs, {u"0", 5}, 5},
        {DE, u"STRTOINTDEF"_qs, {u"abc", 5}, 5},
        {DE, u"STRTOINTDEF"_qs, {u"12x", 5}, 12},
        {DE, u"STRTOINTDEF"_qs, {u"12x", Null}, 12}, // the default is not read
        {DE, u"STRTOFLOATDEF"_qs, {u"-3,5", 1}, 1.0},
        {DE, u"STRTOFLOATDEF"_qs, {u"3,5", 1}, 3.5},
        {US, u"STRTOFLOATDEF"_qs, {u"3,5", 1}, 3.5},
        {US, u"STRTOFLOATDEF"_qs, {u"3.5", 1}, 3.5},
        {DE, u"STRTOFLOATDEF"_qs, {u"0,0000001", u"2,5"}, 2.5},
        {DE, u"BOOLTOINT"_qs, {true}, 1},
        {DE, u"BOOLTOINT"_qs, {false}, 0},
        {DE, u"BOOLTOINT"_qs, {5}, 1},
        {DE, u"BOOLTOINT"_qs, {-0.5}, 1},
        {DE, u"BOOLTOINT"_qs, {0}, 0},
        {DE, u"SPACE"_qs, {u"ABC", 1}, u"A B C "},
        {DE, u"SPACE"_qs, {u"ABC", 0}, u"A B C "},
        {DE, u"SPACE"_qs, {u"ABC", 2}, u"A  B  C  "},
        {DE, u"SPACE"_qs, {u"ABC", -1}, u"ABC"},
        {DE, u"SPACE"_qs, {Null, 3}, u""},
        {DE, u"SPACE"_qs, {u"", 3}, u""},

        // LeadingInt through ValToInt
        {DE, u"VALTOINT"_qs, {u"12abc"}, 12},
        {DE, u"VALTOINT"_qs, {u"  7 Tage"}, 7},
        {DE, u"VALTOINT"_qs, {u"abc"}, 0},
        {DE, u"VALTOINT"_qs, {u"-"}, 0},
        {DE, u"VALTOINT"_qs, {u"$1F"}, 31},
        {DE, u"VALTOINT"_qs, {u"0x10"}, 16},
        {DE, u"VALTOINT"_qs, {u"+5"}, 5},
        {DE, u"VALTOINT"_qs, {u" "}, 0},
        {DE, u"VALTOINT"_qs, {u"-7x"}, -7},
        {DE, u"VALTOINT"_qs, {12.7}, 12}, // text form '12,7'

        // LeadingFloat through ValToDouble: the locale does not matter
        {DE, u"VALTODOUBLE"_qs, {u"12,5"}, 12.5},
        {DE, u"VALTODOUBLE"_qs, {u"12.5"}, 12.5},
        {DE, u"VALTODOUBLE"_qs, {u"1.234,56"}, 1.234},
        {DE, u"VALTODOUBLE"_qs, {u"3,5 kg"}, 3.5},
        {DE, u"VALTODOUBLE"_qs, {u"kg"}, 0.0},
        {DE, u"VALTODOUBLE"_qs, {u"1e3"}, 1000.0},
        {DE, u"VALTODOUBLE"_qs, {u",5"}, 0.5},
        {DE, u"VALTODOUBLE"_qs, {u"1,2,3"}, 1.2},
        {US, u"VALTODOUBLE"_qs, {u"1,2,3"}, 1.2},
        {US, u"VALTODOUBLE"_qs, {u"1,234.5"}, 1.234},
        {DE, u"VALTODOUBLE"_qs, {u""}, 0.0},

        // BgVal, StVal, StSum (names in any case)
        {DE, u"BgVal"_qs, {1234567.5}, u"1.234.568"},
        {US, u"BgVal"_qs, {1234567.5}, u"1,234,568"},
        {DE, u"BGVAL"_qs, {0}, u""},
        {DE, u"bgval"_qs, {-5}, u""},
        {DE, u"BgVal"_qs, {0.5}, u"1"},
        {DE, u"StVal"_qs, {1234.5}, u"1.234   50"},
        {DE, u"STVAL"_qs, {0.5}, u"0   50"},
        {DE, u"StVal"_qs, {0.0000005}, u""},
        {DE, u"StVal"_qs, {-5}, u""},
        {US, u"StVal"_qs, {1234.5}, u"1   234.50"},
        {US, u"StVal"_qs, {12.5}, u"12.50"},
        {DE, u"StSum"_qs, {0}, u"0   00"},
        {DE, u"stsum"_qs, {-1234.5}, u"-1.234   50"},
        {DE, u"StSum"_qs, {0.0000005}, u"0   00"},
        {DE, u"StSum"_qs, {-5}, u"-5   00"},
        {DE, u"StSum"_qs, {u"1234,567"}, u"1.234   57"},

        // ParseDateTimeText through ValToDateTime (today is 15 June 2026)
        {DE, u"VALTODATETIME"_qs, {u"24.12.2003"}, Dt(2003, 12, 24)},
        {DE, u"VALTODATETIME"_qs, {u"24.12.03"}, Dt(2003, 12, 24)},
        {DE, u"VALTODATETIME"_qs, {u"24.12.75"}, Dt(2075, 12, 24)},
        {DE, u"VALTODATETIME"_qs, {u"24.12.76"}, Dt(1976, 12, 24)},
        {DE, u"VALTODATETIME"_qs, {u"24.12."}, Dt(2026, 12, 24)},
        {DE, u"VALTODATETIME"_qs, {u"2003.12.24"}, Dt(2003, 12, 24)},
        {DE, u"VALTODATETIME"_qs, {u"24.12.2003 14:30"}, Dt(2003, 12, 24, 14, 30)},
        {DE, u"VALTODATETIME"_qs, {u"24.12.2003 14.30"}, Dt(2003, 12, 24, 14, 30)},
        {DE, u"VALTODATETIME"_qs, {u"24.12.2003 14:30:15"}, Dt(2003, 12, 24, 14, 30, 15)},
        {DE, u"VALTODATETIME"_qs, {u"24.12.2003 25:30"}, Dt(2003, 12, 24)},
        {DE, u"VALTODATETIME"_qs, {u"1.2"}, Dt(2026, 2, 1)},
        {DE, u"VALTODATETIME"_qs, {u"24122003"}, Zero()},
        {DE, u"VALTODATETIME"_qs, {u"abc"}, Zero()},
        {DE, u"VALTODATETIME"_qs, {u""}, Zero()},
        {DE, u"VALTODATETIME"_qs, {u"31.04.2003"}, Zero()},
        {DE, u"VALTODATETIME"_qs, {u"99999999999.1.2000"}, Zero()},
        {DE, u"VALTODATETIME"_qs, {Dt(2003, 12, 24, 14, 30)}, Dt(2003, 12, 24, 14, 30)},
        {US, u"VALTODATETIME"_qs, {u"12/24/2003"}, Dt(2003, 12, 24)},
        {US, u"VALTODATETIME"_qs, {u"12/24/03 14:30"}, Dt(2003, 12, 24, 14, 30)},
        {US, u"VALTODATETIME"_qs, {u"24.12.2003"}, Dt(2003, 12, 24)},
        {US, u"VALTODATETIME"_qs, {u"2003/12/24"}, Dt(2003, 12, 24)},

        // IncDay, IncMonth, IncYear
        {DE, u"INCDAY"_qs, {u"kein Datum", 3}, Dt(1900, 1, 2)},
        {DE, u"INCDAY"_qs, {u"24.12.2003 14:30", 10}, Dt(2004, 1, 3, 14, 30)},
        {DE, u"INCDAY"_qs, {Dt(2003, 12, 24), -24}, Dt(2003, 11, 30)},
        {DE, u"INCMONTH"_qs, {u"31.01.2004", 1}, Dt(2004, 2, 29)},
        {DE, u"INCMONTH"_qs, {u"31.03.2004", -1}, Dt(2004, 2, 29)},
        {DE, u"INCMONTH"_qs, {u"15.11.2003 08:15", 14}, Dt(2005, 1, 15, 8, 15)},
        {DE, u"INCMONTH"_qs, {u"15.01.2003", -13}, Dt(2001, 12, 15)},
        {US, u"INCMONTH"_qs, {u"1/31/2004", 1}, Dt(2004, 2, 29)},
        {DE, u"INCYEAR"_qs, {u"29.02.2004", 4}, Dt(2008, 2, 29)},
        {DE, u"INCYEAR"_qs, {u"24.12.2003 14:30", -3}, Dt(2000, 12, 24, 14, 30)},

        // ReplaceTime, ReplaceDate (numbers; text is read in the locale)
        {DE, u"REPLACEDATE"_qs, {u"24.12.2003 14:30", u"01.01.2000"}, Dt(2000, 1, 1, 14, 30)},
        {DE, u"REPLACETIME"_qs, {u"24.12.2003 14:30", u"09:15"}, Dt(2003, 12, 24, 9, 15)},
        {DE, u"REPLACETIME"_qs, {Dt(2003, 12, 24, 14, 30), 0.25}, Dt(2003, 12, 24, 6)},
        {DE, u"REPLACETIME"_qs, {-1.25, 0.5}, Variant::fromDateTime(-1.5)},
        {DE, u"REPLACEDATE"_qs, {-1.25, 3.0}, Variant::fromDateTime(3.25)},
        {US, u"REPLACEDATE"_qs, {u"12/24/2003 14:30:00", u"1/1/2000"}, Dt(2000, 1, 1, 14, 30)},

        // StrToDateTimeDef
        {DE, u"STRTODATETIMEDEF"_qs, {u"kein Datum", u"01.01.2000"}, Dt(2000, 1, 1)},
        {DE, u"STRTODATETIMEDEF"_qs, {u"24.12.2003", u"01.01.2000"}, Dt(2003, 12, 24)},
        {DE, u"STRTODATETIMEDEF"_qs, {u"24.12.2003 14:30", Null}, Dt(2003, 12, 24, 14, 30)},
        {DE, u"STRTODATETIMEDEF"_qs, {Null, u"01.01.2000"}, Dt(2000, 1, 1)},
        {DE, u"STRTODATETIMEDEF"_qs, {u"24.12.", u"kein Datum"}, Zero()},
        {US, u"STRTODATETIMEDEF"_qs, {u"12/24/2003", u"1/1/2000"}, Dt(2003, 12, 24)},
        {US, u"STRTODATETIMEDEF"_qs, {u"24.12.2003", u"1/1/2000"}, Dt(2000, 1, 1)},

        // Day and month names
        {DE, u"SHORTDAYNAMES"_qs, {1}, u"So"},
        {DE, u"SHORTDAYNAMES"_qs, {7}, u"Sa"},
        {DE, u"SHORTDAYNAMES"_qs, {0}, u""},
        {DE, u"SHORTDAYNAMES"_qs, {8}, u""},
        {DE, u"LONGDAYNAMES"_qs, {1}, u"Sonntag"},
        {DE, u"LONGDAYNAMES"_qs, {u"7"}, u"Samstag"},
        {US, u"LONGDAYNAMES"_qs, {1}, u"Sunday"},
        {DE, u"SHORTMONTHNAMES"_qs, {1}, u"Jan"},
        {DE, u"SHORTMONTHNAMES"_qs, {12}, u"Dez"},
        {DE, u"LONGMONTHNAMES"_qs, {1}, u"Januar"},
        {DE, u"LONGMONTHNAMES"_qs, {3}, u"März"},
        {DE, u"LONGMONTHNAMES"_qs, {0}, u""},
        {DE, u"LONGMONTHNAMES"_qs, {13}, u""},

        // MaskText: text codes
        {DE, u"MASKTEXT"_qs, {u"", u"abc"}, u"abc"},
        {DE, u"MASKTEXT"_qs, {Null, u"abc"}, u"abc"},
        {DE, u"MASKTEXT"_qs, {u"S5", Null}, u"     "},
        {DE, u"MASKTEXT"_qs, {u"S3", u"abcdef"}, u"abc"},
        {DE, u"MASKTEXT"_qs, {u"S5", u"ab"}, u"ab   "},
        {DE, u"MASKTEXT"_qs, {u"s5", u"ab"}, u"   ab"},
        {DE, u"MASKTEXT"_qs, {u"S0", u"ab"}, u"ab"},
        {DE, u"MASKTEXT"_qs, {u"C3", u"abcdef"}, u"abc"},
        {DE, u"MASKTEXT"_qs, {u"C", u"abcdef"}, u"abcdef"},
        {DE, u"MASKTEXT"_qs, {u"c5", u"abcdef"}, u"abcdef"},
        {DE, u"MASKTEXT"_qs, {u"U3", u"straße"}, u"STR"},
        {DE, u"MASKTEXT"_qs, {u"u", u"straße"}, u"STRAßE"},
        {DE, u"MASKTEXT"_qs, {u"L", u"ABC"}, u"abc"},
        {DE, u"MASKTEXT"_qs, {u"l2", u"ÄBC"}, u"äb"},
        {DE, u"MASKTEXT"_qs, {u"M5", u"aBc"}, u"aBc"},
        {DE, u"MASKTEXT"_qs, {u"X9", u"aBc"}, u"aBc"},
        {DE, u"MASKTEXT"_qs, {u"S4", 12.5}, u"12,5"},

        // MaskText: numeric picture
        {DE, u"MASKTEXT"_qs, {u"R#,##0.00", u"1234,5"}, u"1.234,50"},
        {US, u"MASKTEXT"_qs, {u"R#,##0.00", u"1234,5"}, u"1,234.50"},
        {DE, u"MASKTEXT"_qs, {u"R0.0;(0.0);-", u"-2,25"}, u"(2,3)"},

        // MaskText: fixed point
        {DE, u"MASKTEXT"_qs, {u"F10.2", u"1234,5"}, u"   1234,50"},
        {DE, u"MASKTEXT"_qs, {u"F010.2", u"1234,5"}, u"   1234,50"},
        {DE, u"MASKTEXT"_qs, {u"N10.2", u"1234,5"}, u"1234,50"},
        {DE, u"MASKTEXT"_qs, {u"N010.2", u"1234,5"}, u"0001234,50"},
        {DE, u"MASKTEXT"_qs, {u"F5.2", u"1234,5"}, u"1234,"},
        {DE, u"MASKTEXT"_qs, {u"F10.2", u"0"}, u""},
        {DE, u"MASKTEXT"_qs, {u"F010.2", u"0"}, u"0000000000"},
        {DE, u"MASKTEXT"_qs, {u"f10.2", u"0"}, u"      0,00"},
        {DE, u"MASKTEXT"_qs, {u"n10.2", u"0"}, u"0,00"},
        {DE, u"MASKTEXT"_qs, {u"F.2", u"1234,5"}, u""},
        {DE, u"MASKTEXT"_qs, {u"F10", u"1234,5"}, u"1234,5"},
        {DE, u"MASKTEXT"_qs, {u"N10.2", u"2,675"}, u"2,68"},
        {DE, u"MASKTEXT"_qs, {u"N10.0", u"2,5"}, u"3"},
        {DE, u"MASKTEXT"_qs, {u"N10.0", u"-2,5"}, u"-3"},
        {DE, u"MASKTEXT"_qs, {u"N10.2", u"0,999"}, u"1,00"},
        {DE, u"MASKTEXT"_qs, {u"N10.2", u"-0,001"}, u"0,00"},
        {DE, u"MASKTEXT"_qs, {u"N10.3", u"0,0005"}, u"0,001"},
        {DE, u"MASKTEXT"_qs, {u"F8.2", 1234.5}, u" 1234,50"},
        {US, u"MASKTEXT"_qs, {u"F10.2", u"1234,5"}, u"   1234.50"},
        {US, u"MASKTEXT"_qs, {u"N010.2", u"1234.5"}, u"0001234.50"},

        // MaskText: hundredths and digits
        {DE, u"MASKTEXT"_qs, {u"O8,EUR", u"12,34"}, u"00001234EUR"},
        {DE, u"MASKTEXT"_qs, {u"O6", u"-1,5"}, u"00-150"},
        {DE, u"MASKTEXT"_qs, {u"O", u"0,005"}, u"1"},
        {DE, u"MASKTEXT"_qs, {u"o8", u"12-34/5"}, u"00012345"},
        {DE, u"MASKTEXT"_qs, {u"o2,\"E R\"", u"12345"}, u"12345E R"},

        // MaskText: amounts in words
        {DE,
         u"MASKTEXT"_qs,
         {u"W40.45,1,2", u"1234"},
         S(u"EINS-ZWEI-DREI-VIER"_qs + QString(26, u'-'))},
        {DE, u"MASKTEXT"_qs, {u"W10.10,1,2", u"1234"}, u"EINS-ZWEI-"},
        {DE, u"MASKTEXT"_qs, {u"W10.10,2,2", u"1234"}, u"DREI-VIER-"},
        {DE, u"MASKTEXT"_qs, {u"W10.10,1,1", u"1234"}, u"**********"},
        {DE, u"MASKTEXT"_qs, {u"W10.10,3,3", u"1234"}, u"----------"},
        {DE,
         u"MASKTEXT"_qs,
         {u"W60", u"1234567890"},
         S(u"EINS-ZWEI-DREI-VIER-FÜNF-SECHS-SIEBEN-ACHT-NEUN-NULL"_qs + QString(8, u'-'))},
        {DE, u"MASKTEXT"_qs, {u"W20", u"-5"}, u"NULL-FÜNF-----------"},
        {DE, u"MASKTEXT"_qs, {u"w1", u"1234"}, u"VIER"},
        {DE, u"MASKTEXT"_qs, {u"w4", u"1234"}, u"EINS"},
        {DE, u"MASKTEXT"_qs, {u"w5", u"1234"}, u"NULL"},
        {DE, u"MASKTEXT"_qs, {u"w0", u"1234"}, u"NULL"},
        {DE, u"MASKTEXT"_qs, {u"w3", u"-12"}, u"NULL"},
        {DE, u"MASKTEXT"_qs, {u"w2", u"-12"}, u"EINS"},

        // MaskText: dates and times
        {DE, u"MASKTEXT"_qs, {u"D10", u"24.12.2003 14:30:15"}, u"24.12.2003"},
        {DE, u"MASKTEXT"_qs, {u"D8", u"24.12.2003 14:30:15"}, u"24.12.03"},
        {DE, u"MASKTEXT"_qs, {u"D7", u"24.12.2003 14:30:15"}, u"12.2003"},
        {DE, u"MASKTEXT"_qs, {u"D5", u"24.12.2003 14:30:15"}, u"12.03"},
        {DE, u"MASKTEXT"_qs, {u"D4", u"24.12.2003 14:30:15"}, u"2003"},
        {DE, u"MASKTEXT"_qs, {u"D16", u"24.12.2003 14:30:15"}, u"24.12.2003 14:30"},
        {DE, u"MASKTEXT"_qs, {u"D19", u"24.12.2003 14:30:15"}, u"24.12.2003 14:30:15"},
        {DE, u"MASKTEXT"_qs, {u"D6", u"24.12.2003 14:30:15"}, u""},
        {DE, u"MASKTEXT"_qs, {u"d10", u"1.2.3"}, u"01.02.2003"},
        {DE, u"MASKTEXT"_qs, {u"D10", u"kein Datum"}, u""},
        {DE, u"MASKTEXT"_qs, {u"D10", Dt(2003, 12, 24)}, u"24.12.2003"},
        {US, u"MASKTEXT"_qs, {u"D10", u"12/24/2003 14:30:15"}, u"12/24/2003"},
        {US, u"MASKTEXT"_qs, {u"D8", u"12/24/2003"}, u"12/24/03"},
        {US, u"MASKTEXT"_qs, {u"D19", u"12/24/2003 14:30:15"}, u"12/24/2003 14:30:15"},
        {US, u"MASKTEXT"_qs, {u"D5", u"12/24/2003"}, u"12/03"},
        {DE, u"MASKTEXT"_qs, {u"T5", u"14:30:15"}, u"14:30"},
        {DE, u"MASKTEXT"_qs, {u"T8", u"9:5"}, u"09:05:00"},
        {DE, u"MASKTEXT"_qs, {u"T8", u"9:05:07"}, u"09:05:07"},
        {DE, u"MASKTEXT"_qs, {u"T8", u"7"}, u"07:00:00"},
        {DE, u"MASKTEXT"_qs, {u"t2", u"14"}, u"14"},
        {DE, u"MASKTEXT"_qs, {u"T5", u"00:30"}, u""},
        {DE, u"MASKTEXT"_qs, {u"T5", u"0:30"}, u""},
        {DE, u"MASKTEXT"_qs, {u"T5", u"25:00"}, u""},
        {DE, u"MASKTEXT"_qs, {u"T5", u"1430"}, u""},
        {DE, u"MASKTEXT"_qs, {u"T5", u"24.12.2003 14:30"}, u""},
        {DE, u"MASKTEXT"_qs, {u"T3", u"14:30"}, u""},

        // System without a list answers "" and does not read its argument
        {DE, u"SYSTEM"_qs, {u"ExePath"}, u""},
        {DE, u"SYSTEM"_qs, {Null}, u""},
    };
    // The reference stays valid for the rest of the program, because it points at the static
    // vector.
    return calls;
}

// Returns the table of calls that must fail; the error text must equal prefix plus a specific
// message. The cases cover date encoding that overflows, conversions that name the source and
// target variant types, and allocation failures from huge counts or widths (FILLCHAR of 50000000,
// mask S2000000000). The US RUNDEN("2,5", 0) case shows that text accepted under DE can fail to
// convert under US.
const std::vector<FailingCall>& FailingCalls() {
    // The common lead-in shared by every expected error message in the table below.
    static const QString prefix = u"KELO-Funktion Fehler:"_qs;
    // Shared by four entries (STR, INCDAY, STRTODATETIMEDEF and STRTOINTDEF with Null), each of
    // which converts a Null argument to text. INCDAY fails here on Null, while unreadable text
    // such as "kein Datum" succeeds in FunctionCalls.
    static const QString nullToString =
        u"Variante des Typs (Null) konnte nicht in Typ (String) konvertiert werden"_qs;
    // Because the vector is static, the prefix concatenations run only once, after the two static
    // strings above have been initialised on earlier lines.
    static const std::vector<FailingCall> calls = {
        {DE,
         u"INCYEAR"_qs,
         {u"29.02.2004", 1},
         prefix + QString::fromUtf16(u"Ungültiges Argument zum Codieren des Datums")},
        {DE,
         u"INCMONTH"_qs,
         {u"15.12.9999", 1},
         prefix + QString::fromUtf16(u"Ungültiges Argument zum Codieren des Datums")},
        {DE,
         u"INCYEAR"_qs,
         {u"15.12.2003", 9000},
         prefix + QString::fromUtf16(u"Ungültiges Argument zum Codieren des Datums")},
        {DE, u"STR"_qs, {Null}, prefix + nullToString},
        {DE,
         u"MASKTEXT"_qs,
         {VarArrayOf({1}), u"x"},
         prefix +
             QString::fromUtf16(
                 u"Variante des Typs (Array) konnte nicht in Typ (String) konvertiert werden")},
        {DE, u"INCDAY"_qs, {Null, 1}, prefix + nullToString},
        {DE,
         u"RUNDEN"_qs,
         {Null, 2},
         prefix + QString::fromUtf16(
                      u"Variante des Typs (Null) konnte nicht in Typ (Double) konvertiert werden")},
        {US,
         u"RUNDEN"_qs,
         {u"2,5", 0},
         prefix +
             QString::fromUtf16(
                 u"Variante des Typs (String) konnte nicht in Typ (Double) konvertiert werden")},
        {DE,
         u"BgVal"_qs,
         {u"viel"},
         prefix +
             QString::fromUtf16(
                 u"Variante des Typs (String) konnte nicht in Typ (Double) konvertiert werden")},
        {DE, u"STRTODATETIMEDEF"_qs, {u"kein Datum", Null}, prefix + nullToString},
        {DE, u"STRTOINTDEF"_qs, {u"abc", Null}, prefix + nullToString},
        {DE,
         u"FILLCHAR"_qs,
         {u"drei", u"x"},
         prefix +
             QString::fromUtf16(
                 u"Variante des Typs (String) konnte nicht in Typ (Integer) konvertiert werden")},
        {DE,
         u"FILLCHAR"_qs,
         {50000000, u"x"},
         prefix + QString::fromUtf16(u"Zu wenig Arbeitsspeicher")},
        {DE,
         u"MASKTEXT"_qs,
         {u"S2000000000", u"x"},
         prefix + QString::fromUtf16(u"Zu wenig Arbeitsspeicher")},
    };
    return calls;
}

// Builds "NAME(arg, arg)", with each argument written in a quoted-literal style chosen by its
// variant type. Trace for the name NAME and the arguments "a'b\t" and 2: the result is
// NAME('a''b'#9, 2).
QString CallExpression(const QString& name, const std::vector<Variant>& args) {
    QStringList parts;
    for (const Variant& v : args) {
        // Null, Boolean, integer, array, Double and DateTime have their own spellings; every other
        // type falls to the default branch, which formats its toString() text.
        switch (v.type()) {
        case VarType::Null:
            // Written as the bare word Null, matching how the tables spell the null argument.
            parts << u"Null"_qs;
            break;
        case VarType::Boolean:
            // Spelled True or False regardless of locale, the same words STR expects for booleans.
            parts << (v.toBool() ? u"True"_qs : u"False"_qs);
            break;
        case VarType::Integer:
        case VarType::Int64:
            // Both integer kinds go through toInt64, so Int64 values print without narrowing.
            parts << QString::number(v.toInt64());
            break;
        case VarType::Array:
            // Array contents are not listed; only a fixed placeholder marks that an array was
            // passed.
            parts << u"VarArrayOf(...)"_qs;
            break;
        case VarType::Double:
        case VarType::DateTime:
            // QString::number ignores the locale, so the decimal mark is always a point.
            // FloatingPointShortest gives the shortest text that reads back to the same double,
            // e.g. 1.5 becomes "1.5". A DateTime therefore prints as its raw serial number rather
            // than as a date.
            parts << QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        // The braces give the local variables below their own scope inside the switch.
        default: {
            // Control characters are written as #9-style codes between quoted pieces.
            QString lit;
            // Tracks whether a quoted run is open, so quotes are emitted only around runs of
            // printable characters.
            bool open = false;
            for (QChar c : v.toString()) {
                // Codes below 32 are the ASCII control characters, such as tab (9), line feed (10)
                // and carriage return (13).
                if (c.unicode() < 32) {
                    // Closes the current quoted run before the code is written, giving 'ab'#9
                    // rather than 'ab#9'.
                    if (open) lit += u'\'';
                    open = false;
                    // Writes the code as '#' followed by its decimal value, so a tab becomes #9.
                    lit += u'#' + QString::number(c.unicode());
                    // Skips the printable-character handling, so the control character is never
                    // copied into the literal itself.
                    continue;
                }
                // Opens a new quoted run at the start of the text or after a control code.
                if (!open) lit += u'\'';
                open = true;
                // Doubles each apostrophe inside the run, so it cannot be read as the closing
                // quote.
                lit += c == u'\'' ? u"''"_qs : QString(c);
            }
            // Empty text becomes ''. A run still open gets its closing quote. Text made only of
            // control codes, such as "\r\n", ends closed and stays #13#10.
            parts << (lit.isEmpty() ? u"''"_qs : open ? lit + u'\'' : lit);
        }
        }
    }
    // Joins the arguments with a comma and a blank; an empty argument list gives NAME().
    return name + u'(' + parts.join(u", ") + u')';
}

} // namespace quandor::testing
