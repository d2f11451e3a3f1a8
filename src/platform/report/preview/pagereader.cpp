/*
 * Wraps PreparedReport::page so that an EPagesError becomes an empty page, cached per index and
 * given the paper of the last page read, while only the first error of a report reaches the hook.
 */
#include "pagereader.h"

namespace quandor::preview {

PageReader::PageReader(const pages::PreparedReport& report, ErrorHook error)
    : m_report(&report), m_error(std::move(error)) {}

void PageReader::setReport(const pages::PreparedReport& report) {
    m_report = &report;
    m_unreadable.clear();
    m_lastRead.reset();
    m_told = false;
}

std::shared_ptr<const pages::Page> PageReader::page(int index) {
    // A failed page is not read again until setReport clears this cache, so repeated paints do not
    // retry the file.
    if (const auto it = m_unreadable.find(index); it != m_unreadable.end()) return it->second;
    try {
        m_lastRead = m_report->page(index);
        return m_lastRead;
    } catch (const pages::EPagesError& e) {
        pages::Page sheet;
        if (m_lastRead) {
            sheet.paperWidth = m_lastRead->paperWidth;
            sheet.paperHeight = m_lastRead->paperHeight;
            sheet.orientation = m_lastRead->orientation;
            sheet.margins = m_lastRead->margins;
            sheet.paperSize = m_lastRead->paperSize;
        }
        sheet.number = index + 1;
        auto empty = std::make_shared<const pages::Page>(std::move(sheet));
        m_unreadable.emplace(index, empty);
        // m_told lets one message through per report; setReport resets it.
        if (!m_told && m_error) {
            m_told = true;
            m_error(e.message());
        }
        return empty;
    }
}

} // namespace quandor::preview
