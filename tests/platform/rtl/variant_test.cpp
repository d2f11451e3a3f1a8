/*
 * Checks how Variant turns each kind of value into text, numbers and dates, and how Null differs
 * from an empty Variant. It also covers how arrays index and compare, and which kind integers of
 * other widths are stored as. Text and number conversions follow the current format settings,
 * which these tests expect to use a comma as decimal separator and day.month.year dates.
 * FormatSettingsScope switches to US settings for the rest of one test.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/variant.h"

#include <gtest/gtest.h>

using namespace quandor;

TEST(Variant, TextFormOfEachKind) {
    // An empty Variant reads as empty text, while Null raises instead.
    EXPECT_EQ(Variant().toString(), u""_qs);
    EXPECT_EQ(Variant(true).toString(), u"True"_qs);
    EXPECT_EQ(Variant(42).toString(), u"42"_qs);
    // 1 << 40 is 1099511627776, beyond 32 bits, so the value must be kept as a 64-bit integer.
    EXPECT_EQ(Variant(qint64(1) << 40).toString(), u"1099511627776"_qs);
    // The decimal separator comes from the current format settings.
    EXPECT_EQ(Variant(1.5).toString(), u"1,5"_qs);
    // A date with no time part prints the date alone; adding a time appends it as
    // hours:minutes:seconds.
    EXPECT_EQ(Variant::fromDateTime(EncodeDate(2003, 10, 15)).toString(), u"15.10.2003"_qs);
    EXPECT_EQ(
        Variant::fromDateTime(EncodeDate(2003, 10, 15) + EncodeTime(12, 30, 45, 0)).toString(),
        u"15.10.2003 12:30:45"_qs);
}

TEST(Variant, NullConvertsToNothing) {
    // The error message names both the source kind (Null) and the target kind (String).
    try {
        (void)Variant::Null().toString();
        FAIL() << "no error";
    } catch (const EVariantError& e) {
        EXPECT_EQ(e.message(),
                  u"Variante des Typs (Null) konnte nicht in Typ (String) konvertiert werden"_qs);
    }
    EXPECT_THROW((void)Variant::Null().toDouble(), EVariantError);
    // Text that is not a number raises EVariantError rather than giving 0.
    EXPECT_THROW((void)Variant(u"abc"_qs).toDouble(), EVariantError);
}

TEST(Variant, NumbersFromTextUnderTheCurrentSettings) {
    EXPECT_DOUBLE_EQ(Variant(u"1,25"_qs).toDouble(), 1.25);
    EXPECT_EQ(Variant(u"2,5"_qs).toInt(), 2); // banker's rounding
    // "2,5" gives 2 and 3.5 gives 4: halves go to the even neighbour, both for text and for a
    // double.
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    // From here to the end of the test, the US settings apply, so "." is the decimal separator for
    // both parsing and printing.
    FormatSettingsScope us(TFormatSettings::US());
    EXPECT_DOUBLE_EQ(Variant(u"1.25"_qs).toDouble(), 1.25);
    EXPECT_EQ(Variant(1.5).toString(), u"1.5"_qs);
}

TEST(Variant, ArraysAndEquality) {
    // A semicolon inside an element stays part of that element, and Null is a valid element.
    const Variant row = VarArrayOf({u"A;B"_qs, 1, Variant::Null()});
    EXPECT_EQ(row.count(), 3);
    EXPECT_TRUE(row[2].isNull());
    // Valid indexes run from 0 to count()-1, so 3 raises EVariantError.
    EXPECT_THROW((void)row[3], EVariantError);
    // Numbers compare by value across kinds, strings compare case-sensitively, and two Nulls are
    // equal.
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_NE(Variant(u"a"_qs), Variant(u"A"_qs));
    EXPECT_EQ(Variant::Null(), Variant::Null());
}

TEST(Variant, OtherIntegerTypesAndTimeOnlyDates) {
    // qsizetype is stored as Int64, and unsigned or size_t values over 32 bits keep their width
    // through toInt64.
    EXPECT_EQ(Variant(qsizetype(3)).type(), VarType::Int64);
    EXPECT_EQ(Variant(7u).toInt(), 7);
    EXPECT_EQ(Variant(size_t(1) << 40).toInt64(), qint64(1) << 40);
    // ~0ULL is 18446744073709551615, too large for a signed 64-bit integer, so it is kept as a
    // Double.
    const Variant big(~0ULL);
    EXPECT_EQ(big.type(), VarType::Double);
    EXPECT_DOUBLE_EQ(big.toDouble(), 18446744073709551615.0);
    // A date value without a date part reads as the time alone.
    EXPECT_EQ(Variant::fromDateTime(EncodeTime(8, 5, 0, 0)).toString(), u"08:05:00"_qs);
    // Zero, having neither a date nor a time part, prints as day zero of the date count,
    // 30.12.1899, not as a time.
    EXPECT_EQ(Variant::fromDateTime(0).toString(), u"30.12.1899"_qs);
    // Times are fractions of a day, so 12:00 is half a day, 0.5.
    EXPECT_EQ(Variant(u"12:00"_qs).toDateTime(), 0.5);
}
