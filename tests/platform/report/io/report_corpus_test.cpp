// Every real report file: loads, saves to equal XML, reloads to the same tree, and its
// pages, bands, texts, variables, datasets and script are reachable through the model.
#include "report_test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quandor {
namespace {

using test::sample;

// Sample files that are not reports at all. Both parameterized tests branch on this list: loading
// must throw for these files, and ReadReportRootInfo must throw as well.
const QStringList kNotReports = {QStringLiteral("slc_not_a_report_designer_ini.fr3")};

// Runs once per sample file name from test::sampleFiles(). Each instance has its own temporary
// directory for saved copies, which is removed when the fixture is destroyed.
class CorpusTest : public ::testing::TestWithParam<std::string> {
  protected:
    QString file() const { return QString::fromStdString(GetParam()); }
    QTemporaryDir tmp;
};

// A round trip in four checks: the saved XML matches the original element by element, a reload
// gives the same model dump, a second save repeats the bytes, and the catalogue reader's author
// and description match the full reader's.
TEST_P(CorpusTest, LoadsSavesEqualXmlAndReloadsSameTree) {
    const QString path = sample(file());
    TfrxReport report;
    // A non-report must fail with an EReportError whose message holds the path, and it must leave
    // the report with no pages; nothing else is checked for such a file.
    if (kNotReports.contains(file())) {
        try {
            report.LoadFromFile(path);
            FAIL() << "no error for a file that is not a report";
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
        EXPECT_EQ(report.PagesCount(), 0);
        return;
    }
    ASSERT_TRUE(report.LoadFromFile(path));
    // without a parent report an inherited child has only its overlay elements
    const bool orphan = report.isInherited() && !report.parentReport();
    ASSERT_TRUE(orphan || report.PagesCount() > 0);

    // the original, decoded by our reader (the only reader that accepts the broken files)
    TfrxXMLDocument original;
    original.LoadFromFile(path);
    QStringList expected;
    // The expected lines come from the original file's XML tree, not from the model. The save must
    // therefore keep every element, every attribute in its order, and every non-blank text.
    test::dump(*original.root(), 0, expected);

    // inherited children find their parent beside them
    QFile::copy(sample(QStringLiteral("RelBase.fr3")), tmp.filePath(QStringLiteral("RelBase.fr3")));
    const QString saved = tmp.filePath(QStringLiteral("saved.fr3"));
    report.SaveToFile(saved);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Whatever code page the original used, the written file must be valid UTF-8.
    EXPECT_TRUE(fr3::isValidUtf8(bytes.constData(), bytes.constEnd()));
    QString qtError;
    // The saved bytes are re-read by Qt's parser rather than by ours, so XML that our reader
    // tolerates but Qt rejects shows up here through qtError.
    const QStringList written = test::dumpWithQt(bytes, &qtError);
    EXPECT_TRUE(qtError.isEmpty()) << qtError.toStdString();
    // Lines are joined into one string so that a mismatch prints as a readable text diff.
    EXPECT_EQ(written.join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());

    TfrxReport again;
    // For inherited samples this reload relies on RelBase.fr3 having been copied next to saved.fr3
    // above.
    ASSERT_TRUE(again.LoadFromFile(saved));
    // The model dumps cover the component tree plus every variable and dataset, so list content
    // must survive the trip. The two flags below check that the storage form is kept as well.
    EXPECT_EQ(test::dumpReport(again).join(QLatin1Char('\n')).toStdString(),
              test::dumpReport(report).join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(again.isInherited(), report.isInherited());
    EXPECT_EQ(again.listsInPropertyStream(), report.listsInPropertyStream());
    // a second save gives the same bytes
    const QString resaved = tmp.filePath(QStringLiteral("resaved.fr3"));
    // Saving the reloaded report must reproduce the first save byte for byte, so one round trip
    // reaches a fixed point.
    again.SaveToFile(resaved);
    QFile g(resaved);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), bytes);

    // catalogue reader agrees with the full reader
    const ReportRootInfo info = ReadReportRootInfo(path);
    EXPECT_EQ(info.author, original.root()->prop(QStringLiteral("ReportOptions.Author")));
    EXPECT_EQ(info.description,
              original.root()->prop(QStringLiteral("ReportOptions.Description.Text")));
}

// Walks the loaded model; non-reports and orphans are skipped because they have no pages to
// inspect.
TEST_P(CorpusTest, ModelReachesPagesBandsAndTexts) {
    if (kNotReports.contains(file())) GTEST_SKIP() << "not a report";
    TfrxReport report;
    ASSERT_TRUE(report.LoadFromFile(sample(file())));
    if (report.isInherited() && !report.parentReport())
        GTEST_SKIP() << "overlay without its parent";
    int reportPages = 0, objects = 0;
    for (TfrxPage* page : report.pages()) {
        EXPECT_FALSE(page->name().isEmpty());
        // A page must be found by its own name, and as the same object.
        EXPECT_EQ(report.FindObject(page->name()), page);
        // Only report pages count toward reportPages and objects; pages of other classes are
        // checked only for a name.
        if (auto* rp = dynamic_cast<TfrxReportPage*>(page)) {
            ++reportPages;
            EXPECT_GT(rp->paperWidth(), 0);
            EXPECT_GT(rp->paperHeight(), 0);
            EXPECT_LT(rp->leftMargin(), rp->paperWidth());
            objects += static_cast<int>(rp->objects().size());
            // Every band on a page must point back to that page as its parent.
            for (TfrxBand* band : rp->bands())
                EXPECT_EQ(band->parent(), rp);
        }
    }
    for (TfrxComponent* c : report.allObjects())
        if (auto* memo = dynamic_cast<TfrxCustomMemoView*>(c)) {
            // memoText must equal the Text attribute when the memo has one and Memo.Text
            // otherwise, because the samples store memo text in either form.
            EXPECT_EQ(memo->memoText(), memo->hasProp(QStringLiteral("Text"))
                                            ? memo->prop(QStringLiteral("Text"))
                                            : memo->prop(QStringLiteral("Memo.Text")));
        }
    // Each report sample needs at least one report page with objects on it, and a non-empty
    // script.
    EXPECT_GT(reportPages, 0);
    EXPECT_GT(objects, 0);
    EXPECT_FALSE(report.ScriptText().isEmpty());
}

// Test names come from the file name: the last four characters (".fr3", which sampleFiles
// guarantees) are dropped, and any character other than a letter or digit becomes an underscore,
// so "a-b.fr3" gives "a_b".
INSTANTIATE_TEST_SUITE_P(Samples, CorpusTest, ::testing::ValuesIn(test::sampleFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param.substr(0, info.param.size() - 4);
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Facts of particular files that the model must show.
TEST(CorpusFacts, ListsFromPropertyStreamAndElements) {
    // One row of expectations per sample. A null firstDataSetName or an empty categories list
    // means that value is not checked, not that it must be empty.
    struct Case {
        const char* file;
        int datasets;
        const char* firstDataSetName;
        int variables;
        QStringList categories;
    };
    const std::vector<Case> cases = {
        {"dsd_boutique_clientdebt.fr3", 1, "frxDBDItems", 9, {QStringLiteral("МоиПеременные")}},
        {"fmas_jo9_ost_noversion.fr3", 1, "RowDataSet", 0, {}},
        {"agenda_relatorio_ansi_noversion.fr3", 1, "frxDBDataset1", 0, {}},
        {"fmas_workdog_schet_subreports.fr3",
         4,
         "frxDatasetSchDbet",
         3,
         {QStringLiteral("New Category1")}},
        {"eticket_upd_v6.fr3", 2, nullptr, 11, {}},
        {"RelBase.fr3", 0, nullptr, 2, {QStringLiteral("Geral")}},
        {"borgis_rel_ibxquery.fr3", 1, "IBXQuery1", 0, {}},
    };
    // SCOPED_TRACE names the file in each failure inside the loop, and ASSERT_TRUE ends the whole
    // test at the first file that fails to load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TfrxReport r;
        ASSERT_TRUE(r.LoadFromFile(sample(QString::fromLatin1(c.file))));
        EXPECT_EQ(r.DataSets().Count(), c.datasets);
        if (c.firstDataSetName) {
            EXPECT_EQ(r.DataSets().dataSetName(0), QString::fromLatin1(c.firstDataSetName));
        }
        EXPECT_EQ(r.Variables().Count(), c.variables);
        if (!c.categories.isEmpty()) {
            EXPECT_EQ(r.Variables().categories(), c.categories);
        }
    }
    // Checks details beyond the table: this sample keeps its lists in the property stream, its
    // values keep their surrounding single quotes, and a variable's category is found through its
    // index.
    TfrxReport r;
    r.LoadFromFile(sample(QStringLiteral("dsd_boutique_clientdebt.fr3")));
    EXPECT_TRUE(r.listsInPropertyStream());
    EXPECT_EQ(r.Variables().Value(QStringLiteral("invnumber")), QStringLiteral("'14'"));
    EXPECT_EQ(r.Variables().Value(QStringLiteral("UnitName")), QStringLiteral("'магазин SAVOY'"));
    EXPECT_EQ(r.Variables().categoryOf(r.Variables().IndexOf(QStringLiteral("From"))),
              QStringLiteral("МоиПеременные"));
    TfrxReport jo9;
    jo9.LoadFromFile(sample(QStringLiteral("fmas_jo9_ost_noversion.fr3")));
    // The component name keeps the dotted prefix, while the table above checks only the plain
    // dataset name "RowDataSet".
    EXPECT_EQ(jo9.DataSets().dataSetComponentName(0),
              QStringLiteral("jo9_ostatki_Form.RowDataSet"));
}

// Checks that classes known to the model load as their own types and link to each other, and that
// an unknown class survives as a generic component.
TEST(CorpusFacts, TypedObjects) {
    TfrxReport ibx;
    ASSERT_TRUE(ibx.LoadFromFile(sample(QStringLiteral("borgis_rel_ibxquery.fr3"))));
    auto* query = dynamic_cast<TfrxIBXQuery*>(ibx.FindObject(QStringLiteral("ibxquery1")));
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->sql().startsWith(QStringLiteral("SELECT")));
    TfrxMasterData* master = nullptr;
    for (TfrxComponent* c : ibx.allObjects())
        if (auto* m = dynamic_cast<TfrxMasterData*>(c)) master = master ? master : m;
    ASSERT_NE(master, nullptr);
    // The band's dataset resolves to the same query object found above.
    EXPECT_EQ(master->dataSet(), query);

    TfrxReport converted; // numeric enumerations and lower-case property names
    ASSERT_TRUE(
        converted.LoadFromFile(sample(QStringLiteral("fmas_matas_inv_ved_ruh_os_converted.fr3"))));
    // The bool results add as 0 or 1, counting centred memos and memos with text. At least one of
    // each shows that the numeric enumerations and lower-case names were understood.
    int centred = 0, texts = 0;
    for (TfrxComponent* c : converted.allObjects())
        if (auto* m = dynamic_cast<TfrxMemoView*>(c)) {
            centred += m->hAlign() == TfrxHAlign::Center;
            texts += !m->memoText().isEmpty();
        }
    EXPECT_GT(centred, 0);
    EXPECT_GT(texts, 0);
    EXPECT_FALSE(converted.ScriptText().isEmpty());

    TfrxReport sub;
    ASSERT_TRUE(sub.LoadFromFile(sample(QStringLiteral("fmas_workdog_schet_subreports.fr3"))));
    // Expects three pages and exactly two subreports, each of which must resolve its page name to
    // a page; the name is printed if it fails.
    EXPECT_EQ(sub.PagesCount(), 3);
    int subreports = 0;
    for (TfrxComponent* c : sub.allObjects())
        if (auto* s = dynamic_cast<TfrxSubreport*>(c)) {
            ++subreports;
            EXPECT_NE(s->page(), nullptr) << s->pageName().toStdString();
        }
    EXPECT_EQ(subreports, 2);

    TfrxReport unknown; // a plug-in class loads as a generic component and keeps its data
    ASSERT_TRUE(unknown.LoadFromFile(sample(QStringLiteral("fins_olap_thirdparty_crossview.fr3"))));
    bool found = false;
    for (TfrxComponent* c : unknown.allObjects())
        if (c->className() == QLatin1String("TfcxpCrossView")) {
            found = true;
            // Its PropData attribute is kept even though the class is unknown.
            EXPECT_TRUE(c->hasProp(QStringLiteral("PropData")));
        }
    EXPECT_TRUE(found);

    TfrxReport dialog;
    ASSERT_TRUE(
        dialog.LoadFromFile(sample(QStringLiteral("gf_consommation_par_agent_dialog.fr3"))));
    int dialogs = 0;
    for (TfrxPage* p : dialog.pages())
        dialogs += dynamic_cast<TfrxDialogPage*>(p) != nullptr;
    EXPECT_EQ(dialogs, 1);

    TfrxReport pic;
    ASSERT_TRUE(pic.LoadFromFile(sample(QStringLiteral("RelBase.fr3"))));
    auto* picture = dynamic_cast<TfrxPictureView*>(pic.FindObject(QStringLiteral("Picture1")));
    ASSERT_NE(picture, nullptr);
    // Picture data is held decoded, so it starts with the PNG signature bytes.
    EXPECT_TRUE(picture->imageData().startsWith("\x89PNG"));
    auto* page = dynamic_cast<TfrxReportPage*>(pic.FindObject(QStringLiteral("Page1")));
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->bands().empty());
    // The first band must span the page's printable width, to within 0.01.
    EXPECT_NEAR(page->bands().front()->width(), page->printableWidth(), 0.01);
}

