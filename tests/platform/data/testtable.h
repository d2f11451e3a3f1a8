#pragma once

#include "platform/data/memtable.h"

#include <QStringList>

namespace quandor::testing {

// An open table NR (integer), NAME (string 20) holding the given names numbered from 1.
inline void fillTable(TkbmMemTable& t, const QStringList& names) {
    t.FieldDefs().Clear();
    t.FieldDefs().Add(QStringLiteral("NR"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    t.Open();
    int nr = 1;
    for (const QString& n : names) {
        t.Append();
        t.FieldByName(QStringLiteral("NR")).SetAsInteger(nr++);
        t.FieldByName(QStringLiteral("NAME")).SetAsString(n);
        t.Post();
    }
    t.First();
}

// The NAME values from the first record to the end.
inline QStringList names(TkbmMemTable& t) {
    QStringList out;
    const qint64 keep = t.GetBookmark();
    t.First();
    for (; !t.Eof(); t.Next())
        out << t.FieldByName(QStringLiteral("NAME")).AsString();
    if (keep >= 0) t.GotoBookmark(keep);
    return out;
}

} // namespace quandor::testing
