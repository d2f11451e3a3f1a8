#include "pagereader.h"

namespace quandor::preview {

PageReader::PageReader(const pages::PreparedReport& report, ErrorHook error)
    : m_report(&report), m_error(std::move(error)) {}

void PageReader::setReport(const pages::PreparedReport& report) {
    m_report = &report;
    m_unreadable.clear();
    m_paper = pages::Page();
    m_told = false;
}

std::shared_ptr<const pages::Page> PageReader::page(int index) {
    if (const auto it = m_unreadable.find(index); it != m_unreadable.end()) return it->second;
    try {
        auto page = m_report->page(index);
        m_paper.paperWidth = page->paperWidth;
        m_paper.paperHeight = page->paperHeight;
        m_paper.orientation = page->orientation;
        m_paper.margins = page->margins;
        m_paper.paperSize = page->paperSize;
        return page;
    } catch (const pages::EPagesError& e) {
        pages::Page sheet = m_paper;
        sheet.number = index + 1;
        auto empty = std::make_shared<const pages::Page>(std::move(sheet));
        m_unreadable.emplace(index, empty);
        if (!m_told && m_error) {
            m_told = true;
            m_error(e.message());
        }
        return empty;
    }
}

} // namespace quandor::preview
