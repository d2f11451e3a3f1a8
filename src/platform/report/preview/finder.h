#pragma once

#include "pageview.h"

#include <QString>
#include <vector>

namespace quandor::preview {

// Every place where `needle` occurs in the texts of the prepared pages, page by page in
// drawing order, with the rectangle of the found characters. Case is ignored unless asked.
std::vector<Hit> findText(PageReader& pages, const QString& needle,
                          Qt::CaseSensitivity cs = Qt::CaseInsensitive);

} // namespace quandor::preview
