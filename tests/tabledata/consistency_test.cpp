// Scrolling a table with duplicate keys through a small window must show every row exactly
// once, in the order of the plain statement, whatever way the window was filled.
#include "tablefixture.h"

#include "platform/rtl/datetime.h"

#include <functional>
#include <map>
#include <random>
#include <set>

namespace quandor::tabletest {
namespace {

struct Config {
    int gridRows;
    int bufferchunks;
};

// The sort keys of a table: their columns, the values of key group g, and whether the table
// has large key groups or only groups of 1 to 4 rows (then memory stays within
// Bufferchunks + 5 records).
struct Keys {
    const char* name;
    int dialect;
    const char16_t* columns;
    QStringList names;
    std::function<std::vector<Variant>(int g)> values;
    bool largeGroups;
};

Variant date(int days) {
    return Variant::fromDateTime(EncodeDate(2001, 1, 1) + days);
}

const std::vector<Keys>& keyKinds() {
    static const std::vector<Keys> kinds = {
        {"Integer",
         1,
         u"K integer not null",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {g}; },
         true},
        // the first (large) group holds the NULLs
        {"NullableDate",
         1,
         u"K date",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {g == 0 ? Variant::Null() : date(g)}; },
         true},
        // NULL, then the empty text: one group in memory
        {"NullableText",
         1,
         u"K varchar(12)",
         {u"K"_s},
         [](int g) -> std::vector<Variant> {
             if (g == 0) return {Variant::Null()};
             if (g == 1) return {QString()};
             return {u"T%1"_s.arg(g, 5, 10, QChar(u'0'))};
         },
         true},
        {"NullableFirstOfTwo",
         1,
         u"K integer, K2 integer not null",
         {u"K"_s, u"K2"_s},
         [](int g) -> std::vector<Variant> {
             if (g < 12) return {Variant::Null(), g % 5 * 10 + g / 5};
             return {g / 3, g % 3};
         },
         true},
        {"Numeric9_2",
         1,
         u"K numeric(9,2)",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {g * 1.25 - 400}; },
         false},
        {"Decimal18_4",
         3,
         u"K decimal(18,4)",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {1000000.0125 + g * 0.0125}; },
         false},
        {"Dialect1Double",
         1,
         u"K decimal(18,4)",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {g * 0.1}; },
         false},
        {"Bigint",
         3,
         u"K bigint",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {qint64(g) * 10000000000LL}; },
         false},
        {"DateOnly",
         3,
         u"K date",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {date(g)}; },
         false},
        {"Time",
         3,
         u"K time",
         {u"K"_s},
         [](int g) -> std::vector<Variant> { return {Variant::fromDateTime(g * 61.0 / 86400.0)}; },
         false},
    };
    return kinds;
}

// Key values as the test compares them: NULL and the empty text alike, numbers rounded.
QString keyText(const Variant& v) {
    if (v.isNullOrUnassigned()) return {};
    switch (v.type()) {
    case VarType::Double:
    case VarType::DateTime:
        return QString::number(v.toDouble(), 'f', 6);
    default:
        return v.toString();
    }
}

class Consistency : public ::testing::TestWithParam<std::tuple<int, Config>> {
  protected:
    const Keys& keys() const { return keyKinds()[static_cast<size_t>(std::get<0>(GetParam()))]; }
    const Config& config() const { return std::get<1>(GetParam()); }

