#pragma once

namespace quandor {

// Program start: the designer's object inspector offers the editors of the report data
// components (database file, connection reference, table name) and knows their stored
// properties. Registering again changes nothing.
void RegisterReportDataEditors();

} // namespace quandor
