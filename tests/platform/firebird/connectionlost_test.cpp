// A connection that breaks under a statement tells its listeners, so that the program can
// show it; other failures do not.
#include "platform/firebird/dberror.h"
#include "platform/firebird/query.h"
#include "testdb.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace quandor;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    const char* what;
    // The step that meets the broken connection, on the victim's own transaction.
    std::function<void(TpFIBDatabase&, TpFIBTransaction&)> step;
};

void select(TpFIBDatabase& db, TpFIBTransaction& tr) {
    TFIBQuery q(&db, &tr);
    q.setSQL(u"select count(*) from RDB$RELATIONS"_s);
    q.ExecQuery();
    q.Next();
}

TEST(ConnectionLost, AFailureOnABrokenConnectionIsTold) {
    const Case cases[] = {
        {"statement", [](TpFIBDatabase& db, TpFIBTransaction& tr) { select(db, tr); }},
        {"commit", [](TpFIBDatabase&, TpFIBTransaction& tr) { tr.Commit(); }},
        {"common interface",
         [](TpFIBDatabase& db, TpFIBTransaction&) {
             auto st = db.NewStatement();
             st->SetSQL(u"select 1 from RDB$DATABASE"_s);
             st->Execute();
         }},
    };
    testdb::TempDatabase file(testdb::TempDatabase::Content::Empty);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList lost;
        testdb::Connection victim(file.path());
        QObject::connect(victim.db.get(), &TDbConnection::ConnectionLost,
                         [&lost](const QString& message) { lost << message; });

        // A statement the database refuses for another reason says nothing.
        EXPECT_THROW(victim.exec(u"select NICHTDA from RDB$DATABASE"_s), EFIBError);
        select(*victim.db, *victim.tr);
        EXPECT_TRUE(lost.isEmpty());

        // An administrator ends the victim's attachment.
        const Variant id = victim.row(u"select current_connection from RDB$DATABASE"_s).at(0);
        {
            testdb::Connection admin(file.path());
            admin.exec(u"delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :ID"_s,
                       {{u"ID"_s, id}});
            admin.tr->Commit();
        }
        QString message;
        try {
            c.step(*victim.db, *victim.tr);
            ADD_FAILURE() << "the broken connection went unnoticed";
        } catch (const EFIBError& e) {
            EXPECT_EQ(ClassifyDatabaseError(e.errorCode(), e.message()),
                      TDatabaseFailure::ConnectionLost)
                << e.errorCode() << " " << e.message().toStdString();
            message = e.message();
        }
        ASSERT_EQ(lost.size(), 1);
        EXPECT_EQ(lost[0], message);
        EXPECT_TRUE(message.startsWith(u"Die Verbindung zum Datenbankserver ist abgebrochen"_s))
            << message.toStdString();
        // Still "connected" until the program closes or opens the connection again.
        EXPECT_TRUE(victim.db->Connected());
    }
}

} // namespace