    void SetUp() override {
        file = std::make_unique<testdb::TempDatabase>(testdb::TempDatabase::Content::Empty, 0,
                                                      keys().dialect);
        db = std::make_unique<TpFIBDatabase>();
        db->setDatabaseName(file->path());
        db->setSQLDialect(keys().dialect);
        db->Open();
        const QString list = keys().names.join(u", "_s);
        db->ExecuteImmediate(u"create table DUPS (V integer not null primary key, %1, "
                             u"T varchar(20))"_s.arg(QString::fromUtf16(keys().columns)));
        db->ExecuteImmediate(u"create index DUPS_K on DUPS (%1)"_s.arg(list));
        db->ExecuteImmediate(u"create descending index DUPS_K_DESC on DUPS (%1)"_s.arg(list));
        // Groups of 1 to 4 rows, and (with large groups) large ones at the start, in the
        // middle and at the end; rows are inserted out of key order so that groups are not
        // stored together.
        std::mt19937 rnd(4711);
        std::vector<int> groups;
        int g = 0;
        const auto group = [&](int size) {
            for (int i = 0; i < size; ++i)
                groups.push_back(g);
            ++g;
        };
        const bool large = keys().largeGroups;
        group(large ? 40 : 3);
        while (groups.size() < 1500)
            group(1 + static_cast<int>(rnd() % 4));
        bigGroup = g;
        group(large ? 60 : 4);
        while (groups.size() < 2960)
            group(1 + static_cast<int>(rnd() % 4));
        group(large ? 45 : 2);
        std::shuffle(groups.begin(), groups.end(), rnd);
        TpFIBTransaction tr(db.get());
        tr.StartTransaction();
        TFIBQuery ins(db.get(), &tr);
        ins.setSQL(u"insert into DUPS (V, %1, T) values (:V, :%2, :T)"_s.arg(
            list, keys().names.join(u", :"_s)));
        for (size_t i = 0; i < groups.size(); ++i) {
            ins.ParamByName(u"V"_s).setValue(static_cast<int>(i));
            const auto values = keys().values(groups[i]);
            for (int k = 0; k < keys().names.size(); ++k)
                ins.ParamByName(keys().names[k]).setValue(values[static_cast<size_t>(k)]);
            ins.ParamByName(u"T"_s).setValue(u"Zeile %1"_s.arg(i));
            ins.ExecQuery();
        }
        tr.Commit();

        // the same statement run plainly
        const QString sql = u"select * from DUPS order by %1"_s.arg(list);
        tr.StartTransaction();
        TFIBQuery q(db.get(), &tr);
        q.setSQL(sql);
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            plainV.push_back(q.FieldByName(u"V"_s).AsInteger());
            QStringList parts;
            for (const QString& k : keys().names)
                parts << keyText(q.FieldByName(k).AsVariant());
            plainK.push_back(parts.join(u'|'));
        }
        tr.Commit();
        ASSERT_EQ(plainV.size(), groups.size());
        for (size_t i = 0; i < plainV.size(); ++i) {
            indexOfV[plainV[i]] = static_cast<int>(i);
            groupOfV[static_cast<int>(i)] = groups[i];
        }

        table.SetDatabase(db.get());
        table.SetSQLText(sql);
        table.SetBufferchunks(config().bufferchunks);
        source = std::make_unique<TDataSource>(&table);
        grid = std::make_unique<GridLink>(*source, config().gridRows);
        table.Open();
        db->StatementLog().setActive(true);
    }
    void TearDown() override {
        table.Close();
        grid.reset();
        source.reset();
    }

    int v() const { return table.FieldByName(u"V"_s).AsInteger(); }
    QString k() const {
        QStringList parts;
        for (const QString& name : keys().names)
            parts << keyText(table.FieldByName(name).AsVariant());
        return parts.join(u'|');
    }
    QString keyOfGroup(int g) const {
        QStringList parts;
        for (const Variant& value : keys().values(g))
            parts << keyText(value);
        return parts.join(u'|');
    }
    // Locates key group g: the table stands on the group's first row.
    void locateGroup(int g) {
        const auto values = keys().values(g);
        table.Locate(keys().names.join(u';'), values.size() == 1 ? values[0] : VarArrayOf(values),
                     0);
        ASSERT_EQ(k(), keyOfGroup(g));
        pos = firstOf(k());
    }
    // Moves by one; the row reached must carry the key of the neighbouring row. Within a key
    // group the engine returns rows in storage order whichever way it reads, so a group read
    // backwards shows in the opposite order: only keys are compared step by step.
    void step(int dir) {
        const int moved = table.MoveBy(dir);
        ASSERT_EQ(moved, dir) << "at row " << pos;
        pos += dir;
        ASSERT_EQ(k(), plainK[static_cast<size_t>(pos)])
            << "row " << pos << " V " << v() << " moving " << dir;
        maxMemory = std::max(maxMemory, table.MemoryRecordCount());
    }

    // Goes back to the row with value `target` after a jump: locate its key, then walk.
    void returnTo(int target) {
        ASSERT_NO_FATAL_FAILURE(locateGroup(groupOfV.at(target)));
        while (v() != target)
            ASSERT_NO_FATAL_FAILURE(step(1));
    }

    // Every row exactly once, keys in the order of the plain statement.
    void expectSameRows(const std::vector<int>& seen) {
        ASSERT_EQ(seen.size(), plainV.size());
        std::set<int> distinct;
        for (size_t i = 0; i < seen.size(); ++i) {
            ASSERT_TRUE(distinct.insert(seen[i]).second) << "V " << seen[i] << " twice";
            ASSERT_EQ(plainK[static_cast<size_t>(indexOfV.at(seen[i]))], plainK[i])
                << "row " << i << " V " << seen[i];
        }
    }

    // A locate reads a key group in forward order. Going backwards, the table is left only
    // where a group is complete and re-entered at that group's first row.
    void disturb(int dir, int count, std::mt19937& rnd) {
        const int here = v();
        const QString key = k();
        int kind = count % 5;
        const bool groupStart = pos == 0 || plainK[static_cast<size_t>(pos - 1)] != key;
        if (dir < 0 && (kind == 2 || kind == 3) && !groupStart) kind = 0;
        // A refresh reads the current record's group forwards: going backwards that keeps the
        // order only for a group of one row.
        const bool single = groupStart && (pos + 1 == static_cast<int>(plainK.size()) ||
                                           plainK[static_cast<size_t>(pos + 1)] != key);
        if (dir < 0 && kind == 4 && !single) kind = 0;
        const auto comeBack = [&] {
            if (dir > 0) return returnTo(here);
            locateGroup(groupOfV.at(here));
        };
        switch (kind) {
        case 0: // a turn
        case 1: {
            const int t = 1 + static_cast<int>(rnd() % 30);
            int done = 0;
            for (; done < t && (dir > 0 ? pos > 0 : pos < static_cast<int>(plainV.size()) - 1);
                 ++done)
                ASSERT_NO_FATAL_FAILURE(step(-dir));
            for (int i = 0; i < done; ++i)
                ASSERT_NO_FATAL_FAILURE(step(dir));
            break;
        }
        case 2: // jump to the far end and come back
            dir > 0 ? table.Last() : table.First();
            ASSERT_NO_FATAL_FAILURE(comeBack());
            break;
        case 3: // a locate into the large group, then back
            ASSERT_NO_FATAL_FAILURE(locateGroup(bigGroup));
            for (int i = 0; i < 35; ++i)
                ASSERT_NO_FATAL_FAILURE(step(1));
            for (int i = 0; i < 50; ++i)
                ASSERT_NO_FATAL_FAILURE(step(-1));
            ASSERT_NO_FATAL_FAILURE(comeBack());
            break;
        case 4: // the table read again where it stands
            table.Refresh();
            break;
        }
        ASSERT_EQ(k(), key);
        if (dir > 0 || kind < 2 || kind == 4) {
            ASSERT_EQ(v(), here);
        }
    }

    int firstOf(const QString& key) const {
        for (size_t i = 0; i < plainK.size(); ++i)
            if (plainK[i] == key) return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<testdb::TempDatabase> file;
    std::unique_ptr<TpFIBDatabase> db;
    TsTable table;
    std::unique_ptr<TDataSource> source;
    std::unique_ptr<GridLink> grid;
    std::vector<int> plainV;
    std::vector<QString> plainK;
    std::map<int, int> indexOfV, groupOfV;
    int bigGroup = 0;
    int maxMemory = 0;
    int pos = 0; // index of the current row in the plain statement's order
};

