/*
 * Report table and query components that hand a TsTable to the band engine. The attributes hold
 * the stored form; beforeStartReport resolves the connection, copies table name, SQL and
 * parameters into the table, and links a master that is a report table or query through a private
 * TDataSource, or else remembers the master's name for runMaster. joinRun creates a TRun that the
 * run's dataset list keeps while the component holds it weakly, so parameter expressions are
 * evaluated only while that run lives. The engine reads through SDatasetRecords, which refreshes
 * run parameters before opening or returning to the top, while TsxTable takes query parameters
 * from the master record whenever the master moves.
 */
#include "reportdata/sdataset.h"

#include "platform/report/model/report.h"
#include "platform/report/script/script.h"
#include "reportdata/sdatabase.h"

namespace quandor {

namespace {

// The master side of "detail=master" pairs, joined by ";".
QString masterNames(const QString& pairs) {
    // Example: "A=B; C" gives "B;C": the first pair's part after "=" is "B", and " C" has no "=",
    // so the pair itself, trimmed, is taken.
    QStringList names;
    for (const QString& pair : pairs.split(u';', Qt::SkipEmptyParts)) {
        const QString master = pair.section(u'=', 1).trimmed();
        names << (master.isEmpty() ? pair.trimmed() : master);
    }
    return names.join(u';');
}

// The name is looked up only for an error: the band engine steps through here on every row.
template <typename Named, typename F> void namingErrors(const Named& component, F&& step) {
    // Only Exception is caught and rethrown with the component's name; any other exception type
    // passes through unchanged.
    try {
        step();
    } catch (const Exception& e) {
        throw Exception(messageNaming(component.name(), e.message()));
    }
}

// The records of a report table or query as the band engine reads them: forward, with
// errors naming the component.
class SDatasetRecords : public TDataSetReportDataset {
  public:
    // Holds references only: the owner and its table must stay alive as long as these records are
    // read.
    SDatasetRecords(TfrxSDataset& owner, TsTable& table)
        : TDataSetReportDataset(table), m_owner(owner), m_table(table) {}
    // Parameters are set again before the table opens, so the first fetch already uses the run's
    // current values.
    void open() override {
        namingErrors(m_owner, [&] {
            m_owner.refreshRunParams();
            if (!m_table.Active()) m_table.Open();
        });
    }
    // Three cases: a closed table is opened, an open table away from the top goes to First, and an
    // open table already at Bof is left alone. refreshRunParams may itself call First when
    // parameter values changed.
    void first() override {
        namingErrors(m_owner, [&] {
            m_owner.refreshRunParams();
            // an opened (or master-refreshed) table already stands on its first record
            if (!m_table.Active())
                m_table.Open();
            else if (!m_table.Bof())
                m_table.First();
        });
        // Reset only after the step succeeds; a thrown error leaves the previous record number.
        m_recNo = 0;
    }
    void next() override {
        namingErrors(m_owner, [&] { m_table.Next(); });
        ++m_recNo;
    }

