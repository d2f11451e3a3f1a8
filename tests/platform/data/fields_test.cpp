/*
 * Checks how typed fields convert values on assignment and read them back as text under German
 * format settings, along with typed accessors, null handling, case-insensitive name lookup and the
 * mapping between field types and their names. Each conversion case builds a one-field table,
 * appends a row and assigns the input. Unless the case expects a throw, it then posts and compares
 * the field's text.
 */
#include "platform/data/memtable.h"
#include "platform/rtl/formatsettings.h"

#include <gtest/gtest.h>

using namespace quandor;

namespace {

// One conversion case: the field's type and size, the assigned value and its expected text.
struct Conversion {
    TFieldType type;
    int size;
    Variant input;
    const char16_t* asString; // nullptr: the assignment must fail
};

class FieldConversion : public ::testing::TestWithParam<Conversion> {};

} // namespace

TEST_P(FieldConversion, StoresAndReadsBack) {
    // German settings are active for the scope's lifetime, which is why decimals read with a comma
    // and dates are day first.
    const FormatSettingsScope german(TFormatSettings::German());
    const Conversion& c = GetParam();
    TkbmMemTable t;
    t.FieldDefs().Add(u"F"_qs, c.type, c.size);
    t.Open();
    t.Append();
    TField& f = t.Fields(0);
    // Failing cases stop after the throw and never post.
    if (!c.asString) {
        EXPECT_THROW(f.SetAsVariant(c.input), Exception);
        return;
    }
    f.SetAsVariant(c.input);
    t.Post();
    EXPECT_EQ(f.AsString(), QString::fromUtf16(c.asString));
}

// Size matters for strings, which are cut to size (eight letters into 5 give abcde), and for BCD,
// where 2 keeps two decimals. Smallint rejects 40000 and Word rejects -1 as out of range. Currency
// keeps four decimals, and a day that does not exist in the calendar is refused.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldConversion,
    ::testing::Values(
        Conversion{ftString, 5, Variant(u"abcdefgh"), u"abcde"},
        Conversion{ftString, 10, Variant(42), u"42"},
        Conversion{ftString, 8, Variant(QByteArray("\x80\x01\xff")), u"\u0080\u0001\u00ff"},
        Conversion{ftInteger, 0, Variant(u" 42 "), u"42"},
        Conversion{ftInteger, 0, Variant(u"abc"), nullptr},
        Conversion{ftInteger, 0, Variant(2.5), u"2"}, // rounds half to even
        Conversion{ftSmallint, 0, Variant(40000), nullptr},
        Conversion{ftWord, 0, Variant(-1), nullptr},
        Conversion{ftWord, 0, Variant(65535), u"65535"},
        Conversion{ftLargeint, 0, Variant(qint64(1) << 40), u"1099511627776"},
        Conversion{ftFloat, 0, Variant(u"1,5"), u"1,5"},
        Conversion{ftFloat, 0, Variant(u"1.5.2"), nullptr},
        Conversion{ftCurrency, 0, Variant(1.23456), u"1,2346"},
        Conversion{ftBCD, 2, Variant(3.14159), u"3,14"},
        Conversion{ftBoolean, 0, Variant(u"true"), u"True"},
        Conversion{ftBoolean, 0, Variant(u"ja"), nullptr},
        Conversion{ftDate, 0, Variant(u"24.12.2023 13:30"), u"24.12.2023"},
        Conversion{ftTime, 0, Variant(u"24.12.2023 13:30"), u"13:30:00"},
        Conversion{ftDateTime, 0, Variant(u"24.12.2023 13:30"), u"24.12.2023 13:30:00"},
        Conversion{ftDate, 0, Variant(u"31.02.2023"), nullptr},
        Conversion{ftMemo, 0, Variant(QByteArray("\x80 5")), u"€ 5"}, // Windows-1252 bytes
        Conversion{ftBlob, 0, Variant(QByteArray("ab\xff")), u"ab\u00ff"}));

TEST(Field, TypedAccessorsAndNull) {
    TkbmMemTable t;
    t.FieldDefs().Add(u"I"_qs, ftInteger);
    t.FieldDefs().Add(u"D"_qs, ftDateTime);
    t.FieldDefs().Add(u"S"_qs, ftString, 10);
    t.Open();
    t.Append();
    TField& i = t.FieldByName(u"i"_qs); // names ignore case
    TField& d = t.FieldByName(u"D"_qs);
    TField& s = t.FieldByName(u"S"_qs);
    // A null field reads as 0 and as empty text through the typed accessors.
    EXPECT_TRUE(i.IsNull());
    EXPECT_EQ(i.AsInteger(), 0);
    EXPECT_EQ(s.AsString(), QString());
    i.SetAsInteger(7);
    EXPECT_DOUBLE_EQ(i.AsFloat(), 7.0);
    d.SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(8, 0, 0, 0));
    EXPECT_DOUBLE_EQ(d.AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(8, 0, 0, 0));
    s.SetAsString(QString());
    EXPECT_TRUE(s.IsNull()); // empty text is no value
    t.Post();
    // After Post, the variants carry the field's own variant type.
    EXPECT_EQ(i.AsVariant().type(), VarType::Integer);
    EXPECT_EQ(d.AsVariant().type(), VarType::DateTime);
    EXPECT_EQ(t.FindField(u"missing"_qs), nullptr);
    EXPECT_THROW(t.FieldByName(u"missing"_qs), EDatabaseError);
    // A read-only field blocks assignment even while the table is in edit.
    i.SetReadOnly(true);
    t.Edit();
    EXPECT_THROW(i.SetAsInteger(8), EDatabaseError);
}

TEST(Field, TypeNamesRoundTrip) {
    // Every listed type's name maps back to the same type; an unknown name gives ftUnknown.
    for (TFieldType type :
         {ftString, ftSmallint, ftInteger, ftWord, ftLargeint, ftFloat, ftCurrency, ftBCD,
          ftBoolean, ftDate, ftTime, ftDateTime, ftMemo, ftBlob})
        EXPECT_EQ(FieldTypeFromName(FieldTypeName(type)), type)
            << FieldTypeName(type).toStdString();
    EXPECT_EQ(FieldTypeName(ftString), u"String");
    EXPECT_EQ(FieldTypeFromName(u"Nonsense"_qs), ftUnknown);
}
