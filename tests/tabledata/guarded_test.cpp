// Writing to tables whose database computes, guards or fills columns, and rows holding NULL.
#include "writefixture.h"

using namespace quandor;
using namespace quandor::tabletest;

namespace {

// Parts with a computed value, a numbering trigger for a missing key and a view over them.
class Guarded : public WriteTest {
  protected:
    void SetUp() override {
        run(u"create generator G_TEILE"_s);
        run(u"create table TEILE (ID integer not null primary key, NAME varchar(20), "
            u"MENGE integer, PREIS numeric(9,2), WERT computed by (MENGE * PREIS), "
            u"NOTIZ varchar(20))"_s);
        run(u"create trigger TEILE_BI for TEILE before insert as begin "
            u"if (new.ID is null) then new.ID = gen_id(G_TEILE, 1); end"_s);
        run(u"create view TEILE_SICHT (ID, NAME, DOPPELT) as select ID, NAME, MENGE * 2 "
            u"from TEILE"_s);
        run(u"insert into TEILE (ID, NAME, MENGE, PREIS) values (100, 'Schraube', 3, 1.5)"_s);
        run(u"insert into TEILE (ID, NAME, MENGE, PREIS, NOTIZ) values (101, 'Mutter', 2, "
            u"0.25, 'lose')"_s);
        table.SetLocking(false);
    }
    void open(const QString& tableName, const QString& keys, const QString& sql = {}) {
        table.SetTablename(tableName);
        table.SetKeyFields(keys);
        if (!sql.isEmpty()) table.SetSQLText(sql);
        table.Open();
    }
};

// An unchanged post writes every column: computed and view-expression columns stay out.
TEST_F(Guarded, ColumnsTheDatabaseComputesAreNeverWritten) {
    table.SetOnlyModified(false);
    for (const auto& [name, computed] : std::vector<std::pair<QString, QString>>{
             {u"TEILE"_s, u"WERT"_s}, {u"TEILE_SICHT"_s, u"DOPPELT"_s}}) {
        SCOPED_TRACE(name.toStdString());
        open(name, u"ID"_s, u"select * from %1 order by ID"_s.arg(name));
        EXPECT_FALSE(table.UpdateSQL().contains(computed)) << table.UpdateSQL().toStdString();
        EXPECT_FALSE(table.InsertSQL().contains(computed)) << table.InsertSQL().toStdString();
        table.Edit();
        table.FieldByName(u"NAME"_s).SetAsString(name + u"!"_s);
        ASSERT_NO_THROW(table.Post());
        table.Close();
    }
    EXPECT_EQ(check(u"select NAME from TEILE where ID = 100"_s).at(0).toString(),
              u"TEILE_SICHT!"_s);
}

// A new part without a number is numbered by the trigger; empty fields arrive as NULL.
TEST_F(Guarded, NullKeyIsLeftToTheTriggerAndNullsStayNull) {
    for (const bool onlyModified : {true, false}) {
        SCOPED_TRACE(onlyModified);
        table.SetOnlyModified(onlyModified);
        open(u"TEILE"_s, u"ID"_s, u"select * from TEILE order by ID"_s);
        EXPECT_TRUE(table.TriggerColumns().contains(u"ID"_s));
        clearLog();
        table.Insert();
        table.FieldByName(u"NAME"_s).SetAsString(onlyModified ? u"Neu1"_s : u"Neu2"_s);
        ASSERT_NO_THROW(table.Post());
        const TLoggedStatement insert = lastLogged(u"Insert"_s);
        EXPECT_FALSE(insert.sql.contains(u":ID"_s)) << insert.sql.toStdString();
        table.Close();
    }
    const auto first = check(u"select ID, MENGE, PREIS, NOTIZ from TEILE where NAME = 'Neu1'"_s);
    EXPECT_EQ(first.at(0).toInt(), 1); // from the generator, not 0
    const auto second = check(u"select ID, MENGE, PREIS, NOTIZ from TEILE where NAME = 'Neu2'"_s);
    EXPECT_EQ(second.at(0).toInt(), 2);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(second.at(i).isNull()) << i; // not 0 and not empty text
}

// Without key fields the row is named by all its columns; a NULL among them still matches.
TEST_F(Guarded, RowHoldingNullIsChangedAndDeleted) {
    open(u"TEILE"_s, QString(), u"select NAME, MENGE, NOTIZ from TEILE order by NAME"_s);
    ASSERT_TRUE(table.Locate(u"NAME"_s, u"Schraube"_s, 0));
    ASSERT_TRUE(table.FieldByName(u"NOTIZ"_s).IsNull());
    table.Edit();
    table.FieldByName(u"MENGE"_s).SetAsInteger(7);
    ASSERT_NO_THROW(table.Post());
    EXPECT_EQ(check(u"select MENGE from TEILE where ID = 100"_s).at(0).toInt(), 7);
    ASSERT_NO_THROW(table.Delete());
    EXPECT_EQ(count(u"select count(*) from TEILE"_s), 1);
}

// A statement the post handler supplies is the caller's: it may change several rows.
TEST_F(Guarded, ReplacedStatementRunsAsGivenOnAnyNumberOfRows) {
    table.OnPostSql = [](TDataSet&, QString& s) { s = u"Update TEILE set NOTIZ = 'alle'"_s; };
    open(u"TEILE"_s, u"ID"_s, u"select * from TEILE order by ID"_s);
    table.Edit();
    table.FieldByName(u"NAME"_s).SetAsString(u"egal"_s);
    ASSERT_NO_THROW(table.Post());
    EXPECT_EQ(count(u"select count(*) from TEILE where NOTIZ = 'alle'"_s), 2);
}

} // namespace
