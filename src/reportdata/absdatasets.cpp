/*
 * Connects report datasets to the second database kind. Each TfrxABSDataset owns an AbsRecords, a
 * forward-only cursor that runs the owner's selectText on the database found by name and reads
 * rows through that statement. AbsRecords keeps a reference to its owner, so it must not outlive
 * it. Database errors raised while executing or stepping are rethrown with a message naming the
 * dataset. PointAbsComponentsAt rebinds such components in a report to another database.
 */
#include "reportdata/absdatasets.h"

#include "platform/absdb/absdatabase.h"
#include "platform/report/model/report.h"
#include "reportdata/published.h"

namespace quandor {

namespace {

// A forward cursor over one statement of the second database kind.
class AbsRecords : public ReportDataset {
  public:
    explicit AbsRecords(const TfrxABSDataset& owner) : m_owner(owner) {}
    void open() override {
        if (!m_statement) execute();
    }
    void first() override {
        // A forward statement cannot rewind, so first re-executes once the cursor has moved; a
        // fresh statement still at row 0 is reused.
        if (!m_statement || m_recNo > 0) execute();
        m_recNo = 0;
    }
    void next() override {
        // On a closed cursor next just sets eof, yet recNo still counts up.
        guard([&] { m_hasRow = m_statement && m_statement->Next(); });
        ++m_recNo;
    }
    void close() override { m_statement.reset(); }
    bool eof() const override { return !m_hasRow; }
    int recNo() const override { return m_recNo; }
    QStringList fieldNames() const override {
        QStringList names;
        if (m_statement)
            for (const TDbColumn& c : m_statement->Columns())
                names << c.Name;
        return names;
    }
    bool value(const QString& field, Variant& value) const override {
        const int column = m_statement ? m_statement->ColumnIndex(field) : -1;
        if (column < 0) return false;
        // A known column on an exhausted cursor gives Null instead of failing; an unknown name
        // returns false.
        value = m_hasRow ? m_statement->Value(column) : Variant::Null();
        return true;
    }

  private:
    template <typename F> void guard(F&& step) {
        try {
            step();
        } catch (const Exception& e) {
            throw Exception(messageNaming(m_owner.name(), e.message()));
        }
    }
    void execute() {
        guard([&] {
            TABSDatabase* db = TABSDatabase::FindDatabase(m_owner.DatabaseName());
            if (!db || !db->Connected())
                throw Exception(QStringLiteral("die Datenbank \"%1\" ist nicht geöffnet")
                                    .arg(m_owner.DatabaseName()));
            // Assigning releases any earlier statement before the new one runs.
            m_statement = db->NewStatement();
            m_statement->SetSQL(m_owner.selectText());
            m_statement->Execute();
            m_hasRow = m_statement->Next();
        });
    }

    const TfrxABSDataset& m_owner;
    std::unique_ptr<TDbStatement> m_statement;
    bool m_hasRow = false;
    int m_recNo = 0;
};

} // namespace

TfrxABSDataset::TfrxABSDataset(const QString& className)
    : TfrxCustomQuery(className), m_records(std::make_shared<AbsRecords>(*this)) {}

TfrxABSDataset::~TfrxABSDataset() = default;

QString TfrxABSTable::selectText() const {
    QString name = TableName();
    // Double quotes in the name are doubled so it stays one quoted identifier: my"tab gives SELECT
    // * FROM "my""tab".
    return QStringLiteral("SELECT * FROM \"") + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Every TfrxABSDataset among the pages' objects is pointed at databaseName; other components are
// left alone.
void PointAbsComponentsAt(TfrxReport& report, const QString& databaseName) {
    for (TfrxPage* page : report.pages())
        for (TfrxComponent* c : page->objects())
            if (auto* abs = dynamic_cast<TfrxABSDataset*>(c)) abs->SetDatabaseName(databaseName);
}

} // namespace quandor