TEST_P(Consistency, EveryRowOnceInOrderEachWay) {
    std::mt19937 rnd(17);
    const int n = static_cast<int>(plainV.size());
    int disturbances = 0;
    // forward to the end
    pos = 0;
    ASSERT_EQ(k(), plainK[0]);
    std::vector<int> seen{v()};
    while (true) {
        if (rnd() % 97 == 0) {
            ASSERT_NO_FATAL_FAILURE(disturb(1, disturbances++, rnd));
        }
        table.Next();
        if (table.Eof()) break;
        ++pos;
        seen.push_back(v());
        ASSERT_LT(pos, n);
        ASSERT_EQ(k(), plainK[static_cast<size_t>(pos)]) << "forward, row " << pos;
    }
    ASSERT_NO_FATAL_FAILURE(expectSameRows(seen));
    EXPECT_GE(disturbances, 20);

    // and back to the start
    table.Last();
    pos = n - 1;
    std::vector<int> back{v()};
    while (true) {
        if (rnd() % 97 == 0) {
            ASSERT_NO_FATAL_FAILURE(disturb(-1, disturbances++, rnd));
        }
        table.Prior();
        if (table.Bof()) break;
        --pos;
        back.push_back(v());
        ASSERT_GE(pos, 0);
        ASSERT_EQ(k(), plainK[static_cast<size_t>(pos)]) << "backward, row " << pos;
    }
    std::reverse(back.begin(), back.end());
    ASSERT_NO_FATAL_FAILURE(expectSameRows(back));

    // memory stays bounded: at most the largest group and a window beyond it; with small
    // groups the window alone
    if (keys().largeGroups)
        EXPECT_LE(maxMemory, 60 + table.Bufferchunks() + 6);
    else
        EXPECT_LE(maxMemory, table.Bufferchunks() + 5);
    std::printf("statements: %zu, largest memory: %d\n", db->StatementLog().Entries().size(),
                maxMemory);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Consistency,
    ::testing::Combine(::testing::Range(0, static_cast<int>(keyKinds().size())),
                       ::testing::Values(Config{3, 6}, Config{5, 20}, Config{11, 22})),
    [](const auto& info) {
        const Config& c = std::get<1>(info.param);
        return std::string(keyKinds()[static_cast<size_t>(std::get<0>(info.param))].name) + "Grid" +
               std::to_string(c.gridRows) + "Chunks" + std::to_string(c.bufferchunks);
    });

} // namespace
} // namespace quandor::tabletest
