// New records numbered from the number definitions.
#include "writefixture.h"

using namespace quandor;
using namespace quandor::tabletest;

namespace {

// Every test here numbers KUNDEN or BELEG through the KELODEF definition row with SATZART 'TI',
// whose W1 and W2 bound the range and whose W3 holds the last number given out.
class Numbering : public WriteTest {
  protected:
    // Locking and message boxes are off by default so InsertNewRecord runs without lock calls or
    // questions; the tests that check dialogs switch messages back on.
    Numbering() {
        table.SetLocking(false);
        table.SetShowMessages(false);
    }
    // Fixes the KUNDEN range to 1000..1999 and sets only the counter, then opens the table.
    void openKundenWithRange(const QString& w3) {
        run(u"update KELODEF set W1 = '1000', W2 = '1999', W3 = '"_s + w3 +
            u"' where IND1 = 'KUNDEN'"_s);
        openKunden();
    }
    QString counter(const QString& table = u"KUNDEN"_s) {
        return check(u"select W3 from KELODEF where SATZART = 'TI' and IND1 = '"_s + table + u"'"_s)
            .at(0)
            .toString();
    }
    // Turns a thrown Exception into its message so a test can compare the refusal text; returns an
    // empty string when nothing was thrown.
    static QString message(const std::function<void()>& op) {
        try {
            op();
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(Numbering, TakesTheNextNumberOrTheTypedOne) {
    struct Case {
        const char16_t* w3;
        const char16_t* typed;
        const char16_t* key;
        const char16_t* counterAfter;
    };
    // Cases: 1041 with nothing typed gives 1042 and advances the counter; 1999 is the top of the
    // range, so the next number wraps to 1001; a typed 1500 inside the range is used as is and
    // leaves the counter at 1041; a typed non-number is ignored and gets 1042 like an empty entry.
    for (const Case& c :
         {Case{u"1041", u"", u"1042", u"1042"}, Case{u"1999", u"", u"1001", u"1001"},
          Case{u"1041", u"1500", u"1500", u"1041"}, Case{u"1041", u"MUELLER", u"1042", u"1042"}}) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        table.Close();
        // Clears rows from earlier cases so a repeated key such as 1042 cannot collide with the
        // primary key.
        run(u"delete from KUNDEN where NR >= 1000"_s);
        openKundenWithRange(QString::fromUtf16(c.w3));
        QString value = QString::fromUtf16(c.typed);
        EXPECT_TRUE(table.InsertNewRecord(u"NR"_s, value));
        EXPECT_EQ(value, QString::fromUtf16(c.key));
        EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = "_s + value), 1);
        EXPECT_EQ(counter(), QString::fromUtf16(c.counterAfter));
        // Whatever the case, the insert's write transaction must be finished when InsertNewRecord
        // returns.
        EXPECT_FALSE(table.WriteTransaction().Active());
    }
}

TEST_F(Numbering, StatementsOfTheNumbering) {
    openKundenWithRange(u"1041"_s);
    clearLog();
    QString value;
    ASSERT_TRUE(table.InsertNewRecord(u"NR"_s, value));
    EXPECT_EQ(lastLogged(u"Select f2"_s).sql,
              u"Select f2,w1,w2,w3,w4 from KELODEF where Satzart = \"TI\" and Ind1 = \"KUNDEN\""_s);
    EXPECT_EQ(lastLogged(u"Insert"_s).sql, u"Insert into KUNDEN (NR) Values (:NR)"_s);
    // The key is bound as an integer even though the definition row stores the numbers as text.
    EXPECT_EQ(param(lastLogged(u"Insert"_s), u"NR"_s).type(), VarType::Integer);
    EXPECT_EQ(lastLogged(u"Update"_s).sql,
              u"Update KELODEF set W3 = \"1042\" where Satzart = \"TI\" and Ind1 = \"KUNDEN\""_s);
}

TEST_F(Numbering, ValueOutsideTheRangeIsRefused) {
    openKundenWithRange(u"1041"_s);
    QString value = u"2500"_s;
    // 2500 lies above W2 = 1999: nothing is inserted and the counter stays.
    EXPECT_EQ(message([&] { table.InsertNewRecord(u"NR"_s, value); }), u"Kein Einfügen möglich"_s);
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = 2500"_s), 0);
    EXPECT_EQ(counter(), u"1041"_s);
    EXPECT_FALSE(table.WriteTransaction().Active());
}

TEST_F(Numbering, WithoutDefinitionRowTheKeyIsInsertedAsTyped) {
    run(u"delete from KELODEF where IND1 = 'KUNDEN'"_s);
    openKunden();
    clearLog();
    QString value;
    EXPECT_TRUE(table.InsertNewRecord(u"NR"_s, value));
    // With no definition row the empty entry is kept empty, the row is written with NR 0 and no
    // counter update runs.
    EXPECT_EQ(value, QString());
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = 0"_s), 1);
    EXPECT_TRUE(logged(u"Update"_s).empty());
    // Every typed number lies outside a range that does not exist.
    value = u"77"_s;
    EXPECT_EQ(message([&] { table.InsertNewRecord(u"NR"_s, value); }), u"Kein Einfügen möglich"_s);
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = 77"_s), 0);
}

// The record-kind parameters BELEGTYP and BELEGART select the definition row through IND2 and IND3
// and are written into the new row; of the default fields only those with a value (DATUM,
// BEMERKUNG) join the insert, OHNEWERT does not.
TEST_F(Numbering, RecordKindsAndDefaultsFillTheNewRow) {
    run(u"update KELODEF set W3 = '4800' where IND1 = 'BELEG' and IND2 = 'R'"_s);
    table.SetTablename(u"BELEG"_s);
    table.Satzarten().CreateParam(ftString, u"BELEGTYP"_s).SetAsString(u"R"_s);
    table.Satzarten().CreateParam(ftString, u"BELEGART"_s).SetAsString(u"RE"_s);
    table.SetDefaultfields(u"DATUM=\"now\"\nOHNEWERT\nBEMERKUNG=Automatisch"_s);
    table.Open();
    clearLog();
    int before = 0, after = 0;
    table.BeforeInsert = [&](TDataSet&) { ++before; };
    table.AfterInsert = [&](TDataSet&) { ++after; };
    QString value;
    ASSERT_TRUE(table.InsertNewRecord(u"BELEGNR"_s, value));
    // The counter 4800 of the row with IND2 'R' gives 4801.
    EXPECT_EQ(value, u"4801"_s);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(lastLogged(u"Select f2"_s).sql,
              u"Select f2,w1,w2,w3,w4 from KELODEF where Satzart = \"TI\" and Ind1 = \"BELEG\" "
              u"and ind2 = \"R\" and ind3 = \"RE\""_s);
    EXPECT_EQ(lastLogged(u"Insert"_s).sql,
              u"Insert into BELEG (BELEGNR, BELEGTYP, BELEGART, DATUM, BEMERKUNG) Values "
              u"(:BELEGNR, :BELEGTYP, :BELEGART, :DATUM, :BEMERKUNG)"_s);
    const auto row =
        check(u"select BELEGTYP, BELEGART, DATUM, BEMERKUNG from BELEG where BELEGNR = 4801"_s);
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0].toString(), u"R"_s);
    EXPECT_EQ(row[1].toString(), u"RE"_s);
    // The default "now" is stored as the fixture's now().
    EXPECT_DOUBLE_EQ(row[2].toDateTime(), now());
    EXPECT_EQ(
        check(u"select W3 from KELODEF where IND1 = 'BELEG' and IND2 = 'R'"_s).at(0).toString(),
        u"4801"_s);
}

TEST_F(Numbering, QuotesInRecordKindsStayInsideTheirLiteral) {
    // A definition row whose IND2 is a double quote, range 1..99, last number 5, so the next key
    // is 6.
    run(u"insert into KELODEF (SATZART, IND1, IND2, IND3, F2, W1, W2, W3) values "
        u"('TI', 'BELEG', '\"', 'RE', 'BELEGNR', '1', '99', '5')"_s);
    table.SetTablename(u"BELEG"_s);
    table.Satzarten().CreateParam(ftString, u"BELEGTYP"_s).SetAsString(u"\""_s);
    table.Satzarten().CreateParam(ftString, u"BELEGART"_s).SetAsString(u"RE"_s);
    table.Open();
    QString value;
    ASSERT_TRUE(table.InsertNewRecord(u"BELEGNR"_s, value));
    EXPECT_EQ(value, u"6"_s);
    EXPECT_EQ(count(u"select count(*) from BELEG where BELEGTYP = '\"' and BELEGNR = 6"_s), 1);
    EXPECT_EQ(check(u"select W3 from KELODEF where IND2 = '\"'"_s).at(0).toString(), u"6"_s);
}

// An unknown column and a real column that the definition row does not number are both refused
// before anything is written.
TEST_F(Numbering, WrongKeyFieldIsRefused) {
    openKundenWithRange(u"1041"_s);
    QString value;
    EXPECT_EQ(message([&] { table.InsertNewRecord(u"KEINFELD"_s, value); }), u"KeyFields falsch"_s);
    value.clear();
    // The definition row numbers NR, not PLZ.
    EXPECT_EQ(message([&] { table.InsertNewRecord(u"PLZ"_s, value); }), u"KeyFields falsch"_s);
    EXPECT_EQ(counter(), u"1041"_s);
    EXPECT_FALSE(table.WriteTransaction().Active());
}

// 1500 already exists, so every insert fails on PK_KUNDEN; after the Yes to the question the
// insert is tried several times, each try preceded by a fresh read of the definition row, and the
// last database error is shown as a critical box.
TEST_F(Numbering, FailingInsertIsRetriedThenGivenUpWithTheLastError) {
    table.SetShowMessages(true);
    openKundenWithRange(u"1041"_s);
    run(u"insert into KUNDEN (NR) values (1500)"_s);
    clearLog();
    answers = {mrYes};
    QString value = u"1500"_s;
    EXPECT_FALSE(table.InsertNewRecord(u"NR"_s, value));
    // Several attempts, each after reading the counter again.
    EXPECT_GT(logged(u"Insert"_s).size(), 1u);
    EXPECT_EQ(logged(u"Select f2"_s).size(), logged(u"Insert"_s).size());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, u"Neuen Datensatz anlegen?"_s);
    EXPECT_EQ(seen[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(seen[1].text.contains(u"PK_KUNDEN"_s)) << seen[1].text.toStdString();
    EXPECT_FALSE(table.WriteTransaction().Active());
    // A typed number never moves the counter, so it stays at 1041 after all failed tries.
    EXPECT_EQ(counter(), u"1041"_s);
}

// An exception from AfterInsert reaches the caller, but the row 1042 and the counter update are
// already committed.
TEST_F(Numbering, ErrorAfterTheInsertKeepsTheRow) {
    openKundenWithRange(u"1041"_s);
    table.AfterInsert = [](TDataSet&) { throw Exception(u"Folgefehler"_s); };
    QString value;
    EXPECT_EQ(message([&] { table.InsertNewRecord(u"NR"_s, value); }), u"Folgefehler"_s);
    EXPECT_EQ(count(u"select count(*) from KUNDEN where NR = 1042"_s), 1);
    EXPECT_EQ(counter(), u"1042"_s);
    EXPECT_FALSE(table.WriteTransaction().Active());
}

// Three refusals in turn: the user answers No to the question; inserting is switched off and a
// warning follows; with messages off the same refusal is silent.
TEST_F(Numbering, QuestionsAndRefusals) {
    table.SetShowMessages(true);
    openKundenWithRange(u"1041"_s);
    clearLog();
    answers = {mrNo};
    QString value;
    EXPECT_FALSE(table.InsertNewRecord(u"NR"_s, value));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(seen[0].buttons, 2);

    seen.clear();
    table.SetInsertOption(false);
    EXPECT_FALSE(table.InsertNewRecord(u"NR"_s, value));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, u"Kein Neuanlage möglich !"_s);
    EXPECT_EQ(seen[0].icon, QMessageBox::Warning);

    seen.clear();
    table.SetShowMessages(false);
    EXPECT_FALSE(table.InsertNewRecord(u"NR"_s, value));
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(logged(u"Insert"_s).empty());
    EXPECT_EQ(counter(), u"1041"_s);
}

} // namespace
