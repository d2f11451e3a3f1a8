/*
 * Tests the text conversions of the run-time library under explicit German and US format settings:
 * number and date pictures, shortest float output, strict number and date reading, and printf-like
 * Format with its German error messages. Most tests are tables of cases run in a loop, with the
 * picture or text streamed on failure. Readers start from a sentinel value so that a failed
 * reading is seen to leave its output alone. Reading two-digit or missing years depends on
 * "today", so that test pins the clock with FixedClock for its whole body.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace quandor;

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Passed to most calls explicitly, so the results do not depend on the process-wide settings.
const TFormatSettings German = TFormatSettings::German();
const TFormatSettings US = TFormatSettings::US();

// Fixes "today" so that two-digit years and dates without a year do not depend on the day
// the tests run.
class FixedClock {
  public:
    // Installs the fixed time for as long as the object lives; the destructor passes a null
    // QDateTime, which the library is expected to take as a return to the real clock, so the
    // object must outlive every reading it governs.
    explicit FixedClock(const QDateTime& now) { SetClockForTesting(now); }
    ~FixedClock() { SetClockForTesting(QDateTime()); }
};

} // namespace

TEST(FormatFloat, Pictures) {
    struct Case {
        const char16_t* picture;
        double value;
        const char16_t* german;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each picture is rendered with German settings: comma as decimal separator, dot as thousands
    // separator.
    const Case cases[] = {
        {u"#,##0.00", 1234.5, u"1.234,50"},
        {u"#,##0.00", -1234.5, u"-1.234,50"},
        {u"#,##0.00", 0, u"0,00"},
        {u"#,##0.00", 1234567.891, u"1.234.567,89"},
        {u"#,##0.00", 0.005, u"0,01"},
        {u"#,##0.00", 1e15, u"1.000.000.000.000.000,00"},
        {u"#,##0", 999.5, u"1.000"},
        {u"#,##0", -1234, u"-1.234"},
        {u"#,##0", 123, u"123"},
        {u"0.00", 2.675, u"2,68"}, // halves away from zero, as typed
        {u"0.00", -2.675, u"-2,68"},
        {u"0.00", 0.125, u"0,13"},
        {u"0.000", 1.0005, u"1,001"},
        {u"0", 0.5, u"1"},
        {u"0", -0.5, u"-1"},
        {u"0", 2.5, u"3"},
        {u"0", -0.4, u"0"}, // no "-0"
        {u"0.0", 9.96, u"10,0"},
        {u"0", 1e20, u"100000000000000000000"},
        {u"000", 7, u"007"},
        {u"#", 0, u""},
        {u"#.##", 0.5, u",5"},
        {u"0.##", 1, u"1"},
        {u"0.0#", 1.5, u"1,5"},
        {u"0.0#", 1.234, u"1,23"},
        {u".00", 12.5, u"12,50"},
        {u"00-00", 1234, u"12-34"},
        {u"00-00", 123456, u"1234-56"},
        {u"0.00E+00", 1234.5, u"1,23E+03"},
        {u"0.00E-00", 1234.5, u"1,23E03"},
        {u"0.00E-00", 0.00012345, u"1,23E-04"},
        {u"0.00E+00", -0.00012355, u"-1,24E-04"},
        {u"0.0e+0", 1234.5, u"1,2e+3"},
        {u"00.0E+0", 1234, u"12,3E+2"},
        {u"0.00E+00", 0, u"0,00E+00"},
        {u"0.00E+00", 9.999, u"1,00E+01"},
        {u"#.##E+00", 0, u"0E+00"},
        {u"#.##E+00", 1500, u"1,5E+03"},
        {u"\"EUR \"#,##0.00", 5, u"EUR 5,00"},
        {u"0.00' kg'", 3, u"3,00 kg"},
        {u"'a;b'0", 5, u"a;b5"},
        {u"0.00;(0.00)", -5, u"(5,00)"},
        {u"0.00;(0.00)", -0.001, u"0,00"},
        {u"0.00;(0.00);'null'", 0, u"null"},
        {u"0.00;(0.00);'null'", 0.001, u"null"},
        {u"0.00;(0.00);'null'", -0.001, u"null"},
        {u"0.00;;'null'", -3, u"-3,00"},
        {u"", 1.5, u"1,5"},
        {u";", 2.5, u"2,5"},
        {u"0.00", nan, u"NAN"},
    };
    for (const Case& c : cases) {
        const QString picture = QString::fromUtf16(c.picture);
        EXPECT_EQ(FormatFloat(picture, c.value, German), QString::fromUtf16(c.german))
            << picture.toStdString() << " " << c.value;
    }
    EXPECT_EQ(FormatFloat(u"#,##0.00"_qs, 1234.5, US), u"1,234.50"_qs);
    EXPECT_EQ(FormatFloat(u"0.00E+00"_qs, 1234.5, US), u"1.23E+03"_qs);
    // Installs US as the process-wide default for the rest of this test, so calls without settings
    // use its separators.
    FormatSettingsScope scope(US); // the process-wide settings by default
    EXPECT_EQ(FormatFloat(u"#,##0.0"_qs, -9876.54), u"-9,876.5"_qs);
}

TEST(FloatToStr, ShortestFormWithFifteenDigits) {
    struct Case {
        double value;
        const char16_t* german;
    };
    // Output keeps at most 15 significant digits and drops trailing zeros.
    const Case cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {100, u"100"},
        {0.1, u"0,1"},
        {0.1 + 0.2, u"0,3"},
        {1.0 / 3, u"0,333333333333333"},
        {-2.0 / 3, u"-0,666666666666667"},
        {123456789012345, u"123456789012345"},
        {1e15, u"1E15"},
        {1e20, u"1E20"},
        {1e-5, u"0,00001"},
        {1e-6, u"1E-6"},
        {-1.5e-10, u"-1,5E-10"},
        {2.5e300, u"2,5E300"},
        {std::numeric_limits<double>::infinity(), u"INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value, German), QString::fromUtf16(c.german)) << c.value;
    EXPECT_EQ(FloatToStr(-1234.5, US), u"-1234.5"_qs);
    // The precision argument counts significant digits: 6 digits of 1234.5678 give 1234,57.
    EXPECT_EQ(FloatToStrGeneral(1234.5678, 6, German), u"1234,57"_qs);
}

TEST(StrToFloat, StrictUnderTheSettings) {
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    // Under German settings the dot is neither a decimal nor an accepted thousands separator, so
    // 1.5 and 1.234,5 fail; blanks around the number pass, but a blank between sign and digits
    // does not.
    const Case cases[] = {
        {u"1,5", true, 1.5},  {u" -2,25 ", true, -2.25}, {u"+3", true, 3},
        {u",5", true, 0.5},   {u"1,5E3", true, 1500},    {u"1e-2", true, 0.01},
        {u"1.5", false, 0},   {u"1.234,5", false, 0},    {u"", false, 0},
        {u"1,5x", false, 0},  {u"E5", false, 0},         {u"1e", false, 0},
        {u"1e400", false, 0}, {u",", false, 0},          {u"- 1", false, 0},
    };
    for (const Case& c : cases) {
        // The sentinel -99 shows whether a failed reading touched the output.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf16(c.text), v, German), c.ok)
            << QString::fromUtf16(c.text).toStdString();
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        } else {
            EXPECT_EQ(v, -99) << "a failed reading must leave the value alone";
        }
    }
    double v = 0;
    EXPECT_TRUE(TryStrToFloat(u"1.5"_qs, v, US));
    EXPECT_EQ(v, 1.5);
    try {
        StrToFloat(u"abc"_qs, German);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"'abc' ist kein gültiger Gleitkommawert"_qs);
    }
}

TEST(StrToInt, DecimalHexAndLimits) {
    struct Case {
        const char16_t* text;
        bool ok;
        qint64 value;
    };
    // $ and 0x both start hexadecimal digits; a sign comes before the prefix, never after it.
    const Case cases[] = {
        {u"42", true, 42},
        {u" -17 ", true, -17},
        {u"$1F", true, 31},
        {u"0x10", true, 16},
        {u"-$10", true, -16},
        {u"9223372036854775807", true, std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808", true, std::numeric_limits<qint64>::min()},
        {u"9223372036854775808", false, 0},
        {u"0x0x10", false, 0},
        {u"- 5", false, 0},
        {u"1 2", false, 0},
        {u"12a", false, 0},
        {u"$", false, 0},
        {u"", false, 0},
        {u"+-1", false, 0},
    };
    for (const Case& c : cases) {
        qint64 v = -99;
        EXPECT_EQ(TryStrToInt64(QString::fromUtf16(c.text), v), c.ok)
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(v, c.ok ? c.value : -99);
    }
    int i = 0;
    // 2147483648 exceeds int by one and fails, while -2147483648 is exactly the int minimum.
    EXPECT_FALSE(TryStrToInt(u"2147483648"_qs, i));
    EXPECT_TRUE(TryStrToInt(u"-2147483648"_qs, i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    EXPECT_THROW(StrToInt(u"x"_qs), EConvertError);
}

TEST(FormatDateTime, Pictures) {
    // 14:30:15.007; the .007 exercises zero-padding in zzz and its absence in z.
    const TDateTime t = EncodeDate(2003, 12, 24) + EncodeTime(14, 30, 15, 7); // a Wednesday
    struct Case {
        const char16_t* picture;
        const TFormatSettings& fs;
        const char16_t* expected;
    };
    // Pictures are case-insensitive; mm right after an hour field means minutes, and / and : are
    // replaced by the settings' separators.
    const Case cases[] = {
        {u"dd.mm.yyyy", German, u"24.12.2003"},
        {u"d.m.yy", German, u"24.12.03"},
        {u"dd/mm/yyyy hh:nn:ss", German, u"24.12.2003 14:30:15"},
        {u"DD/MM/YYYY HH:MM", German, u"24.12.2003 14:30"}, // minutes after hours
        {u"MM/YY", German, u"12.03"},
        {u"hh:mm:ss.zzz", German, u"14:30:15.007"},
        {u"h:n:s.z", German, u"14:30:15.7"},
        {u"ddd, d. mmmm yyyy", German, u"Mi, 24. Dezember 2003"},
        {u"dddd mmm", German, u"Mittwoch Dez"},
        {u"h:nn am/pm", German, u"2:30 pm"},
        {u"h:nn AM/PM", German, u"2:30 PM"},
        {u"h a/p", German, u"2 p"},
        {u"c", German, u"24.12.2003 14:30:15"},
        {u"", German, u"24.12.2003 14:30:15"},
        {u"ddddd", German, u"24.12.2003"},
        {u"t", German, u"14:30"},
        {u"tt", German, u"14:30:15"},
        {u"\"Datum:\" dd.mm.", German, u"Datum: 24.12."},
        {u"'mm' yyyy-mm-dd", German, u"mm 2003-12-24"},
        {u"c", US, u"12/24/2003 2:30:15 PM"},
        {u"dddddd", US, u"Wednesday, December 24, 2003"},
        {u"t", US, u"2:30 PM"},
    };
    for (const Case& c : cases) {
        const QString picture = QString::fromUtf16(c.picture);
        EXPECT_EQ(FormatDateTime(picture, t, c.fs), QString::fromUtf16(c.expected))
            << picture.toStdString();
    }
    const TDateTime midnight = EncodeDate(2003, 12, 24);
    // At midnight c drops the time part, leaving only the date.
    EXPECT_EQ(FormatDateTime(u"c"_qs, midnight, German), u"24.12.2003"_qs);
    EXPECT_EQ(FormatDateTime(u"h:nn am/pm"_qs, midnight, German), u"12:00 am"_qs);
    EXPECT_EQ(DateTimeToStr(midnight, German), u"24.12.2003"_qs);
    EXPECT_EQ(DateTimeToStr(t, German), u"24.12.2003 14:30:15"_qs);
    EXPECT_EQ(DateTimeToStr(0.5, German), u"30.12.1899 12:00:00"_qs);
    // 23:59:59.9996 rounds to the next day, never to "24:00".
    EXPECT_EQ(DateTimeToStr(midnight + (MSecsPerDay - 0.4) / MSecsPerDay, German),
              u"25.12.2003"_qs);
    // Day -1 minus 0.25 is -1.25: the date comes from the whole-day part and the time from the
    // fraction's absolute value, so .25 gives 06:00.
    EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh:nn"_qs, EncodeDate(1899, 12, 29) - 0.25, German),
              u"29.12.1899 06:00"_qs);
}

TEST(StrToDateTime, StrictReadingUnderGermanAndUsSettings) {
    // Pins today to a day in 2025 so that two-digit years and a missing year resolve the same on
    // every run.
    FixedClock clock(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
    struct Case {
        const char16_t* text;
        const TFormatSettings& fs;
        // Values below -1e9 mark texts that must be rejected; no real case comes near.
        double expected; // < -1e9: no date
    };
    constexpr double no = -2e9;
    const double d2003 = EncodeDate(2003, 12, 24);
    const double t1430 = EncodeTime(14, 30, 0, 0);
    const Case cases[] = {
        {u"24.12.2003", German, d2003},
        {u" 24.12.2003 ", German, d2003},
        {u"24.12.03", German, d2003},
        {u"24.12.80", German, EncodeDate(1980, 12, 24)},
        {u"1.1.74", German, EncodeDate(2074, 1, 1)},
        {u"1.1.75", German, EncodeDate(1975, 1, 1)},
        {u"24.12", German, EncodeDate(2025, 12, 24)},
        {u"24.12.2003 14:30", German, d2003 + t1430},
        {u"24.12.2003 14:30:15", German, d2003 + EncodeTime(14, 30, 15, 0)},
        {u"24.12.2003 14:30:15,250", German, d2003 + EncodeTime(14, 30, 15, 250)},
        {u"14:30", German, t1430},
        {u"2:30 pm", German, t1430},
        {u"29.02.2004", German, EncodeDate(2004, 2, 29)},
        {u"29.02.2003", German, no},
        {u"31.04.2003", German, no},
        {u"24.12.", German, no},
        {u"24.12.2003x", German, no},
        {u"24.12.200314:30", German, no},
        {u"24/12/2003", German, no},
        {u"2003-12-24", German, no},
        {u"24.12.2003 25:00", German, no},
        {u"24.12.2003 14:30 Uhr", German, no},
        {u"14.30", German, no},
        {u"14", German, no},
        {u"", German, no},
        {u"12/24/2003", US, d2003},
        {u"12/24/2003 2:30 PM", US, d2003 + t1430},
        {u"12/24/2003 14:30", US, d2003 + t1430},
        {u"12/24/2003 14:30 PM", US, no},
        {u"24/12/2003", US, no},
        {u"24.12.2003", US, no},
        {u"12:00 AM", US, 0},
    };
    for (const Case& c : cases) {
        // The start value lies below the rejection threshold, so an untouched output would never
        // pass as a result.
        TDateTime v = -1e10;
        const bool ok = TryStrToDateTime(QString::fromUtf16(c.text), v, c.fs);
        EXPECT_EQ(ok, c.expected > -1e9) << QString::fromUtf16(c.text).toStdString();
        if (ok) {
            // Time fractions are doubles, so readings are compared within 1e-9 of a day.
            EXPECT_NEAR(v, c.expected, 1e-9) << QString::fromUtf16(c.text).toStdString();
        }
    }
    // Formatting and reading are each other's inverse under both settings.
    const TDateTime t = EncodeDate(2003, 12, 24) + EncodeTime(9, 5, 7, 0);
    // The seconds in 09:05:07 need the long time format, so the round trip covers both the writing
    // and the reading of it.
    for (const TFormatSettings* fs : {&German, &US})
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(t, *fs), *fs), t, 1e-9);

    TDateTime d = 0;
    EXPECT_TRUE(TryStrToDate(u"24.12.2003"_qs, d, German));
    // A date reader rejects a trailing time, and a time reader rejects a date.
    EXPECT_FALSE(TryStrToDate(u"24.12.2003 14:30"_qs, d, German));
    EXPECT_TRUE(TryStrToTime(u"14:30:15"_qs, d, German));
    EXPECT_FALSE(TryStrToTime(u"24.12.2003"_qs, d, German));
    try {
        StrToDateTime(u"kein Datum"_qs, German);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), u"'kein Datum' ist kein gültiges Datum und Uhrzeit"_qs);
    }
}

TEST(FormatText, Placeholders) {
    struct Case {
        const char16_t* format;
        std::vector<Variant> args;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"Datei %s nicht gefunden", {u"a.txt"}, u"Datei a.txt nicht gefunden"},
        {u"%d Stück", {5}, u"5 Stück"},
        {u"[%5d|%-5d]", {42, 42}, u"[   42|42   ]"},
        {u"%.3d", {-7}, u"-007"},
        {u"%d", {qint64(1) << 40}, u"1099511627776"},
        {u"%x %X %.4x", {255, -1, 10}, u"FF FFFFFFFF 000A"},
        {u"%u", {-1}, u"4294967295"},
        {u"%.2f", {1234.567}, u"1234,57"},
        {u"%f", {2.5}, u"2,50"},
        {u"%.0f", {2.5}, u"3"},
        {u"%n", {1234.5}, u"1.234,50"},
        {u"%m", {-1234.5}, u"-1.234,50 €"},
        {u"%e", {1234.5}, u"1,23450000000000E+003"},
        {u"%.3e", {-0.000123456}, u"-1,23E-004"},
        {u"%g|%.3g", {0.1, 1234.5}, u"0,1|1,23E3"},
        {u"100 %%", {}, u"100 %"},
        {u"%1:s %0:s %s", {u"a", u"b", u"c"}, u"b a b"},
        {u"%*d|%-*s|", {4, 7, 3, u"x"}, u"   7|x  |"},
        {u"%.2s", {u"abc"}, u"ab"},
        {u"%s %s", {5, 1.5}, u"5 1,5"},
        {u"%s", {Variant()}, u""},
        {u"%d", {u"12"}, u"12"},
        {u"%s", {u"a", u"surplus"}, u"a"},
    };
    for (const Case& c : cases) {
        const QString format = QString::fromUtf16(c.format);
        EXPECT_EQ(Format(format, c.args, German), QString::fromUtf16(c.expected))
            << format.toStdString();
    }
    EXPECT_EQ(Format(u"%s=%d"_qs, {u"n"_qs, 3}), u"n=3"_qs);
    EXPECT_EQ(Format(u"%.1f"_qs, {1.25}, US), u"1.3"_qs);
    EXPECT_EQ(Format(u"100 %%"_qs, {}), u"100 %"_qs);
}

TEST(FormatText, MismatchRaisesTheGermanFormatError) {
    struct Case {
        const char16_t* format;
        std::vector<Variant> args;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"%s", {}, u"Kein Argument für Format '%s'"},
        {u"%s und %s", {u"a"}, u"Kein Argument für Format '%s und %s'"},
        {u"%d", {u"abc"}, u"Format '%d' ungültig oder nicht kompatibel mit Argument"},
        {u"%d", {1.5}, u"Format '%d' ungültig oder nicht kompatibel mit Argument"},
        {u"%f", {u"x"}, u"Format '%f' ungültig oder nicht kompatibel mit Argument"},
        {u"%s", {Variant::Null()}, u"Format '%s' ungültig oder nicht kompatibel mit Argument"},
        {u"%z", {1}, u"Format '%z' ungültig oder nicht kompatibel mit Argument"},
        {u"100%", {}, u"Format '100%' ungültig oder nicht kompatibel mit Argument"},
        {u"%5", {1}, u"Format '%5' ungültig oder nicht kompatibel mit Argument"},
        {u"%*d", {u"a", 1}, u"Format '%*d' ungültig oder nicht kompatibel mit Argument"},
    };
    for (const Case& c : cases) {
        const QString format = QString::fromUtf16(c.format);
        try {
            Format(format, c.args, German);
            ADD_FAILURE() << "no error for " << format.toStdString();
        } catch (const EFormatError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf16(c.message));
        }
    }
}
