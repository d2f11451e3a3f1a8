// Scrolling a table with duplicate keys through a small window must show every row exactly
// once, in the order of the plain statement, whatever way the window was filled.
#include "tablefixture.h"

#include <map>
#include <random>
#include <set>

namespace quandor::tabletest {
namespace {

struct Config {
    int gridRows;
    int bufferchunks;
};

class Consistency : public TableTest, public ::testing::WithParamInterface<Config> {
  protected:
    Consistency() : TableTest(0) {}

    void SetUp() override {
        run(u"create table DUPS (V integer not null primary key, K integer not null, "
            u"T varchar(20))"_s);
        run(u"create index DUPS_K on DUPS (K)"_s);
        run(u"create descending index DUPS_K_DESC on DUPS (K)"_s);
        // Groups of 1 to 4 rows, and large groups at the start, in the middle and at the end;
        // rows are inserted out of key order so that groups are not stored together.
        std::mt19937 rnd(4711);
        std::vector<int> keys;
        int k = 0;
        const auto group = [&](int size) {
            for (int i = 0; i < size; ++i)
                keys.push_back(k);
            ++k;
        };
        group(40);
        while (keys.size() < 1500)
            group(1 + static_cast<int>(rnd() % 4));
        bigKey = k;
        group(60);
        while (keys.size() < 2960)
            group(1 + static_cast<int>(rnd() % 4));
        group(45);
        std::shuffle(keys.begin(), keys.end(), rnd);
        TpFIBTransaction tr(db.get());
        tr.StartTransaction();
        TFIBQuery ins(db.get(), &tr);
        ins.setSQL(u"insert into DUPS (V, K, T) values (:V, :K, :T)"_s);
        for (size_t i = 0; i < keys.size(); ++i) {
            ins.ParamByName(u"V"_s).setValue(static_cast<int>(i));
            ins.ParamByName(u"K"_s).setValue(keys[i]);
            ins.ParamByName(u"T"_s).setValue(u"Zeile %1"_s.arg(i));
            ins.ExecQuery();
        }
        tr.Commit();

        // the same statement run plainly
        tr.StartTransaction();
        TFIBQuery q(db.get(), &tr);
        q.setSQL(u"select * from DUPS order by K"_s);
        for (q.ExecQuery(); !q.Eof(); q.Next()) {
            plainV.push_back(q.FieldByName(u"V"_s).AsInteger());
            plainK.push_back(q.FieldByName(u"K"_s).AsInteger());
        }
        tr.Commit();
        ASSERT_EQ(plainV.size(), keys.size());
        for (size_t i = 0; i < plainV.size(); ++i)
            indexOfV[plainV[i]] = static_cast<int>(i);

        table.SetSQLText(u"select * from DUPS order by K"_s);
        table.SetBufferchunks(GetParam().bufferchunks);
        showInGrid(GetParam().gridRows);
        table.Open();
        clearLog();
    }

    int v() const { return table.FieldByName(u"V"_s).AsInteger(); }
    int k() const { return table.FieldByName(u"K"_s).AsInteger(); }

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
        const int key = plainK[static_cast<size_t>(indexOfV[target])];
        table.Locate(u"K"_s, key, 0);
        ASSERT_EQ(k(), key);
        pos = firstOf(key);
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
        const int key = k();
        int kind = count % 4;
        const bool groupStart = pos == 0 || plainK[static_cast<size_t>(pos - 1)] != key;
        if (dir < 0 && kind >= 2 && !groupStart) kind = 0;
        const auto comeBack = [&] {
            if (dir > 0) return returnTo(here);
            table.Locate(u"K"_s, key, 0);
            pos = firstOf(key);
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
            table.Locate(u"K"_s, bigKey, 0);
            ASSERT_EQ(k(), bigKey);
            pos = firstOf(bigKey);
            for (int i = 0; i < 35; ++i)
                ASSERT_NO_FATAL_FAILURE(step(1));
            for (int i = 0; i < 50; ++i)
                ASSERT_NO_FATAL_FAILURE(step(-1));
            ASSERT_NO_FATAL_FAILURE(comeBack());
            break;
        }
        ASSERT_EQ(k(), key);
        if (dir > 0 || kind < 2) {
            ASSERT_EQ(v(), here);
        }
    }

    int firstOf(int key) const {
        for (size_t i = 0; i < plainK.size(); ++i)
            if (plainK[i] == key) return static_cast<int>(i);
        return -1;
    }

    std::vector<int> plainV, plainK;
    std::map<int, int> indexOfV;
    int bigKey = 0;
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

    // memory stays bounded: at most the largest group and a window beyond it
    EXPECT_LE(maxMemory, 60 + table.Bufferchunks() + 6);
    std::printf("statements: %zu, largest memory: %d\n", reads().size(), maxMemory);
}

INSTANTIATE_TEST_SUITE_P(Windows, Consistency,
                         ::testing::Values(Config{3, 6}, Config{5, 20}, Config{11, 22}),
                         [](const auto& info) {
                             return "Grid" + std::to_string(info.param.gridRows) + "Chunks" +
                                    std::to_string(info.param.bufferchunks);
                         });

} // namespace
} // namespace quandor::tabletest
