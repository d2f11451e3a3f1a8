/*
 * Turns a selection into report-file bytes and back. Writing clones the objects onto a new page
 * named Page1 of a temporary report that uses the caller's decimal separator, so the originals
 * stay where they are. Reading loads the bytes into a temporary report and moves out the children
 * of its first page that is not a data page.
 */
#include "platform/report/designer/clipboard.h"

#include "platform/report/io/reportfile.h"

namespace quandor::designer {

QByteArray objectsToReportText(const std::vector<TfrxComponent*>& objects, QChar decimalSeparator) {
    TfrxReport report;
    report.setDecimalSeparator(decimalSeparator);
    auto page = TfrxClassRegistry::instance().create(QStringLiteral("TfrxReportPage"));
    page->setName(QStringLiteral("Page1"));
    for (const TfrxComponent* o : objects)
        page->insertChild(o->clone());
    report.insertChild(std::move(page));
    return TfrxReportFile::write(report).toBytes();
}

std::vector<std::unique_ptr<TfrxComponent>> objectsFromReportText(const QByteArray& text) {
    TfrxXMLDocument document;
    document.LoadFromBytes(text);
    TfrxReport report;
    TfrxReportFile::read(report, std::move(document));
    std::vector<std::unique_ptr<TfrxComponent>> out;
    for (TfrxPage* page : report.pages()) {
        if (dynamic_cast<TfrxDataPage*>(page)) continue;
        for (TfrxComponent* o : page->children())
            out.push_back(page->takeChild(o));
        // Only that first non-data page is read, so objects on any later page are dropped.
        break;
    }
    if (out.empty()) throw EReportError(QStringLiteral("Der Text enthält keine Report-Objekte."));
    return out;
}

} // namespace quandor::designer
