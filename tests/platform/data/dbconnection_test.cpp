// The connection interface behaves alike over both database kinds.
#include "platform/absdb/absdatabase.h"
#include "platform/data/dbconnection.h"
#include "platform/rtl/datetime.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quandor {
namespace {

using namespace Qt::StringLiterals;

// Runs each test once per database kind; SetUp creates an ITEMS table in a fresh database of that
// kind and leaves an open connection.
class Connection : public ::testing::TestWithParam<TDbKind> {
  protected:
    void SetUp() override {
        const QString ddl = u"create table ITEMS (ID integer not null primary key, "
                            u"NAME varchar(20), PRICE double precision, TAG date)"_s;
        // The Firebird database comes from the test helper, and the DDL runs over its own
        // connection, which is then closed and reused as the connection under test; the ABS file
        // is created inside the temporary directory.
        if (GetParam() == TDbKind::Firebird) {
            fbFile = std::make_unique<testdb::TempDatabase>(testdb::TempDatabase::Content::Empty);
            auto fb = fbFile->connect();
            fb->ExecuteImmediate(ddl);
            fb->Close();
            path = fbFile->path();
            conn = std::move(fb);
        } else {
            auto abs = std::make_unique<TABSDatabase>();
            path = dir.filePath(u"daten.abs"_s);
            abs->setDatabaseFileName(path);
            abs->CreateDatabase();
            abs->ExecSQL(ddl);
            abs->Close();
            conn = std::move(abs);
        }
        // The signal is connected before the first Open, so changes starts with that open's true.
        QObject::connect(conn.get(), &TDbConnection::ConnectedChanged,
                         [this](bool on) { changes.push_back(on); });
        conn->SetDataPath(path);
        conn->Open();
    }

    // Runs one statement with its named parameters and returns the number of rows it changed.
    int run(const QString& sql, const std::vector<std::pair<QString, Variant>>& params = {}) {
        auto st = conn->NewStatement();
        st->SetSQL(sql);
        for (const auto& [n, v] : params)
            st->SetParam(n, v);
        st->Execute();
        return st->RowsAffected();
    }
    int count() {
        auto st = conn->NewStatement();
        st->SetSQL(u"select count(*) from ITEMS"_s);
        st->Execute();
        EXPECT_TRUE(st->Next());
        return st->Value(0).toInt();
    }
    // PRICE and TAG are derived from the id so reads can be checked against it; for example, id 1
    // gives PRICE 1.25 and TAG the first day of the month.
    void insert(int id, const Variant& name) {
        run(u"insert into ITEMS (ID, NAME, PRICE, TAG) values (:ID, :NAME, :PRICE, :TAG)"_s,
            {{u"ID"_s, id},
             {u"NAME"_s, name},
             {u"PRICE"_s, id * 1.25},
             {u"TAG"_s, Variant::fromDateTime(EncodeDate(2024, 2, id))}});
    }

