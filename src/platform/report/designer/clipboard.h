#pragma once

// Objects on the clipboard as report-file text: a report with one page holding copies of
// them, written and read by the report file writer and reader, so that they paste into
// another report (or another program instance) as they were.

#include "platform/report/model/component.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace quandor::designer {

QByteArray objectsToReportText(const std::vector<TfrxComponent*>& objects, QChar decimalSeparator);
// The objects of the first page of such text; raises EReportError when the text is not a
// report file.
std::vector<std::unique_ptr<TfrxComponent>> objectsFromReportText(const QByteArray& text);

} // namespace quandor::designer
