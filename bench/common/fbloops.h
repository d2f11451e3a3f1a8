#pragma once

// The two reference loops of the reading benchmarks, over the same statement: the plainest
// loop of the Firebird OO API (rows fetched into the message buffer, nothing converted) as
// the physical limit, and the client's query loop reading every field of every row.
#include "platform/firebird/query.h"

#include <QElapsedTimer>
#include <firebird/Interface.h>

namespace quandor::bench {

struct Loop {
    qint64 rows = 0;
    double rowsPerSecond = 0;
};

// The better of two rounds: the machine is shared.
template <class F> Loop bestOfTwo(F loop) {
    const Loop a = loop(), b = loop();
    return a.rowsPerSecond > b.rowsPerSecond ? a : b;
}

inline Loop rawLoop(TpFIBDatabase& db, const QString& sql) {
    using namespace Firebird;
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper status(master->getStatus());
    TpFIBTransaction tr(&db);
    tr.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                  << QStringLiteral("nowait") << QStringLiteral("read");
    tr.StartTransaction();
    Loop loop;
    IStatement* stmt = db.attachment()->prepare(&status, tr.handle(), 0, sql.toUtf8().constData(),
                                                static_cast<unsigned>(db.SQLDialect()),
                                                IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(&status);
    std::vector<unsigned char> buffer(meta->getMessageLength(&status));
    QElapsedTimer t;
    t.start();
    IResultSet* rs = stmt->openCursor(&status, tr.handle(), nullptr, nullptr, meta, 0);
    while (rs->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK)
        ++loop.rows;
    loop.rowsPerSecond = loop.rows / (t.nsecsElapsed() / 1e9);
    rs->close(&status);
    meta->release();
    stmt->free(&status);
    status.dispose();
    tr.Commit();
    return loop;
}

// Every field of every row as the client hands it out.
inline Loop clientLoop(TpFIBDatabase& db, const QString& sql) {
    TpFIBTransaction tr(&db);
    tr.TRParams() << QStringLiteral("read_committed") << QStringLiteral("rec_version")
                  << QStringLiteral("nowait") << QStringLiteral("read");
    tr.StartTransaction();
    TFIBQuery q(&db, &tr);
    q.setSQL(sql);
    q.Prepare();
    Loop loop;
    qint64 nulls = 0;
    QElapsedTimer t;
    t.start();
    for (q.ExecQuery(); !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i)
            nulls += q.Fields(i).AsVariant().isNullOrUnassigned();
        ++loop.rows;
    }
    loop.rowsPerSecond = loop.rows / (t.nsecsElapsed() / 1e9);
    q.Close();
    tr.Commit();
    if (nulls < 0) loop.rows = 0; // keeps the values read
    return loop;
}

} // namespace quandor::bench