    // Declared before fbFile and conn, and members are destroyed in reverse order, so the
    // connection goes first and the database files last.
    QTemporaryDir dir;
    std::unique_ptr<testdb::TempDatabase> fbFile;
    std::unique_ptr<TDbConnection> conn;
    QString path;
    std::vector<bool> changes;
};

TEST_P(Connection, StateAndNotification) {
    EXPECT_EQ(conn->Kind(), GetParam());
    EXPECT_EQ(conn->DataPath(), path);
    EXPECT_TRUE(conn->Connected());
    conn->Close();
    EXPECT_FALSE(conn->Connected());
    conn->Open();
    // One entry per transition: true from SetUp's Open, then false and true from this Close and
    // Open.
    EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(conn->GetTableNames(), QStringList{u"ITEMS"_s});
}

TEST_P(Connection, ColumnsAndRowsWithNamedParameters) {
    insert(1, u"Schraube"_s);
    insert(2, Variant::Null());
    insert(3, u"Mutter"_s);
    auto st = conn->NewStatement();
    // A name used twice is one parameter; names carry "$" as the generated statements do.
    st->SetSQL(u"select ID, NAME, PRICE, TAG from ITEMS where ID >= :P$LOW and ID <> :P$LOW + 1 "
               u"order by ID"_s);
    // A parameter name is listed once however often it appears.
    EXPECT_EQ(st->ParamNames(), QStringList{u"P$LOW"_s});
    const auto& c = st->Columns();
    ASSERT_EQ(c.size(), 4u);
    const std::vector<std::tuple<QString, TFieldType, bool>> expected = {
        {u"ID"_s, ftInteger, false},
        {u"NAME"_s, ftString, true},
        {u"PRICE"_s, ftFloat, true},
        {u"TAG"_s, ftDateTime, true}};
    for (size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].Name, std::get<0>(expected[i]));
        EXPECT_EQ(c[i].Table, u"ITEMS"_s);
        EXPECT_EQ(c[i].DataType, std::get<1>(expected[i])) << i;
        EXPECT_EQ(c[i].Nullable, std::get<2>(expected[i])) << i;
    }
    // NAME was declared varchar(20).
    EXPECT_EQ(c[1].Size, 20);
    // Parameter names match regardless of case; with 1 the filter becomes ID >= 1 and ID <> 2,
    // giving rows 1 and 3.
    st->SetParam(u"p$low"_s, 1);
    st->Execute();
    ASSERT_TRUE(st->Next());
    EXPECT_EQ(st->Value(u"ID"_s).toInt(), 1);
    EXPECT_EQ(st->Value(1).toString(), u"Schraube"_s);
    EXPECT_DOUBLE_EQ(st->Value(2).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(st->Value(3).toDateTime(), EncodeDate(2024, 2, 1));
    ASSERT_TRUE(st->Next());
    EXPECT_EQ(st->Value(0).toInt(), 3);
    EXPECT_FALSE(st->Next());
    // run again with NULL: nothing compares equal to NULL
    st->SetParam(u"P$LOW"_s, Variant::Null());
    st->Execute();
    EXPECT_FALSE(st->Next());
    // the NULL that was inserted reads back as NULL
    st->SetSQL(u"select NAME from ITEMS where ID = :ID"_s);
    st->SetParam(u"ID"_s, 2);
    st->Execute();
    ASSERT_TRUE(st->Next());
    EXPECT_TRUE(st->Value(0).isNullOrUnassigned());
    // Setting a parameter the SQL does not name throws.
    EXPECT_THROW(st->SetParam(u"NOPE"_s, 1), Exception);
}

TEST_P(Connection, ChangesCountRowsAndErrorsCarryTheMessage) {
    for (int i = 1; i <= 4; ++i)
        insert(i, u"x"_s);
    // Only rows 3 and 4 have ID above 2, so two rows change.
    EXPECT_EQ(run(u"update ITEMS set NAME = :N where ID > :ID"_s, {{u"N"_s, u"y"_s}, {u"ID"_s, 2}}),
              2);
    EXPECT_EQ(run(u"delete from ITEMS where ID = 1"_s), 1);
    try {
        insert(2, u"doppelt"_s);
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const Exception& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_THROW(run(u"select NOSUCH from ITEMS"_s), Exception);
    // Rows 2 to 4 remain: row 1 was deleted and the duplicate insert was refused.
    EXPECT_EQ(count(), 3);
}

TEST_P(Connection, TransactionCommitsOrRollsBack) {
    insert(1, u"a"_s);
    conn->StartTransaction();
    EXPECT_TRUE(conn->InTransaction());
    insert(2, u"b"_s);
    conn->Rollback();
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_EQ(count(), 1);
    conn->StartTransaction();
    insert(3, u"c"_s);
    EXPECT_EQ(count(), 2); // the statement sees its own transaction
    conn->Commit();
    EXPECT_EQ(count(), 2);
    // closing rolls back what is still open
    conn->StartTransaction();
    insert(4, u"d"_s);
    // Closing with the transaction still open discards row 4, so after reopening only rows 1 and 3
    // exist.
    conn->Close();
    conn->Open();
    EXPECT_EQ(count(), 2);
    // With no transaction running, Commit throws.
    EXPECT_THROW(conn->Commit(), Exception);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, Connection, ::testing::Values(TDbKind::Firebird, TDbKind::Abs),
                         [](const auto& info) {
                             return info.param == TDbKind::Firebird ? "Firebird" : "Abs";
                         });

} // namespace
} // namespace quandor