// Reads root attributes in different encodings with the catalogue reader, then does full loads of
// files with mixed encodings and trailing data.
TEST(CorpusFacts, EncodingsAndRootAttributes) {
    const ReportRootInfo ansi =
        ReadReportRootInfo(sample(QStringLiteral("slc_clientescr_modelo0dv_author.fr3")));
    EXPECT_EQ(ansi.author, QStringLiteral("SILVÃO - SÍLVIO LUIZ CELANI"));
    const ReportRootInfo full =
        ReadReportRootInfo(sample(QStringLiteral("bsd_libroventasiva_highlights.fr3")));
    EXPECT_EQ(full.author, QStringLiteral("Smartsoft, c.a."));
    EXPECT_EQ(full.description, QStringLiteral("Libro de Ventas IVA para a2Tools v4.x"));
    const ReportRootInfo child =
        ReadReportRootInfo(sample(QStringLiteral("muka_grafico_inherited_chart.fr3")));
    EXPECT_TRUE(child.author.isEmpty());
    EXPECT_TRUE(child.description.isEmpty());
    EXPECT_THROW(ReadReportRootInfo(sample(QStringLiteral("slc_not_a_report_designer_ini.fr3"))),
                 EReportError);

    TfrxReport mixed; // UTF-8 text beside a Windows-1251 printer name
    ASSERT_TRUE(mixed.LoadFromFile(sample(QStringLiteral("fins_schet_na_oplatu_dotmatrix.fr3"))));
    EXPECT_EQ(mixed.prop(QStringLiteral("PrintOptions.Printer")), QStringLiteral("По умолчанию"));

    TfrxReport trailing;
    ASSERT_TRUE(trailing.LoadFromFile(sample(QStringLiteral("slc_vendas_carne_trailing_ini.fr3"))));
    // Trailing content after the report still loads, with exactly one warning, and that warning
    // names the file.
    ASSERT_EQ(trailing.warnings().size(), 1);
    EXPECT_TRUE(
        trailing.warnings().front().contains(QStringLiteral("slc_vendas_carne_trailing_ini.fr3")));
}

