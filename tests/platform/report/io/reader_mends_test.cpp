// Forms found in real report files: a property stream with an end mark and nil values, and
// an author in a single-byte code page named only by the fonts further down the file.
#include "report_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quandor {
namespace {

QByteArray shortString(const QByteArray& s, char type = 6) {
    return type + QByteArray(1, char(s.size())) + s;
}
QByteArray prop(const QByteArray& name, const QByteArray& value) {
    return QByteArray(1, char(name.size())) + name + value;
}
const QByteArray kNil(1, char(13));

// Datasets and variables as collections, some values nil, and a 0 after the last list.
QByteArray streamWithEndMarkAndNils() {
    QByteArray datasets(1, char(14));
    datasets +=
        char(1) + prop("DataSet", kNil) + prop("DataSetName", shortString("Kunden")) + char(0);
    datasets += char(1) + prop("DataSet", shortString("frxDBArtikel", 7)) +
                prop("DataSetName", shortString("Artikel")) + char(0);
    datasets += char(0);
    QByteArray variables(1, char(14));
    variables += char(1) + prop("Name", shortString(" Allgemein")) + prop("Value", kNil) + char(0);
    variables += char(1) + prop("Name", shortString("Firma")) +
                 prop("Value", shortString("'KELO'")) + char(0);
    variables += char(0);
    return prop("Datasets", datasets) + prop("Variables", variables) + char(0);
}

QString writeFixture(const QTemporaryDir& tmp, const char* name, const QByteArray& bytes) {
    const QString path = tmp.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(ReaderMends, PropertyStreamWithEndMarkAndNilValuesGivesItsLists) {
    QTemporaryDir tmp;
    const QByteArray hex = streamWithEndMarkAndNils().toHex().toUpper();
    const QString path = writeFixture(tmp, "endmark.fr3",
                                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                      "<TfrxReport Version=\"3.15\" PropData=\"" +
                                          hex +
                                          "\">\r\n"
                                          "  <TfrxReportPage Name=\"Page1\"/>\r\n"
                                          "</TfrxReport>\r\n");
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromFile(path));
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.listsInPropertyStream());
    ASSERT_EQ(r.DataSets().Count(), 2);
    EXPECT_EQ(r.DataSets().dataSetName(0), QStringLiteral("Kunden"));
    EXPECT_EQ(r.DataSets().dataSetComponentName(0), QString());
    EXPECT_EQ(r.DataSets().dataSetName(1), QStringLiteral("Artikel"));
    EXPECT_EQ(r.DataSets().dataSetComponentName(1), QStringLiteral("frxDBArtikel"));
    ASSERT_EQ(r.Variables().Count(), 2);
    EXPECT_TRUE(r.Variables().isCategory(0));
    EXPECT_EQ(r.Variables().Value(QStringLiteral("firma")), QStringLiteral("'KELO'"));

    // unchanged, the stream is written back as it was
    const QString saved = tmp.filePath(QStringLiteral("saved.fr3"));
    r.SaveToFile(saved);
    TfrxXMLDocument doc;
    doc.LoadFromFile(saved);
    EXPECT_EQ(doc.root()->prop(QStringLiteral("PropData")).toLatin1(), hex);

    // a new variable lands in the stream before its end mark
    r.Variables().AddVariable(QStringLiteral("Allgemein"), QStringLiteral("Kunde"),
                              QStringLiteral("'4711'"));
    r.SaveToFile(saved);
    TfrxReport again;
    ASSERT_TRUE(again.LoadFromFile(saved));
    EXPECT_TRUE(again.warnings().isEmpty());
    EXPECT_EQ(again.Variables().Value(QStringLiteral("Kunde")), QStringLiteral("'4711'"));
    EXPECT_EQ(again.DataSets().Count(), 2);
    const auto entries = fr3::splitPropStream(
        QByteArray::fromHex(again.prop(QStringLiteral("PropData")).toLatin1()));
    ASSERT_TRUE(entries.has_value());
    EXPECT_TRUE(entries->back().name.isEmpty()); // the end mark is still last
}

TEST(ReaderMends, CatalogueReadsAuthorInTheFilesCodePage) {
    QTemporaryDir tmp;
    // "Я" in Windows-1251; the code page shows only in the memo's font further down
    const QString path =
        writeFixture(tmp, "author.fr3",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<TfrxReport Version=\"4.0\" ReportOptions.Author=\"\xDF\">\n"
                     "  <TfrxReportPage Name=\"Page1\">\n"
                     "    <TfrxMemoView Name=\"Memo1\" Font.Charset=\"204\" Text=\"x\"/>\n"
                     "  </TfrxReportPage>\n"
                     "</TfrxReport>\n");
    EXPECT_EQ(ReadReportRootInfo(path).author, QStringLiteral("Я"));
    TfrxReport r;
    ASSERT_TRUE(r.LoadFromFile(path));
    EXPECT_EQ(r.author(), QStringLiteral("Я"));
}

} // namespace
} // namespace quandor
