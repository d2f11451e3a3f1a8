// Every reader of text in the run-time library answers empty, huge, binary and non-ASCII
// input with its documented fallback: false, the default, or an exception of our own class.
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/variant.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quandor;

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct Input {
    const char* name;
    QByteArray bytes; // as a file holds it
    QString text;     // as a reader gets it
};

std::vector<Input> inputs() {
    QByteArray binary;
    binary.reserve(1 << 20);
    for (int i = 0; i < (1 << 20); ++i)
        binary += static_cast<char>(i * 7 + i / 256);
    const QByteArray huge(1 << 20, '9');
    const QByteArray hugeDate = QByteArray("24.12.").repeated((1 << 20) / 6);
    const QString surrogate = QString(QChar(0xD800)) + u"24.12.2003"_qs;
    std::vector<Input> list = {
        {"empty", QByteArray(), QString()},
        {"huge digits", huge, QString::fromLatin1(huge)},
        {"huge date parts", hugeDate, QString::fromLatin1(hugeDate)},
        {"binary", binary, QString::fromLatin1(binary)},
        {"nul inside",
         QByteArray("12\0"
                    "34",
                    5),
         QString::fromLatin1(QByteArray("12\0"
                                        "34",
                                        5))},
        {"fullwidth digits", u"２４.１２.２００３"_qs.toUtf8(), u"２４.１２.２００３"_qs},
        {"arabic-indic digits", u"١٢,٣"_qs.toUtf8(), u"١٢,٣"_qs},
        {"umlauts", u"ÄÖÜß€ 24.12.2003"_qs.toUtf8(), u"ÄÖÜß€ 24.12.2003"_qs},
        {"lone surrogate",
         QByteArray("\xed\xa0\x80"
                    "24.12.2003"),
         surrogate},
        {"invalid utf-8", QByteArray("\xc3\x28\xff\xfe"), QString::fromLatin1("\xc3\x28\xff\xfe")},
    };
    return list;
}

// Runs f; an exception of our own class is a fallback, anything else a failure.
template <typename F> void noForeignException(const char* what, const Input& in, F f) {
    try {
        f();
    } catch (const Exception&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << " on " << in.name << ": " << e.what();
    }
}

} // namespace

TEST(BadInput, NumberAndDateReadersFail) {
    for (const Input& in : inputs()) {
        SCOPED_TRACE(in.name);
        double d = -1;
        qint64 i64 = -1;
        int i = -1;
        TDateTime t = -1;
        EXPECT_FALSE(TryStrToFloat(in.text, d));
        EXPECT_FALSE(TryStrToInt64(in.text, i64));
        EXPECT_FALSE(TryStrToInt(in.text, i));
        EXPECT_FALSE(TryStrToDateTime(in.text, t));
        EXPECT_FALSE(TryStrToDate(in.text, t));
        EXPECT_FALSE(TryStrToTime(in.text, t));
        EXPECT_EQ(d, -1);
        EXPECT_EQ(i64, -1);
        EXPECT_EQ(i, -1);
        EXPECT_EQ(t, -1);
        EXPECT_THROW(StrToFloat(in.text), EConvertError);
        EXPECT_THROW(StrToInt(in.text), EConvertError);
        EXPECT_THROW(StrToDateTime(in.text), EConvertError);
    }
}

TEST(BadInput, VariantConversionsRaiseVariantErrors) {
    for (const Input& in : inputs()) {
        SCOPED_TRACE(in.name);
        const Variant v(in.text);
        if (in.text.isEmpty()) {
            // An empty text is no number either.
            EXPECT_THROW((void)v.toDouble(), EVariantError);
            continue;
        }
        EXPECT_THROW((void)v.toDouble(), EVariantError);
        EXPECT_THROW((void)v.toInt(), EVariantError);
        EXPECT_THROW((void)v.toInt64(), EVariantError);
        EXPECT_THROW((void)v.toBool(), EVariantError);
        EXPECT_THROW((void)v.toDateTime(), EVariantError);
        EXPECT_EQ(v.toString(), in.text);
        EXPECT_EQ(Variant(in.bytes).toBytes(), in.bytes);
    }
}

TEST(BadInput, PicturesAndFormatTextsNeverCrash) {
    const TDateTime t = EncodeDate(2003, 12, 24) + 0.5;
    for (const Input& in : inputs()) {
        SCOPED_TRACE(in.name);
        EXPECT_NO_THROW((void)FormatFloat(in.text, -1234.5));
        EXPECT_NO_THROW((void)FormatDateTime(in.text, t));
        noForeignException("Format", in, [&] { (void)Format(in.text, {1, u"x"_qs, 2.5}); });
    }
    // Values that are no date at all format as zeros instead of crashing.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -1e300, 1e300})
        EXPECT_EQ(FormatDateTime(u"dd.mm.yyyy hh:nn ddd mmm"_qs, bad), u"00.00.0000 00:00  "_qs);
    EXPECT_THROW(IncMonth(std::numeric_limits<double>::quiet_NaN(), 1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(2003, 1, 1), std::numeric_limits<int>::max()), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
}

TEST(BadInput, StringListsAndIniFilesReadWhateverTheyGet) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"input.ini"_qs);
    for (const Input& in : inputs()) {
        SCOPED_TRACE(in.name);
        TStringList list;
        list.SetText(in.text);
        EXPECT_EQ(list.Values(u"K"_qs), u""_qs);
        EXPECT_EQ(list.IndexOfName(u"K"_qs), -1);

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(in.bytes);
        f.close();

        TStringList loaded;
        ASSERT_NO_THROW(loaded.LoadFromFile(file));
        EXPECT_EQ(loaded.Text().isEmpty(), in.bytes.isEmpty());
        EXPECT_EQ(DecodeHostText(in.bytes).isEmpty(), in.bytes.isEmpty());

        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString(u"S"_qs, u"K"_qs, u"default"_qs), u"default"_qs);
        EXPECT_EQ(ini.ReadInteger(u"S"_qs, u"K"_qs, 7), 7);
        EXPECT_FALSE(ini.ReadBool(u"S"_qs, u"K"_qs, false));
        EXPECT_FALSE(ini.SectionExists(u"S"_qs));
        TStringList keys;
        ini.ReadSection(u"S"_qs, keys);
        EXPECT_EQ(keys.Count(), 0);
        // Writing into such a file keeps its content and adds the key.
        ini.WriteString(u"S"_qs, u"K"_qs, u"wert"_qs);
        EXPECT_EQ(ini.ReadString(u"S"_qs, u"K"_qs), u"wert"_qs);
        QFile back(file);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_TRUE(back.readAll().startsWith(in.bytes.left(64)));
    }
}
