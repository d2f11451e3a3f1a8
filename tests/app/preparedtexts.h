#pragma once

// The texts of prepared pages in page order, the lines of each joined by "|".
#include "platform/report/pages/preparedreport.h"

#include <QStringList>

namespace quandor {

inline QStringList textsOf(const pages::PreparedReport& report) {
    QStringList texts;
    for (int p = 0; p < report.pageCount(); ++p)
        for (const pages::Item& item : report.page(p)->items)
            if (const auto* t = std::get_if<pages::Text>(&item)) texts << t->lines.join(u'|');
    return texts;
}

} // namespace quandor
