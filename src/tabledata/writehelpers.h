#pragma once

#include "platform/firebird/database.h"

#include <QString>

namespace quandor::tablewrite {

inline void commitIfActive(TpFIBTransaction& tr) {
    if (tr.Active()) tr.Commit();
}

inline void rollbackQuietly(TpFIBTransaction& tr) {
    try {
        if (tr.Active()) tr.Rollback();
    } catch (const Exception&) {
    }
}

inline bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Text for a double-quoted literal of a generated statement (dialect 1): quotes doubled.
inline QString quotedLiteral(const QString& text) {
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace quandor::tablewrite
