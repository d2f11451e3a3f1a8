#pragma once

#include "platform/report/pages/preparedreport.h"

#include <functional>
#include <map>
#include <memory>

namespace quandor::preview {

// Reads the pages of the report a preview shows. A page that cannot be read (a damaged file,
// a failing spill file) comes back as an empty sheet of the report's paper, so that the
// other pages can still be viewed, searched and printed; the first such error of a report
// goes to `error`.
class PageReader {
  public:
    using ErrorHook = std::function<void(const QString& message)>;

    PageReader(const pages::PreparedReport& report, ErrorHook error);
    // Another report, or the same one prepared again: pages that failed are tried again.
    void setReport(const pages::PreparedReport& report);
    const pages::PreparedReport& report() const { return *m_report; }

    int pageCount() const { return m_report->pageCount(); }
    std::shared_ptr<const pages::Page> page(int index);

  private:
    const pages::PreparedReport* m_report;
    ErrorHook m_error;
    std::map<int, std::shared_ptr<const pages::Page>> m_unreadable; // their empty sheets
    std::shared_ptr<const pages::Page> m_lastRead; // its paper for an empty sheet; A4 before any
    bool m_told = false;
};

} // namespace quandor::preview