  private:
    TfrxSDataset& m_owner;
    TsTable& m_table;
};

// The type must match as well as the value, so a parameter whose value changed type counts as
// changed and the table reads again.
bool sameValue(const Variant& a, const Variant& b) {
    return a.type() == b.type() && a == b;
}

// Stored type names may carry the "ft" prefix or not: "ftInteger" and "Integer" both reach
// FieldTypeFromName as "Integer".
TFieldType paramType(const QString& storedName) {
    QString n = storedName.trimmed();
    if (n.startsWith(QLatin1String("ft"))) n = n.mid(2);
    return FieldTypeFromName(n);
}

} // namespace

// Created by joinRun and kept by the run's list; the component reaches it only through a weak
// pointer.
struct TfrxSDataset::TRun {
    TRun(ScriptHost& host, ReportDataSetList& datasets) : context(&host), datasets(datasets) {}
    ScriptContext context;
    ReportDataSetList& datasets;
    // Keyed by the expression text, so a parameter read on every refresh is parsed only on its
    // first evaluation in a run.
    QHash<QString, ScriptExpression> expressions; // parsed once per run
};

// ---------------------------------------------------------------- query dataset

void TsxTable::DoBeforeOpen() {
    // Master values are taken before the open, so the first fetch already reads with them.
    TsTable::DoBeforeOpen();
    MasterChanged(nullptr);
}

// Does nothing unless the master dataset exists and is active and both MasterFields and
// Detailfields are set. Each parameter then takes type and value from the master field of the same
// name, and an open table fetches from the top again.
void TsxTable::MasterChanged(TDataLink*) {
    TDataSource* source = MasterSource();
    if (!source || !source->DataSet() || !source->DataSet()->Active()) return;
    if (MasterFields.isEmpty() || Detailfields().isEmpty()) return;
    const TDataSet& master = *source->DataSet();
    try {
        for (TParam& p : Params()) {
            const TField& f = master.FieldByName(p.Name);
            p.DataType = f.DataType();
            // A null master field becomes an explicit Null parameter rather than the field's
            // value.
            p.SetValue(f.IsNull() ? Variant::Null() : f.Value());
        }
        if (Active()) {
            FetchFirst();
            RefreshBuffers();
        }
    } catch (const Exception& e) {
        // With no owner name set the error passes unchanged; otherwise it is rethrown naming the
        // report component.
        if (m_ownerName.isEmpty()) throw;
        throw Exception(messageNaming(m_ownerName, e.message()));
    }
}

// ---------------------------------------------------------------- shared part

TfrxSDataset::TfrxSDataset(const QString& className, std::unique_ptr<TsTable> table)
    : TfrxCustomQuery(className), m_table(std::move(table)),
      m_records(std::make_shared<SDatasetRecords>(*this, *m_table)), m_scriptObject(*this, *this) {}

TfrxSDataset::~TfrxSDataset() {
    // Deregisters, so the database component does not call databaseRemoved on a destroyed dataset.
    if (m_database) m_database->removeUser(this);
}

// The attribute holds only the name; an absent attribute means the default connection when the
// report starts.
void TfrxSDataset::SetDatabase(TfrxSDatabase* database) {
    if (database)
        setProp(QStringLiteral("Database"), database->name());
    else
        removeProp(QStringLiteral("Database"));
    // Changes the connection at once as well.
    chooseConnection(database);
}

void TfrxSDataset::databaseRemoved(TfrxSDatabase* database) {
    // Only the component's own connection matters. The table is closed before chooseConnection
    // switches it to the default.
    if (database != m_database) return;
    if (m_table->Active()) m_table->Close();
    chooseConnection(nullptr);
}

// Keeps two things in step: the user registration with the database component (moved only when the
// component changes) and the table's connection, which is the component's connection or else the
// current package's default, possibly nullptr.
void TfrxSDataset::chooseConnection(TfrxSDatabase* database) {
    if (m_database != database) {
        if (m_database) m_database->removeUser(this);
        m_database = database;
        if (m_database) m_database->addUser(this);
    }
    TpFIBDatabase* connection = nullptr;
    if (database)
        connection = &database->Connection();
    else if (TfrxSComponents* package = TfrxSComponents::Current())
        connection = package->DefaultDatabase();
    if (m_table->Database() != connection) {
        // Closed before the switch so no open cursor stays on the old connection.
        if (m_table->Active()) m_table->Close(); // read again when the report asks
        m_table->SetDatabase(connection);
    }
    // Only classes whose setsConnectionMark returns true keep the mark; for a TfrxSTable
    // HasConnection stays false.
    if (setsConnectionMark()) m_hasConnection = connection != nullptr;
}

void TfrxSDataset::SetSQL(const QString& text) {
    // Both the attribute and the table's SQL text are set, so the stored form and the live table
    // agree.
    setSql(text);
    m_table->SetSQLText(text);
}

// Example: true removes the attribute, so a later boolProp with default true reads true; false is
// written out.
void TfrxSDataset::setTrueDefault(const QString& name, bool value) {
    if (value)
        removeProp(name);
    else
        setBoolProp(name, false);
}

// No name means the default connection (nullptr). Without a report the current component is kept.
// A name that is missing or belongs to another class raises.
TfrxSDatabase* TfrxSDataset::resolveDatabase() const {
    const QString name = prop(QStringLiteral("Database"));
    if (name.isEmpty()) return nullptr;
    const TfrxReport* r = report();
    if (!r) return m_database;
    TfrxComponent* c = r->findObject(name);
    if (auto* db = dynamic_cast<TfrxSDatabase*>(c)) return db;
    if (!c)
        throw Exception(QStringLiteral("die Verbindung \"%1\" gibt es im Bericht nicht").arg(name));
    throw Exception(QStringLiteral("die Verbindung \"%1\" hat die Klasse %2, die das Programm "
                                   "nicht kennt")
                        .arg(name, c->className()));
}

TDataSet* TfrxSDataset::resolveMaster() {
    // Cleared first, so a master name from an earlier run does not survive when the master is now
    // a report table or query, or none.
    m_runMasterName.clear();
    const QString name = master();
    if (name.isEmpty()) return nullptr;
    const TfrxReport* r = report();
    TfrxComponent* object = r ? r->findObject(name) : nullptr;
    // A dataset named as its own master is rejected with the same error as a missing one.
    if (object == this)
        throw Exception(
            QStringLiteral("die Master-Datenquelle \"%1\" gibt es im Bericht nicht").arg(name));
    // A report table or query: its TsTable is linked directly through the master source.
    if (auto* c = dynamic_cast<TfrxSDataset*>(object)) return &c->Table();
    // Anything else, including a name the report does not hold, is left for runMaster to find when
    // reading begins.
    m_runMasterName = name; // another dataset of the run, found when it starts reading
    return nullptr;
}

void TfrxSDataset::takeUpStoredProperties() {
    // The SQL text goes in first so that copyStoredParams finds parameters by name among those of
    // the current text.
    m_table->SetSQLText(sql());
    updateParams();
}

void TfrxSDataset::updateParams() {
    copyStoredParams(false);
}

void TfrxSDataset::copyStoredParams(bool expressionsOnly) {
    // The lock keeps the run's TRun alive for the whole loop; an expired run leaves run empty and
    // expressions are skipped.
    const std::shared_ptr<TRun> run = m_run.lock();
    for (const TfrxXMLAttributes& stored : params()) {
        TParam* p = m_table->Params().FindParam(stored.value(QStringLiteral("Name")));
        // Stored parameters the current SQL does not have are ignored.
        if (!p) continue;
        const TFieldType type = paramType(stored.value(QStringLiteral("DataType")));
        // An unknown or empty stored type leaves the parameter's present type.
        if (type != ftUnknown) p->DataType = type;
        const QString expression = stored.value(QStringLiteral("Expression")).trimmed();
        Variant value;
        if (expression.isEmpty()) {
            // In the expressions-only pass, plain stored values are not copied again, so values
            // set since, by the master for instance, stay.
            if (expressionsOnly) continue;
            value = stored.value(QStringLiteral("Value"));
        } else if (!run) {
            continue; // outside a run (loading, before the start) nothing is evaluated
        } else {
            // Errors name the parameter, the reason and the expression text, both for syntax and
            // run-time errors.
            const auto failed = [&](const QString& why) {
                return Exception(
                    QStringLiteral("Parameter %1: %2 in \"%3\"").arg(p->Name, why, expression));
            };
            try {
                auto it = run->expressions.find(expression);
                if (it == run->expressions.end())
                    it = run->expressions.insert(expression, ScriptExpression::parse(expression));
                value = run->context.evaluate(*it);
            } catch (const EScriptSyntaxError& e) {
                throw failed(e.reason());
            } catch (const EScriptRuntimeError& e) {
                throw failed(e.message());
            }
        }
        const bool dateOrTime = type == ftDate || type == ftTime || type == ftDateTime;
        // Date and time values and nulls pass unchanged; every other value goes in as text, so an
        // expression yielding 3 sets the string "3".
        p->SetValue(dateOrTime || value.isNullOrUnassigned() ? value : Variant(value.toString()));
    }
}

void TfrxSDataset::joinRun(ScriptHost& host, ReportDataSetList& datasets) {
    auto run = std::make_shared<TRun>(host, datasets);
    // The list owns the TRun; the component keeps a weak pointer, so the run's end ends expression
    // evaluation here as well.
    datasets.keep(run);
    m_run = run;
}

// Looks the master up in the run's datasets first by component name, then by the user name of a
// report dataset component of that name, else by the plain name; raises when neither matches.
ReportDataset* TfrxSDataset::runMaster() const {
    if (m_runMasterName.isEmpty()) return nullptr;
    const std::shared_ptr<TRun> run = m_run.lock();
    if (!run) return nullptr;
    // a report dataset component stands for the program dataset it exposes
    QString name = m_runMasterName;
    const TfrxReport* r = report();
    if (const auto* c = dynamic_cast<const TfrxCustomDataset*>(r ? r->findObject(name) : nullptr))
        name = c->userName();
    ReportDataset* master = run->datasets.findComponent(m_runMasterName);
    if (!master) master = run->datasets.find(name);
    if (!master)
        throw Exception(
            QStringLiteral("die Master-Datenquelle \"%1\" gibt es im Bericht nicht").arg(name));
    return master;
}

void TfrxSDataset::refreshRunParams() {
    // Nothing to do outside a run or without parameters.
    if (m_run.expired() || m_table->Params().IsEmpty()) return;
    // Values are snapshotted by position; the comparison below walks the same parameter list in
    // the same order. Example: two parameters, the first goes from 1 to 2 after the refresh, so an
    // open table calls First.
    std::vector<Variant> before;
    for (const TParam& p : m_table->Params())
        before.push_back(p.Value());
    copyStoredParams(true);
    takeMasterValues();
    // A closed table reads with the new values when it opens, so no First is needed.
    if (!m_table->Active()) return;
    size_t i = 0;
    for (const TParam& p : m_table->Params())
        if (!sameValue(p.Value(), before[i++])) {
            m_table->First(); // reads again from the top with the new values
            return;
        }
}

void TfrxSDataset::beforeStartReport() {
    // With no run, takeUpStoredProperties below copies only plain values; expressions wait for
    // joinRun.
    m_run.reset(); // a new run: expressions are evaluated once it has joined
    namingErrors(*this, [&] {
        TfrxSDatabase* database = resolveDatabase();
        // The database component is prepared before its connection is taken up.
        if (database) database->beforeStartReport();
        chooseConnection(database);
        takeUpStoredProperties();
        TDataSet* masterTable = resolveMaster();
        if (!masterTable) {
            m_table->SetMasterSource(nullptr);
            m_masterSource.reset();
        } else {
            // The master source is created once and reused across runs; only its dataset changes.
            if (!m_masterSource) m_masterSource = std::make_unique<TDataSource>();
            m_masterSource->SetDataSet(masterTable);
            m_table->SetMasterSource(m_masterSource.get());
        }
        // stored open: opens now that loading has ended
        if (boolProp(QStringLiteral("Active"), false) && !m_table->Active()) m_table->Open();
    });
}

// Database reports the component's name, or the stored name when no component is linked. Active
// reports the table's live state. Unknown names return false so the caller can look elsewhere.
bool TfrxSDataset::getPublished(const QString& n, Variant& value) const {
    if (nameIs(n, u"Database"))
        value = m_database ? m_database->name() : prop(QStringLiteral("Database"));
    else if (nameIs(n, u"SQL"))
        value = SQL();
    else if (nameIs(n, u"Name"))
        value = name();
    else if (nameIs(n, u"Active"))
        value = m_table->Active();
    else if (hasProp(n))
        value = prop(n);
    else
        return false;
    return true;
}

bool TfrxSDataset::setPublished(const QString& n, const Variant& value) {
    if (nameIs(n, u"Database")) {
        const TfrxReport* r = report();
        // Without a report no component is found, so any non-empty name raises; an empty name
        // selects the default connection.
        auto* db = r ? dynamic_cast<TfrxSDatabase*>(r->findObject(value.toString())) : nullptr;
        if (!db && !value.toString().isEmpty())
            throw Exception(
                QStringLiteral("%1: keine Verbindung \"%2\"").arg(name(), value.toString()));
        SetDatabase(db);
    } else if (nameIs(n, u"SQL")) {
        SetSQL(value.toString());
    } else if (nameIs(n, u"Active")) {
        // Opening or closing runs at once; errors name the component.
        namingErrors(*this, [&] { m_table->SetActive(value.toBool()); });
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- table

TfrxSTable::TfrxSTable() : TfrxSDataset(QStringLiteral("TfrxSTable"), std::make_unique<TsTable>()) {
    // Forward-only from the start, matching Druckmodus's default of true.
    Table().SetUniDirectional(true);
    // Runs here, not in the base constructor, because setsConnectionMark is pure virtual and
    // resolves to this class's override only once this constructor runs.
    chooseConnection(nullptr);
}

void TfrxSTable::SetTableName(const QString& name) {
    // Each setter writes the attribute and the live table alike, so the stored form and the table
    // agree without waiting for a run.
    setProp(QStringLiteral("TableName"), name);
    Table().SetTablename(name);
}

void TfrxSTable::SetKeyFields(const QString& fields) {
    setProp(QStringLiteral("KeyFields"), fields);
    Table().SetKeyFields(fields);
}

void TfrxSTable::SetMatchfields(const QString& fields) {
    setProp(QStringLiteral("Matchfields"), fields);
    Table().SetMatchcodeKeyfields(fields);
}

void TfrxSTable::SetMatchcode(const QString& text) {
    setProp(QStringLiteral("Matchcode"), text);
    // The same empty first argument and the separators '-' and ';' as in takeUpStoredProperties.
    Table().SetMatchcode(QString(), text, u'-', u';');
}

void TfrxSTable::SetDruckmodus(bool on) {
    setTrueDefault(QStringLiteral("Druckmodus"), on);
    Table().SetUniDirectional(on);
}

void TfrxSTable::SetMasterFields(const QString& pairs) {
    setProp(QStringLiteral("MasterFields"), pairs);
    // The table receives only the master side of each pair; the attribute keeps the full pairs.
    Table().MasterFields = masterNames(pairs);
}

void TfrxSTable::takeUpStoredProperties() {
    TsTable& t = Table();
    // a table read in an earlier run is read afresh when what it reads has changed
    if (t.Active() && (t.Tablename() != TableName() || t.KeyFields() != KeyFields() ||
                       t.UniDirectional() != Druckmodus()))
        t.Close();
    t.SetTablename(TableName());
    t.SetKeyFields(KeyFields());
    t.SetMatchcodeKeyfields(Matchfields());
    t.SetUniDirectional(Druckmodus());
    t.MasterFields = masterNames(MasterFields());
    // The base step sets SQL text and parameters.
    TfrxSDataset::takeUpStoredProperties();
    // The matchcode is applied after the base step has set SQL text and parameters.
    t.SetMatchcode(QString(), Matchcode(), u'-', u';');
}

bool TfrxSTable::getPublished(const QString& n, Variant& value) const {
    // This class's properties are answered here; every other name falls to the shared part.
    if (nameIs(n, u"Druckmodus"))
        value = Druckmodus();
    else if (nameIs(n, u"TableName"))
        value = TableName();
    else if (nameIs(n, u"KeyFields"))
        value = KeyFields();
    else if (nameIs(n, u"Matchfields"))
        value = Matchfields();
    else if (nameIs(n, u"Matchcode"))
        value = Matchcode();
    else if (nameIs(n, u"MasterFields"))
        value = MasterFields();
    else
        return TfrxSDataset::getPublished(n, value);
    return true;
}

bool TfrxSTable::setPublished(const QString& n, const Variant& value) {
    const QString text = value.toString();
    if (nameIs(n, u"Druckmodus"))
        SetDruckmodus(value.toBool());
    else if (nameIs(n, u"TableName"))
        SetTableName(text);
    else if (nameIs(n, u"KeyFields"))
        SetKeyFields(text);
    else if (nameIs(n, u"Matchfields"))
        SetMatchfields(text);
    else if (nameIs(n, u"Matchcode"))
        namingErrors(*this, [&] { SetMatchcode(text); });
    else if (nameIs(n, u"MasterFields"))
        SetMasterFields(text);
    else
        return TfrxSDataset::setPublished(n, value);
    return true;
}

// ---------------------------------------------------------------- query

TfrxSQuery::TfrxSQuery()
    : TfrxSDataset(QStringLiteral("TfrxSQuery"), std::make_unique<TsxTable>()) {
    // A query keeps the connection mark, so HasConnection is true when a connection was found.
    chooseConnection(nullptr);
    Table().SetUniDirectional(true);
}

void TfrxSQuery::CreatedByDesigner() {
    const TfrxReport* r = report();
    if (!r) return;
    // Takes the first connection component in allObjects order; with none, the query keeps the
    // default connection.
    for (TfrxComponent* c : r->allObjects())
        if (auto* db = dynamic_cast<TfrxSDatabase*>(c)) {
            SetDatabase(db);
            return;
        }
}

void TfrxSQuery::SetUniDirectional(bool on) {
    // True removes the attribute, since true is its default.
    setTrueDefault(QStringLiteral("UniDirectional"), on);
    Table().SetUniDirectional(on);
}

void TfrxSQuery::ExecSQL() {
    namingErrors(*this, [&] {
        // Expressions and master values are refreshed before the statement; plain stored values
        // are not copied again.
        copyStoredParams(true);
        takeMasterValues();
        Table().ExecSQL();
    });
}

void TfrxSQuery::takeUpStoredProperties() {
    // Set first, so master-record errors from TsxTable name this component.
    query().SetOwnerName(name());
    Table().SetUniDirectional(UniDirectional());
    TfrxSDataset::takeUpStoredProperties();
}

// After the stored values are copied, every parameter name becomes a master field, and
// Detailfields is set to a non-empty text, so TsxTable::MasterChanged passes its check and fills
// each parameter from the master field of its name. Example: parameters KNR and DAT give
// MasterFields "KNR;DAT".
void TfrxSQuery::updateParams() {
    TfrxSDataset::updateParams();
    TsTable& t = Table();
    if (t.Params().IsEmpty()) return;
    QStringList names;
    for (const TParam& p : t.Params())
        names << p.Name;
    t.MasterFields = names.join(u';');
    t.SetDetailfields(QStringLiteral("1"));
    // When the master is a dataset of the run, its current values overwrite the copied ones.
    takeMasterValues();
}

void TfrxSQuery::takeMasterValues() {
    // Nothing when the master is a report table or query (TsxTable does that step) or when there
    // is none.
    const ReportDataset* master = runMaster();
    if (!master) return;
    for (TParam& p : Table().Params()) {
        Variant value;
        if (!master->value(p.Name, value)) {
            // Returns at the first missing field when the master has no fields yet; parameters
            // already taken keep their new values. A master that has fields but lacks this one
            // raises.
            if (master->fieldNames().isEmpty()) return; // not reading yet: nothing to take
            throw Exception(QStringLiteral("Feld '%1' nicht gefunden").arg(p.Name));
        }
        p.SetValue(value);
    }
}

bool TfrxSQuery::getPublished(const QString& n, Variant& value) const {
    // Only UniDirectional is handled here; all other names go to the shared part.
    if (!nameIs(n, u"UniDirectional")) return TfrxSDataset::getPublished(n, value);
    value = UniDirectional();
    return true;
}

bool TfrxSQuery::setPublished(const QString& n, const Variant& value) {
    if (!nameIs(n, u"UniDirectional")) return TfrxSDataset::setPublished(n, value);
    SetUniDirectional(value.toBool());
    return true;
}

} // namespace quandor
