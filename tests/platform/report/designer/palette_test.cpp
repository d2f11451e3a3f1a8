// What the designer offers to insert reads German: every entry of its palette, the engine's
// and the registered report data components', has a caption of its own in the menus and on
// the object bar, and only the tip names the class.
#include "designerfixture.h"

#include "platform/report/designer/palette.h"
#include "reportdata/registration.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <set>

namespace quandor::test {
namespace {

using designer::PaletteEntry;
using designer::PaletteKind;

// Shown text without the "&" of its Alt letter.
QString plain(QString text) {
    return text.remove(u'&');
}

TEST(Palette, EntriesAreListedUnderGermanCaptionsAndCategories) {
    RegisterReportDataComponents();
    const struct {
        const char16_t* className;
        const char16_t* caption;
        const char16_t* category;
        PaletteKind kind;
    } cases[] = {
        {u"TfrxSDatabase", u"Firebird-Datenbank", u"Firebird-Komponenten",
         PaletteKind::DataComponent},
        {u"TfrxSTable", u"Firebird-Tabelle", u"Firebird-Komponenten", PaletteKind::DataComponent},
        {u"TfrxSQuery", u"Firebird-Abfrage", u"Firebird-Komponenten", PaletteKind::DataComponent},
        {u"TfrxABSTable", u"ABS-Tabelle", u"ABS-Komponenten", PaletteKind::DataComponent},
        {u"TfrxABSQuery", u"ABS-Abfrage", u"ABS-Komponenten", PaletteKind::DataComponent},
        {u"TfrxTableObject", u"Tabelle", u"Objekte", PaletteKind::View},
        {u"TfrxPanelControl", u"Panel", u"Dialogelemente", PaletteKind::DialogControl},
    };
    const std::vector<PaletteEntry> entries = designer::paletteEntries();
    for (const auto& c : cases) {
        const QString className = QString::fromUtf16(c.className);
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const PaletteEntry& e) {
            return e.className == className;
        });
        ASSERT_NE(it, entries.end()) << className.toStdString();
        EXPECT_EQ(it->caption, QString::fromUtf16(c.caption));
        EXPECT_EQ(it->category, QString::fromUtf16(c.category));
        EXPECT_EQ(it->kind, c.kind);
    }
    // every entry: a caption of its own, never a class name, under a category caption
    std::set<QString> captions;
    for (const PaletteEntry& e : entries) {
        EXPECT_FALSE(e.caption.trimmed().isEmpty()) << e.className.toStdString();
        EXPECT_FALSE(e.caption.startsWith(u"Tfrx"_qs, Qt::CaseInsensitive))
            << e.caption.toStdString();
        EXPECT_FALSE(e.category.startsWith(u"Tfrx"_qs) || e.category == u"SIB"_qs ||
                     e.category == u"ABS"_qs)
            << e.category.toStdString();
        // the check box is on both kinds of page, under one caption
        if (e.kind != PaletteKind::DialogControl) {
            EXPECT_TRUE(captions.insert(e.caption).second) << e.caption.toStdString();
        }
    }
}

// A report with a report page and a dialog page, so that the object bar shows each kind.
class PaletteWindowTest : public DesignerTest {
  protected:
    PaletteWindowTest() {
        RegisterReportDataComponents();
        report.setFileName(u"Unbekannt"_qs);
        designer::ReportDesigner::addFirstPage(report);
        open(report);
    }
    TfrxReport report;
};

TEST_F(PaletteWindowTest, MenusAndObjectBarShowCaptionsWithTheClassAsTip) {
    const std::vector<PaletteEntry> entries = designer::paletteEntries();
    for (const PaletteEntry& e : entries) {
        QAction* a = m_designer->action(u"Insert_"_qs + e.className);
        ASSERT_NE(a, nullptr) << e.className.toStdString();
        EXPECT_EQ(plain(a->text()), e.caption);
        EXPECT_EQ(a->toolTip(), e.className);
    }
    // the insert menu's submenus: the category captions, no internal category names
    QMenu* insert = nullptr;
    for (QAction* m : m_designer->menuBar()->actions())
        if (plain(m->text()) == u"Einfügen"_qs) insert = m->menu();
    ASSERT_NE(insert, nullptr);
    QStringList submenus;
    for (QAction* a : insert->actions())
        if (a->menu()) submenus << plain(a->text());
    for (const char16_t* category :
         {u"Bänder", u"Objekte", u"Dialogelemente", u"Firebird-Komponenten", u"ABS-Komponenten"})
        EXPECT_TRUE(submenus.contains(QString::fromUtf16(category)))
            << submenus.join(u'|').toStdString();
    EXPECT_FALSE(submenus.contains(u"SIB"_qs));

    // the object bar on a report page and on a dialog page: no class names, no two buttons
    // alike
    auto* bar = m_designer->findChild<QToolBar*>(u"Palette"_qs);
    ASSERT_NE(bar, nullptr);
    auto shown = [&] {
        QStringList texts;
        for (QAction* a : bar->actions())
            if (a->isVisible()) texts << plain(a->text());
        return texts;
    };
    trigger("NewDialogPage");
    ASSERT_NE(dynamic_cast<TfrxDialogPage*>(&canvas().page()), nullptr);
    const QStringList onDialog = shown();
    ASSERT_TRUE(m_designer->showPage(report.pages().front()));
    ASSERT_NE(dynamic_cast<TfrxReportPage*>(&canvas().page()), nullptr);
    const QStringList onReport = shown();
    for (const QStringList& texts : {onReport, onDialog}) {
        EXPECT_TRUE(texts.contains(u"Firebird-Tabelle"_qs)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(u"ABS-Abfrage"_qs)) << texts.join(u'|').toStdString();
        for (const QString& t : texts)
            EXPECT_FALSE(t.startsWith(u"Tfrx"_qs)) << t.toStdString();
        EXPECT_EQ(QStringList(texts).removeDuplicates(), 0) << texts.join(u'|').toStdString();
    }
    EXPECT_TRUE(onReport.contains(u"Text"_qs));
    EXPECT_TRUE(onDialog.contains(u"Schaltfläche"_qs));
}

} // namespace
} // namespace quandor::test