// Both children name RelBase.fr3 as their parent. The parent's picture, page and variable category
// must each be reachable through the child.
TEST(CorpusFacts, InheritedReportsLoadTheirParent) {
    for (const QString& name : {QStringLiteral("muka_grafico_inherited_chart.fr3"),
                                QStringLiteral("muka_relcontratofiltro_inherited_dialog.fr3")}) {
        SCOPED_TRACE(name.toStdString());
        TfrxReport r;
        ASSERT_TRUE(r.LoadFromFile(sample(name)));
        EXPECT_TRUE(r.isInherited());
        ASSERT_NE(r.parentReport(), nullptr);
        EXPECT_TRUE(r.parentReportFile().endsWith(QStringLiteral("RelBase.fr3")));
        // objects of the parent are part of the child
        auto* picture = dynamic_cast<TfrxPictureView*>(r.FindObject(QStringLiteral("Picture1")));
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->imageData().isEmpty());
        EXPECT_NE(dynamic_cast<TfrxReportPage*>(r.FindObject(QStringLiteral("Page1"))), nullptr);
        EXPECT_EQ(r.Variables().categories(), QStringList{QStringLiteral("Geral")});
    }
    TfrxReport r;
    r.LoadFromFile(sample(QStringLiteral("muka_relcontratofiltro_inherited_dialog.fr3")));
    EXPECT_EQ(r.Variables().Value(QStringLiteral("Titulo")),
              QStringLiteral("'Listagem de Contratos'"));
    EXPECT_NE(dynamic_cast<TfrxDialogPage*>(r.FindObject(QStringLiteral("DialogPage1"))), nullptr);

    TfrxReport orphan; // names no parent: loads alone with a warning
    ASSERT_TRUE(
        orphan.LoadFromFile(sample(QStringLiteral("wisdompcb_huawei_label_inherited.fr3"))));
    EXPECT_EQ(orphan.parentReport(), nullptr);
    // A missing parent is reported as a warning, not thrown as an error.
    EXPECT_FALSE(orphan.warnings().isEmpty());
}

