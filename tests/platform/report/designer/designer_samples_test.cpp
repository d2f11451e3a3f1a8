// Real report files survive the designer: open, move one object by one grid step with the
// mouse and the keyboard, save; the file differs from the original only in that object's
// position (compared as decoded XML, element by element).
#include "designerfixture.h"

#include <QDir>
#include <QTemporaryDir>

namespace quandor::test {
namespace {

std::vector<std::string> sampleFiles() {
    std::vector<std::string> out;
    for (const QString& f : QDir(QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3"))
                                .entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
        out.push_back(f.toStdString());
    return out;
}

class DesignerSampleTest : public DesignerTest,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(DesignerSampleTest, MovingOneObjectChangesOnlyItsPosition) {
    const QString original =
        QStringLiteral(QUANDOR_SAMPLES_DIR "/fr3/") + QString::fromStdString(GetParam());
    TfrxReport report;
    try {
        report.LoadFromFile(original);
    } catch (const Exception&) {
        GTEST_SKIP() << "not a report file";
    }
    designer::ReportDesigner& d = open(report);
    // the first report page with a view on it, and its first view as a click selects it
    TfrxComponent* target = nullptr;
    for (TfrxPage* page : report.pages()) {
        if (!dynamic_cast<TfrxReportPage*>(page) || !d.showPage(page)) continue;
        for (TfrxComponent* o : page->allObjects()) {
            if (!dynamic_cast<TfrxView*>(o) || o->width() < 4 || o->height() < 4) continue;
            TfrxComponent* hit = canvas().objectAt(canvas().objectRect(o).center());
            if (hit && dynamic_cast<TfrxView*>(hit)) {
                target = hit;
                break;
            }
        }
        if (target) break;
    }
    if (!target) GTEST_SKIP() << "no view on a report page";
    click(target);
    ASSERT_EQ(canvas().selection(), std::vector<TfrxComponent*>{target});
    const double left = target->left();
    key(Qt::Key_Right);
    EXPECT_NEAR(target->left(), left + designer::kGridStep, 1e-6);

    QTemporaryDir dir;
    const QString saved = dir.filePath(u"saved.fr3"_qs);
    ASSERT_TRUE(d.saveAs(saved)) << boxes.join(u'\n').toStdString();
    TfrxXMLDocument before, after;
    before.LoadFromFile(original);
    after.LoadFromFile(saved);
    QStringList differences;
    compareXml(*before.root(), *after.root(), QString(), differences);
    ASSERT_EQ(differences.size(), 1) << differences.join(u'\n').toStdString();
    EXPECT_TRUE(differences[0].endsWith(u'[' + target->name() + u"]: Left"_qs))
        << differences[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Samples, DesignerSampleTest, ::testing::ValuesIn(sampleFiles()),
                         [](const auto& info) {
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
} // namespace quandor::test
