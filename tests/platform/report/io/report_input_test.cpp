// Broken and hostile input ends in a clear error naming the file (or a correct load), and
// leaves the report empty and usable.
#include "report_test_util.h"
#include "sparsefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quandor {
namespace {

using test::sample;

// Returns an empty array when the sample cannot be opened, which turns that case's input into an
// empty file.
QByteArray sampleBytes(const QString& name) {
    QFile f(sample(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds nested entity definitions: l0 is "ha" and each of l1 to l10 refers to the previous one
// ten times. Expanding l10 in the root's Name would give 10^10 copies of "ha", that is 2×10^10
// characters. The case expects a load error, and the catalogue reader fails too.
QByteArray entityBomb() {
    QByteArray b = "<?xml version=\"1.0\"?>\n<!DOCTYPE TfrxReport [\n<!ENTITY l0 \"ha\">\n";
    for (int i = 1; i <= 10; ++i)
        b += "<!ENTITY l" + QByteArray::number(i) + " \"" +
             QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    return b + "]>\n<TfrxReport Name=\"&l10;\"><TfrxReportPage Name=\"Page1\"/></TfrxReport>\n";
}

// A valid report of about 50 MB: a long script and many memos.
QByteArray bigReport() {
    QByteArray b = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport ScriptText.Text=\"";
    // The script part is 21 bytes repeated a million times, about 21 MB. Memos are then added
    // until the total reaches 50 MiB, so most of the size comes from memos.
    b += QByteArray("x := x + 1;&#13;&#10;").repeated(1000000);
    b += "\">\n<TfrxReportPage Name=\"Page1\">\n<TfrxMasterData Name=\"MasterData1\">\n";
    // Each memo has character references in Text and a comma in Left.
    const QByteArray memo = "<TfrxMemoView Name=\"M\" Left=\"1,5\" Top=\"2\" Width=\"3\" "
                            "Height=\"4\" Text=\"[ds.&#34;F&#34;] Wert\"/>\n";
    while (b.size() < 50 * 1024 * 1024)
        b += memo;
    return b + "</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n";
}

// Describes one input file: loads says whether LoadFromFile must succeed, and rootReadable says
// whether ReadReportRootInfo must succeed.
struct BadCase {
    const char* name;
    std::function<QByteArray()> content;
    bool loads;
    bool rootReadable; // the catalogue reads only the root start tag
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Loads a populated sample first, so a failed load must be seen to clear the earlier pages,
// variables, datasets and attributes. Afterwards the same object must still load RelBase.fr3 with
// its 2 variables.
TEST_P(BadInput, ClearErrorAndUsableReport) {
    QTemporaryDir tmp;
    const QString path =
        tmp.filePath(QString::fromLatin1(GetParam().name) + QStringLiteral(".fr3"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().content());
    }
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(sample(QStringLiteral("eticket_upd_v6.fr3"))));
    if (GetParam().loads) {
        EXPECT_TRUE(report.LoadFromFile(path));
        // A successful case must have exactly one page, as bigReport builds.
        EXPECT_EQ(report.PagesCount(), 1);
    } else {
        try {
            report.LoadFromFile(path);
            FAIL() << "no error";
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
        EXPECT_EQ(report.PagesCount(), 0);
        EXPECT_EQ(report.Variables().Count(), 0);
        EXPECT_EQ(report.DataSets().Count(), 0);
        EXPECT_TRUE(report.attributes().items().empty());
    }
    // Because the catalogue reader stops after the root start tag, truncated (30000 bytes kept)
    // and deep_nesting pass it, while truncated_in_root_tag (200 bytes kept) does not.
    if (GetParam().rootReadable)
        EXPECT_NO_THROW(ReadReportRootInfo(path));
    else
        EXPECT_THROW(ReadReportRootInfo(path), EReportError);
    // still usable
    ASSERT_TRUE(report.LoadFromFile(sample(QStringLiteral("RelBase.fr3"))));
    EXPECT_EQ(report.Variables().Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(
        BadCase{"empty", [] { return QByteArray(); }, false, false},
        BadCase{"blank", [] { return QByteArray("  \r\n"); }, false, false},
        BadCase{"truncated", [] { return sampleBytes(QStringLiteral("RelBase.fr3")).left(30000); },
                false, true},
        BadCase{"truncated_in_root_tag",
                [] { return sampleBytes(QStringLiteral("RelBase.fr3")).left(200); }, false, false},
        BadCase{"not_xml",
                [] { return sampleBytes(QStringLiteral("slc_not_a_report_designer_ini.fr3")); },
                false, false},
        BadCase{"other_root",
                [] { return QByteArray("<?xml version=\"1.0\"?><html><body/></html>"); }, false,
                false},
        BadCase{"mismatched_end",
                [] { return QByteArray("<TfrxReport><TfrxReportPage></TfrxReport>"); }, false,
                true},
        BadCase{"unknown_entity", [] { return QByteArray("<TfrxReport A=\"&bomb;\"/>"); }, false,
                true},
        BadCase{"entity_bomb", entityBomb, false, false},
        BadCase{"text_before_root",
                [] { return QByteArray("<?xml version=\"1.0\"?>\n<!-- c -->x<TfrxReport/>"); },
                false, false},
        BadCase{"cdata_before_root",
                [] { return QByteArray("<!-- c --><![CDATA[x]]><TfrxReport/>"); }, false, false},
        BadCase{"end_tag_before_root", [] { return QByteArray("<!-- c --></a><TfrxReport/>"); },
                false, false},
        BadCase{"deep_nesting", [] { return "<TfrxReport>" + QByteArray("<a>").repeated(100000); },
                false, true},
        BadCase{"big_50mb", bigReport, true, true}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// The file is one byte larger than kMaxFileSize. Loading must fail with an error that holds the
// path and the size message, and it must leave no pages.
TEST(ReaderLimits, FileBeyondTheSizeLimitIsRefusedUnread) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("riesig.fr3"));
    ASSERT_TRUE(testing::MakeSparseFile(path, "<TfrxReport>", TfrxXMLDocument::kMaxFileSize + 1));
    TfrxReport report;
    EXPECT_THAT([&] { report.LoadFromFile(path); },
                ::testing::ThrowsMessage<EReportError>(::testing::AllOf(
                    ::testing::HasSubstr(path.toStdString()), ::testing::HasSubstr("zu groß"))));
    EXPECT_EQ(report.PagesCount(), 0);
}

// The root counts as one level: depth - 1 nested a elements under it make a total depth of depth.
// So kMaxDepth must load, and kMaxDepth + 1 must throw with the depth message.
TEST(ReaderLimits, NestingUpToTheLimitLoadsOneMoreLevelIsAnError) {
    for (const int depth : {TfrxXMLDocument::kMaxDepth, TfrxXMLDocument::kMaxDepth + 1}) {
        const QByteArray text = "<TfrxReport>" + QByteArray("<a>").repeated(depth - 1) +
                                QByteArray("</a>").repeated(depth - 1) + "</TfrxReport>";
        TfrxXMLDocument document;
        if (depth <= TfrxXMLDocument::kMaxDepth) {
            EXPECT_NO_THROW(document.LoadFromBytes(text, QStringLiteral("tief.fr3")));
        } else {
            try {
                document.LoadFromBytes(text, QStringLiteral("tief.fr3"));
                FAIL() << "no error at depth " << depth;
            } catch (const EReportError& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("zu tief"))) << e.what();
            }
        }
    }
}

} // namespace
} // namespace quandor