// Edits a loaded child and checks that the save writes only the changes, while the parent's data
// stays in the parent file.
TEST(CorpusFacts, InheritedReportSavesDifferencesOnly) {
    QTemporaryDir tmp;
    // Both files are copied into a temporary directory, so the save overwrites copies and the
    // child finds RelBase.fr3 beside it.
    ASSERT_TRUE(QFile::copy(sample(QStringLiteral("RelBase.fr3")),
                            tmp.filePath(QStringLiteral("RelBase.fr3"))));
    const QString child = tmp.filePath(QStringLiteral("child.fr3"));
    ASSERT_TRUE(QFile::copy(sample(QStringLiteral("muka_grafico_inherited_chart.fr3")), child));
    // The copy is made owner-writable so that SaveToFile can overwrite it in place.
    QFile::setPermissions(child, QFile::ReadOwner | QFile::WriteOwner);

    TfrxReport r;
    ASSERT_TRUE(r.LoadFromFile(child));
    auto* memo = dynamic_cast<TfrxMemoView*>(r.FindObject(QStringLiteral("Memo3")));
    ASSERT_NE(memo, nullptr);
    const QString parentText = memo->memoText();
    memo->setMemoText(QStringLiteral("Geändert"));
    r.Variables().SetValue(QStringLiteral("Titulo"), QStringLiteral("'Neu'"));
    r.SaveToFile(child);

    TfrxXMLDocument doc;
    doc.LoadFromFile(child);
    // The saved child must keep inherited as its root element name.
    EXPECT_EQ(doc.root()->name(), QStringLiteral("inherited"));
    QFile f(child);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("iVBOR")); // the parent's picture is not copied into the child
    // The changed memo appears as an inherited element named Memo3 that carries the new text.
    EXPECT_TRUE(bytes.contains("<inherited Name=\"Memo3\" Text=\"Geändert\""));

    TfrxReport again;
    ASSERT_TRUE(again.LoadFromFile(child));
    EXPECT_EQ(dynamic_cast<TfrxMemoView*>(again.FindObject(QStringLiteral("Memo3")))->memoText(),
              QStringLiteral("Geändert"));
    EXPECT_EQ(again.Variables().Value(QStringLiteral("Titulo")), QStringLiteral("'Neu'"));
    // The parent on disk still has Memo3's original text, so the edit went only into the child.
    TfrxReport parent;
    parent.LoadFromFile(tmp.filePath(QStringLiteral("RelBase.fr3")));
    EXPECT_EQ(dynamic_cast<TfrxMemoView*>(parent.FindObject(QStringLiteral("Memo3")))->memoText(),
              parentText);
}

} // namespace
} // namespace quandor
