// Matchcode conditions, the free filter, and how both combine with the statement's own where
// clause and with a locate.
#include "qtprint.h"
#include "tablefixture.h"

namespace quandor::tabletest {
namespace {

struct McCase {
    const char16_t* specs;
    const char16_t* text;
    const char16_t* want; // Q stands for the double quote
};

class MatchcodeText : public ::testing::TestWithParam<McCase> {};

TEST_P(MatchcodeText, BuildsTheCondition) {
    const McCase& c = GetParam();
    TsTable t;
    QString want = QString::fromUtf16(c.want);
    want.replace(u'Q', u'"');
    EXPECT_EQ(t.BuildMatchcodeCondition(QString::fromUtf16(c.specs), QString::fromUtf16(c.text),
                                        u'-', u';'),
              want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchcodeText,
    ::testing::Values(
        McCase{u"LUU_NAME;ORT", u"mey%-berlin;hamburg",
               u"(Upper (NAME) like QMEY%Q) and ((ORT = QberlinQ) or (ORT = QhamburgQ))"},
        McCase{u"S___PLZ", u"80", u"(PLZ Starting with Q80Q)"},
        McCase{u"CXX_BEMERKUNG", u"Rabatt", u"(BEMERKUNG Containing QRabattQ)"},
        McCase{u"CUL_BEMERKUNG", u"Rabatt", u"(BEMERKUNG Containing QRabattQ)"},
        McCase{u"NAME;ORT=BERLIN", u"MEYER", u"(NAME = QMEYERQ) and (ORT = QBERLINQ)"},
        McCase{u"NAME", u"MEYER-SCHMIDT", u"(NAME = QMEYER|SCHMIDTQ)"},
        McCase{u"NAME;ORT", u"-berlin", u"(ORT = QberlinQ)"},
        McCase{u"NAME;ORT", u"a-b-c", u"(NAME = QaQ) and (ORT = Qb|cQ)"},
        // like without a percent sign; a leading percent sign chooses like
        McCase{u"L___NAME", u"Meyer", u"(NAME like QMeyerQ)"},
        McCase{u"NAME", u"%eyer", u"(NAME like Q%eyerQ)"},
        // letter 3 "L": lower field and value, unless letter 2 asks for upper case
        McCase{u"X_L_NAME", u"MeyER", u"(Lower (NAME) = QmeyerQ)"},
        McCase{u"XUL_NAME", u"MeyER", u"(Lower (NAME) = QMEYERQ)"},
        McCase{u"XU__NAME", u"meyer", u"(NAME = QMEYERQ)"},
        // letters of Latin-1 change case as the database's Upper() does; sharp s stays
        McCase{u"SUU_NAME", u"m\u00fcller", u"(Upper (NAME) Starting with QM\u00dcLLERQ)"},
        McCase{u"X_L_NAME", u"\u00c9LISE STRA\u00dfE",
               u"(Lower (NAME) = Q\u00e9lise stra\u00dfeQ)"},
        // a field with "_" as fourth letter needs a prefix in front
        McCase{u"KND_NR", u"7", u"(NR = Q7Q)"}, McCase{u"XXX_KND_NR", u"7", u"(KND_NR = Q7Q)"},
        McCase{u"NAME", u"O\"NEIL;A\"\"B", u"((NAME = QOQQNEILQ) or (NAME = QAQQQQBQ))"},
        McCase{u"NAME", u"", u""}, McCase{u"", u"MEYER", u""}, McCase{u"NAME;ORT", u"  -  ", u""}));

class Matchcode : public TableTest {
  protected:
    void addPeople() {
        run(u"insert into KUNDEN (NR, NAME, ORT) values (101, 'MEYER', 'AACHEN')"_s);
        run(u"insert into KUNDEN (NR, NAME, ORT) values (102, 'MEYER', 'BERLIN')"_s);
        run(u"insert into KUNDEN (NR, NAME, ORT) values (103, 'MEYER', 'CELLE')"_s);
        run(u"insert into KUNDEN (NR, NAME, ORT) values (104, 'MEYERHOFF', 'AACHEN')"_s);
        run(u"insert into KUNDEN (NR, NAME, ORT) values (105, 'O\"NEIL', 'DUBLIN')"_s);
    }
    std::vector<int> allNr() {
        std::vector<int> out;
        table.First();
        if (table.IsEmpty()) return out;
        do {
            out.push_back(nr());
        } while (table.MoveBy(1) == 1);
        return out;
    }
};

TEST_F(Matchcode, NewTextRereadsAndShowsTheFirstFoundRecord) {
    addPeople();
    table.SetTablename(u"KUNDEN"_s);
    table.SetMatchcodeKeyfields(u"LUU_NAME;ORT"_s);
    table.Open();
    table.Last();
    clearLog();
    table.SetMatchcode(QString(), u"mey%-BERLIN;CELLE"_s);
    EXPECT_EQ(readTexts(), QStringList{u"Select * from KUNDEN where ((Upper (NAME) like \"MEY%\") "
                                       u"and ((ORT = \"BERLIN\") or (ORT = \"CELLE\"))) "
                                       u"order by NR"_s});
    EXPECT_EQ(nr(), 102);
    EXPECT_EQ(allNr(), (std::vector<int>{102, 103}));
    // the same text again only stores the matchcode fields
    clearLog();
    table.SetMatchcode(u"NAME"_s, u"mey%-BERLIN;CELLE"_s);
    EXPECT_TRUE(reads().empty());
    EXPECT_EQ(table.MatchcodeKeyfields(), u"NAME"_s);
    // an empty text removes the restriction
    table.SetMatchcode(QString(), QString());
    EXPECT_EQ(allNr().size(), 105u);
}

// The text typed in lower case finds the row through Upper() of a WIN1252 and of a UTF8
// column: every Latin-1 letter is upper-cased as the database does it.
TEST_F(Matchcode, UpperCaseAgreesWithTheDatabaseForLatin1Letters) {
    run(u"create table NAMEN (NR integer not null primary key, W varchar(80), "
        u"U varchar(80) character set UTF8)"_s);
    QString letters = u"abcdefghijklmnopqrstuvwxyz"_s;
    for (char16_t c = 0xdf; c <= 0xff; ++c)
        if (c != 0xf7) letters += QChar(c);
    // s and z with caron, oe; not the micro sign, whose upper case in UTF8 is Greek
    for (char16_t c : {0x161, 0x17e, 0x153})
        letters += QChar(c);
    const std::vector<QString> words = {u"m\u00fcller"_s, u"\u00e4pfel \u00f6l \u00fcbel"_s,
                                        u"\u00e9lise \u00e8ve"_s, u"stra\u00dfe"_s, letters};
    for (size_t i = 0; i < words.size(); ++i)
        run(u"insert into NAMEN values (%1, '%2', '%2')"_s.arg(i + 1).arg(words[i]));
    table.SetSQLText(u"select * from NAMEN order by NR"_s);
    table.Open();
    for (const QString& column : {u"W"_s, u"U"_s})
        for (size_t i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(column.toStdString() + " " + std::to_string(i));
            table.SetMatchcode(u"XUU_"_s + column, words[i]);
            ASSERT_FALSE(table.IsEmpty());
            EXPECT_EQ(nr(), static_cast<int>(i + 1));
        }
}

TEST_F(Matchcode, DoubleQuoteInTheTextFindsTheRow) {
    addPeople();
    table.SetTablename(u"KUNDEN"_s);
    table.SetMatchcodeKeyfields(u"NAME"_s);
    table.Open();
    clearLog();
    table.SetMatchcode(QString(), u"O\"NEIL"_s);
    EXPECT_EQ(readTexts(),
              QStringList{u"Select * from KUNDEN where ((NAME = \"O\"\"NEIL\")) order by NR"_s});
    EXPECT_EQ(allNr(), std::vector<int>{105});
    EXPECT_TRUE(table.Active());
}

TEST_F(Matchcode, FilterIsSqlAndFollowsItsSwitch) {
    table.SetTablename(u"KUNDEN"_s);
    table.SetFilterText(u"ORT = 'Berlin'"_s);
    table.SetFiltered(true); // closed: only stored
    table.Open();
    EXPECT_EQ(readTexts().last(), u"Select * from KUNDEN where (ORT = 'Berlin') order by NR"_s);
    const std::vector<int> berlin = allNr();
    ASSERT_EQ(berlin.size(), 12u); // NR 8, 16, ..., 96
    for (int n : berlin)
        EXPECT_EQ(n % 8, 0);
    clearLog();
    table.SetFilterText(u"ORT = 'Berlin'"_s); // unchanged: nothing
    EXPECT_TRUE(reads().empty());
    table.SetFiltered(false);
    EXPECT_EQ(readTexts(), QStringList{u"Select * from KUNDEN order by NR"_s});
    EXPECT_EQ(allNr().size(), 100u);
    table.SetFilterText(u"ORT = 'Köln'"_s); // not filtered: no re-read needed for the result
    EXPECT_EQ(allNr().size(), 100u);
    table.SetFiltered(true);
    EXPECT_EQ(allNr().size(), 13u); // NR 3, 11, ..., 99
    EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"Köln"_s);
}

TEST_F(Matchcode, FilterSurvivesAMatchcodeChangeAndALocate) {
    table.SetTablename(u"KUNDEN"_s);
    table.SetMatchcodeKeyfields(u"C___NAME"_s);
    table.SetFilterText(u"ORT = 'Berlin'"_s);
    table.SetFiltered(true);
    table.Open();
    table.SetMatchcode(QString(), u"00000"_s); // NR 1 to 99
    EXPECT_TRUE(readTexts().last().contains(u"(ORT = 'Berlin')"_s));
    EXPECT_EQ(allNr().size(), 12u);
    // a locate rebuilds the conditions: the filter and the matchcode stay
    EXPECT_FALSE(table.Locate(u"NR"_s, 41, 0));
    EXPECT_EQ(nr(), 48);
    EXPECT_TRUE(readTexts().last().contains(u"(ORT = 'Berlin')"_s));
    EXPECT_TRUE(readTexts().last().contains(u"Containing"_s));
    int count = 1;
    while (table.MoveBy(1) == 1) {
        EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"Berlin"_s);
        ++count;
    }
    EXPECT_EQ(count, 7); // 48 .. 96
}

TEST_F(Matchcode, OwnWhereClauseWithOrIsBracketedBeforeTheConditions) {
    table.SetSQLText(u"Select * from KUNDEN where NR < 5 or NR > 95 order by NR"_s);
    table.Satzarten().CreateParam(ftString, u"SATZART"_s).SetAsString(u"KU"_s);
    table.SetBufferchunks(1); // raised to twice the grid's rows
    showInGrid(2);
    table.Open();
    EXPECT_EQ(readTexts().last(), u"Select * from KUNDEN where (NR < 5 or NR > 95) and "
                                  u"(SATZART = :SATZART) order by NR"_s);
    table.Last();
    EXPECT_EQ(readTexts().last(), u"Select * from KUNDEN where (NR < 5 or NR > 95) and "
                                  u"(SATZART = :SATZART) order by NR desc"_s);
    // backwards to the start and forwards to the end: each row once, turns through pages
    std::vector<int> back{nr()};
    while (table.MoveBy(-1) == -1)
        back.push_back(nr());
    EXPECT_EQ(back, (std::vector<int>{100, 99, 98, 97, 96, 4, 3, 2, 1}));
    std::vector<int> fwd{nr()};
    while (table.MoveBy(1) == 1)
        fwd.push_back(nr());
    EXPECT_EQ(fwd, (std::vector<int>{1, 2, 3, 4, 96, 97, 98, 99, 100}));
    bool paged = false;
    for (const QString& s : readTexts())
        if (s.contains(u"P$O$NR"_s)) {
            paged = true;
            EXPECT_TRUE(s.contains(u"where (NR < 5 or NR > 95) and (SATZART = :SATZART) and"_s))
                << s.toStdString();
        }
    EXPECT_TRUE(paged) << readTexts().join(u'\n').toStdString();
}

TEST_F(Matchcode, LocateOnTwoKeysLandsOnTheLocatedRow) {
    addPeople();
    table.SetSQLText(u"Select * from KUNDEN order by NAME, ORT"_s);
    table.Open();
    clearLog();
    EXPECT_TRUE(table.Locate(u"NAME;ORT"_s, VarArrayOf({u"MEYER"_s, u"BERLIN"_s}), 0));
    ASSERT_EQ(reads().size(), 1u);
    EXPECT_EQ(reads()[0].sql,
              u"Select * from KUNDEN where ((NAME >  :L$O$NAME)  or (ORT >=  :L$O$ORT and "
              u"NAME =  :L$O$NAME) ) order by NAME, ORT"_s);
    EXPECT_EQ(param(reads()[0], u"L$O$NAME"_s), u"MEYER"_s);
    EXPECT_EQ(param(reads()[0], u"L$O$ORT"_s), u"BERLIN"_s);
    EXPECT_EQ(nr(), 102);
    EXPECT_EQ(table.FieldByName(u"ORT"_s).AsString(), u"BERLIN"_s);
    table.Next();
    EXPECT_EQ(nr(), 103);
    table.Prior();
    table.Prior();
    EXPECT_EQ(nr(), 101); // MEYER/AACHEN lies before
    // a value between two rows lands on the next one; a single key compares with ">="
    EXPECT_FALSE(table.Locate(u"NAME;ORT"_s, VarArrayOf({u"MEYER"_s, u"BONN"_s}), 0));
    EXPECT_EQ(nr(), 103);
    clearLog();
    EXPECT_TRUE(table.Locate(u"NAME"_s, u"MEYERHOFF"_s, 0));
    EXPECT_EQ(reads()[0].sql,
              u"Select * from KUNDEN where ((NAME >=  :L$O$NAME) ) order by NAME"_s);
    EXPECT_EQ(nr(), 104);
}

} // namespace
} // namespace quandor::tabletest
