/*
 * Builds a fixed report tree in code for designer panel tests: one report page holding a master
 * data band with two memos and a line. addObject creates a registered class by name, names it and
 * inserts it under a parent. PanelReport calls it top-down, so each parent exists before its
 * children. The fields give tests direct handles on the inserted objects, which the tests change
 * further.
 */
#pragma once

// A small report in code: one page with a master data band holding two memos and a line.
#include "platform/report/model/report.h"

namespace quandor::test {

// Returns whatever insertChild gives back for the moved object, so callers work on the object
// inside the tree.
inline TfrxComponent* addObject(TfrxComponent& parent, const char* className, const char* name) {
    auto object = TfrxClassRegistry::instance().create(QString::fromLatin1(className));
    object->setName(QString::fromLatin1(name));
    return parent.insertChild(std::move(object));
}

struct PanelReport {
    TfrxReport report;
    TfrxComponent* page;
    TfrxComponent* band;
    TfrxComponent* memo1;
    TfrxComponent* memo2;
    TfrxComponent* line;

    PanelReport() {
        page = addObject(report, "TfrxReportPage", "Page1");
        band = addObject(*page, "TfrxMasterData", "MasterData1");
        band->setProp(QStringLiteral("Width"), QStringLiteral("718,1107"));
        band->setProp(QStringLiteral("Height"), QStringLiteral("18,89765"));
        // Memo1's Top equals the band's Height; both values are stored as strings with a decimal
        // comma.
        memo1 = addObject(*band, "TfrxMemoView", "Memo1");
        memo1->setProp(QStringLiteral("Left"), QStringLiteral("37,7953"));
        memo1->setProp(QStringLiteral("Top"), QStringLiteral("18,89765"));
        memo1->setProp(QStringLiteral("HAlign"), QStringLiteral("haRight"));
        memo1->setProp(QStringLiteral("Text"), QStringLiteral("[Kunden.\"Name\"]"));
        memo2 = addObject(*band, "TfrxMemoView", "Memo2");
        memo2->setProp(QStringLiteral("Left"), QStringLiteral("75,5906"));
        memo2->setProp(QStringLiteral("Top"), QStringLiteral("18,89765"));
        memo2->setProp(QStringLiteral("HAlign"), QStringLiteral("haRight"));
        line = addObject(*band, "TfrxLineView", "Line1");
        line->setProp(QStringLiteral("Left"), QStringLiteral("37,7953"));
    }
};

} // namespace quandor::test
