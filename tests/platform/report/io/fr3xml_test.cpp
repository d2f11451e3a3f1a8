// The report file reader and writer on small documents.
#include "report_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quandor {
namespace {

// The bytes are parsed under the file name test.fr3.
TfrxXMLDocument read(const QByteArray& bytes) {
    TfrxXMLDocument doc;
    doc.LoadFromBytes(bytes, QStringLiteral("test.fr3"));
    return doc;
}

TEST(Fr3Xml, ReferencesEncodingsAndOrder) {
    QByteArray bytes =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TfrxReport Z=\"1\" A=\"a&#13;&#10;b &#60;x&#62; &#34;q&#34; &amp; &#x41;\" "
        "C='it&apos;s' Author=\"";
    bytes += "SILV\xC3O"; // Windows-1252, not UTF-8
    bytes += "\" U=\"\xD0\x9F\xD1\x80\xD0\xB8\">\n  <Page B=\"2\"/>\n</TfrxReport>\n";
    const TfrxXMLDocument doc = read(bytes);
    const TfrxXMLItem* root = doc.root();
    // Z comes first, so attributes keep the order of the source and are not sorted by name.
    ASSERT_EQ(root->attributes().count(), 5);
    EXPECT_EQ(root->attributes().at(0).name, QStringLiteral("Z"));
    // Decimal and hex character references and named entities are all decoded. &#13;&#10; becomes
    // a CR LF pair.
    EXPECT_EQ(root->prop(QStringLiteral("A")), QStringLiteral("a\r\nb <x> \"q\" & A"));
    EXPECT_EQ(root->prop(QStringLiteral("C")), QStringLiteral("it's"));
    EXPECT_EQ(root->prop(QStringLiteral("Author")), QStringLiteral("SILVÃO"));
    EXPECT_EQ(root->prop(QStringLiteral("U")), QStringLiteral("При"));
    EXPECT_EQ(root->prop(QStringLiteral("author")), QStringLiteral("SILVÃO")); // case ignored
    // The document keeps the line end it read, here a single LF.
    EXPECT_EQ(doc.lineEnd(), QByteArray("\n"));

    // written back as UTF-8 with the same values, re-read equal
    const QByteArray out = doc.toBytes();
    // On writing, CR, LF, <, >, the double quote and & come back as decimal references. The A from
    // &#x41; stays a plain letter.
    EXPECT_TRUE(out.contains("A=\"a&#13;&#10;b &#60;x&#62; &#34;q&#34; &#38; A\""));
    EXPECT_TRUE(out.contains("SILVÃO"));
    const TfrxXMLDocument again = read(out);
    // The re-read root must equal the first one in every attribute.
    EXPECT_TRUE(*again.root() == *doc.root());
}

TEST(Fr3Xml, CyrillicWithoutCharsetHintIsWindows1251) {
    // "По умолчанию" in Windows-1251 under a utf-8 declaration
    const QByteArray bytes = "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport P=\"\xCF\xEE "
                             "\xF3\xEC\xEE\xEB\xF7\xE0\xED\xE8\xFE\"/>";
    EXPECT_EQ(read(bytes).root()->prop(QStringLiteral("P")), QStringLiteral("По умолчанию"));
}

TEST(Fr3Xml, SaveReplacesFileCompletely) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("x.fr3"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The old file is far larger than the new document, so leftover bytes would show if the
        // save did not replace it whole.
        f.write(QByteArray(100000, 'x'));
    }
    TfrxXMLDocument doc = read("<TfrxReport A=\"1\"/>");
    doc.SaveToFile(path);
    TfrxXMLDocument back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.root()->prop(QStringLiteral("A")), QStringLiteral("1"));
    // a target that cannot be written raises and leaves nothing behind
    EXPECT_THROW(doc.SaveToFile(tmp.filePath(QStringLiteral("missing/dir/x.fr3"))), EReportError);
    // The listing is compared whole, so any extra visible file fails the test.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.fr3")});
}

TEST(Fr3Xml, PropertyStreamRoundTripsAndReencodes) {
    // the v4 form: lists of attribute texts, one of them UTF-8
    const QString hex = QStringLiteral("0844617461736574730101061A2044617461536574");
    bool ok = false;
    // fromHex reports success through ok. The decoded bytes are only checked to be non-empty.
    EXPECT_TRUE(fr3::fromHex(hex, &ok).size() > 0 && ok);
    fr3::PropList list;
    for (const QString& text : {QStringLiteral(" Name=\" Kategorie\""),
                                QStringLiteral(" Name=\"Ort\" Value=\"'Köln'\"")}) {
        fr3::PropListItem item;
        // Each text holds attributes as they stand inside an element tag. Köln gives a value
        // outside ASCII.
        ASSERT_TRUE(fr3::parseAttributeText(text.toUtf8(), QByteArray(), item.attributes));
        list.items.push_back(item);
    }
    const QByteArray encoded = fr3::writePropList(list);
    // The result is an optional, so it is asserted to hold a value before its items are read.
    const auto back = fr3::readPropList(encoded, QByteArray());
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->items.size(), 2u);
    EXPECT_EQ(back->items[1].attributes.value(QStringLiteral("Value")), QStringLiteral("'Köln'"));
    EXPECT_EQ(fr3::writePropList(*back), encoded); // unchanged items keep their bytes
}

} // namespace
} // namespace quandor
