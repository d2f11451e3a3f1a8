// Number assignment from KELODEF while two programs take numbers at the same moment.
#include "serverfixture.h"

#include <cstdio>
#include <set>

using namespace quandor;
using namespace quandor::servertest;

namespace {

class Numbers : public ServerTest {};

// Both programs read the same counter and try the same number; the loser reads the counter
// again and takes the next one. Every number is given once, none is skipped, and the counter
// ends at the last one.
TEST_F(Numbers, TwoProgramsTakeEveryNumberOnceUnderContention) {
    exec(u"recreate table MP_NUMMERN (NR integer not null primary key, TEXT varchar(20))"_s);
    exec(u"delete from KELODEF where SATZART = 'TI' and IND1 = 'MP_NUMMERN'"_s);
    exec(u"insert into KELODEF (SATZART, IND1, IND2, IND3, F2, W1, W2, W3) "
         u"values ('TI', 'MP_NUMMERN', '', '', 'NR', '1000', '2999', '1000')"_s);
    constexpr int kEach = 500;
    std::vector<std::unique_ptr<Program>> programs;
    for (int i = 0; i < 2; ++i) {
        programs.push_back(program());
        programs.back()->ok({u"open"_s, u"MP_NUMMERN"_s, u"NR"_s});
    }
    for (auto& p : programs)
        p->send({u"numbers"_s, QString::number(kEach), u"NR"_s});
    std::vector<int> given;
    for (auto& p : programs) {
        const QJsonObject a = p->receive(300000);
        ASSERT_TRUE(a[u"ok"_s].toBool()) << a[u"error"_s].toString().toStdString();
        const QJsonObject v = a[u"value"_s].toObject();
        EXPECT_EQ(strings(v[u"failed"_s]), QStringList());
        std::printf("inserts tried: %d for %d numbers\n", v[u"attempts"_s].toInt(), kEach);
        for (const QString& n : strings(v[u"given"_s]))
            given.push_back(n.toInt());
    }
    ASSERT_EQ(given.size(), 2u * kEach);
    const std::set<int> distinct(given.begin(), given.end());
    EXPECT_EQ(distinct.size(), given.size()) << "a number was given twice";
    EXPECT_EQ(*distinct.begin(), 1001);
    EXPECT_EQ(*distinct.rbegin(), 1000 + 2 * kEach) << "numbers were skipped";
    EXPECT_EQ(count(u"select count(*) from MP_NUMMERN where NR between 1001 and 2000"_s),
              2 * kEach);
    EXPECT_EQ(row(u"select W3 from KELODEF where IND1 = 'MP_NUMMERN'"_s).at(0).toString(),
              QString::number(1000 + 2 * kEach));
}

} // namespace
