/*
 * Wraps one Firebird statement with named parameters. setSQLText parses the names into positional
 * SQL. Prepare compiles the statement and records the output layout in m_columns and in offset
 * tables. ExecQuery builds an input message typed from each parameter's current value, then runs
 * it. Next fetches each row into one shared output buffer, which columnValue decodes on demand,
 * reading blob columns lazily and caching them per row. TFIBConditions add a WHERE clause by
 * rewriting the SQL, and CancelApply restores the original text. SplitScript and ExecuteScript run
 * multi-statement scripts, honoring SET TERM.
 */
#include "platform/firebird/query.h"

#include "platform/firebird/fbcore.h"
#include "platform/firebird/sqltext.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <optional>

namespace quandor {

using namespace Firebird;

namespace {

// fromFb subtracts this, so engine date 15018 becomes day 0.0 and 15019 becomes day 1.0.
constexpr int kMjdOf18991230 = 15018;        // Firebird counts days from 1858-11-17
// 86400 seconds times 10000 ticks per second.
constexpr double kTicksPerDay = 864000000.0; // 1/10000 s

// Example: date 15019 with time 432000000 gives days 1 and frac 0.5, so 1.5. Date 15017 with the
// same time gives -1 - 0.5 = -1.5, so the fraction takes the sign of the day part.
TDateTime fromFb(ISC_DATE date, ISC_TIME time) {
    const double days = static_cast<double>(date) - kMjdOf18991230;
    const double frac = static_cast<double>(time) / kTicksPerDay;
    // before 1899-12-30 the time is subtracted, as the date-time encoding does
    return days < 0 ? days - frac : days + frac;
}

// The inverse of fromFb: the integral part gives the day, and the absolute fraction gives the time
// of day. Example: -1.25 gives days -1 and frac 0.25, so 216000000 ticks on date 15017.
ISC_TIMESTAMP toFb(TDateTime v) {
    double days = std::trunc(v);
    double frac = std::fabs(v - days);
    auto ticks = static_cast<qint64>(std::llround(frac * kTicksPerDay));
    // Rounding can produce a whole day of ticks. For example, frac 0.99999999999 rounds to
    // 864000000. That day is carried into the date, away from zero like the day part itself.
    if (ticks >= static_cast<qint64>(kTicksPerDay)) {
        ticks -= static_cast<qint64>(kTicksPerDay);
        days += v < 0 ? -1 : 1;
    }
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(days + kMjdOf18991230);
    ts.timestamp_time = static_cast<ISC_TIME>(ticks);
    return ts;
}

// Returns 1 when n is zero or negative. Callers pass a negated scale, so scale -2 gives 100.
qint64 pow10(int n) {
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

bool isInteger(int t) {
    return t == fbsql::Short || t == fbsql::Long || t == fbsql::Int64;
}
bool isText(int t) {
    return t == fbsql::Text || t == fbsql::Varying;
}
bool isDate(int t) {
    return t == fbsql::Timestamp || t == fbsql::Date || t == fbsql::Time;
}

// One input value as it goes into the message.
struct InValue {
    // The type the slot is redeclared with in the rebuilt input metadata.
    int type = fbsql::Varying;
    int scale = 0;
    int subType = 0;
    int charSet = 0;
    // Also set for blobs: the slot then keeps its prepared metadata and receives only a blob id.
    bool keepDeclared = false; // NULL: the declared type stays
    QByteArray bytes;
    qint64 i64 = 0;
    double dbl = 0;
    ISC_TIMESTAMP ts{};
    bool boolean = false;
};

} // namespace

// Each Ref owns one engine interface. outBuf holds the current row at the per-column offsets and
// null offsets recorded by Prepare.
struct TFIBQuery::Impl {
    fb::Ref<IStatement> stmt;
    fb::Ref<IMessageMetadata> inMeta;
    fb::Ref<IMessageMetadata> outMeta;
    fb::Ref<IResultSet> rs;
    std::vector<unsigned char> outBuf;
    std::vector<unsigned> offsets;
    std::vector<unsigned> nullOffsets;
    bool hasCursor = false;
    // Holds one slot per column, each nullopt until that blob is read for the current row. It is
    // mutable because blobBytes is const.
    mutable std::vector<std::optional<QByteArray>> blobCache;
    bool blobsCached = false; // blobCache holds something of the current row
    // Reusing one status avoids allocating a status for every row fetched.
    fb::Status fetchStatus;   // one status for all fetches: none allocated per row
};

// The returned size is the number of decimal places for ftBCD, the declared length for strings,
// and 8 for blobs. Example: a Long with scale -2 gives ftBCD with size 2; scale -6 gives ftFloat.
// Types without a case, such as Boolean, return false.
bool FieldTypeOf(const TFIBColumn& c, TFieldType& type, int& size) {
    size = 0;
    const auto scaled = [&](TFieldType plain) {
        if (c.Scale == 0) {
            type = plain;
        } else if (c.Scale >= -4) {
            type = ftBCD;
            size = -c.Scale;
        } else {
            type = ftFloat;
        }
    };
    switch (c.SQLType) {
    case fbsql::Varying:
    case fbsql::Text:
        type = ftString;
        size = c.Length;
        return true;
    case fbsql::Double:
    case fbsql::Float:
        type = ftFloat;
        return true;
    case fbsql::Short:
        // Unlike Long and Int64, a scaled Short is always ftBCD, even below scale -4.
        if (c.Scale == 0) {
            type = ftSmallint;
        } else {
            type = ftBCD;
            size = -c.Scale;
        }
        return true;
    case fbsql::Long:
        scaled(ftInteger);
        return true;
    case fbsql::Int64:
        scaled(ftLargeint);
        return true;
    case fbsql::Timestamp:
        type = ftDateTime;
        return true;
    case fbsql::Time:
        type = ftTime;
        return true;
    case fbsql::Date:
        type = ftDate;
        return true;
    case fbsql::Blob:
        type = c.SubType == 1 ? ftMemo : ftBlob;
        size = 8;
        return true;
    default:
        return false;
    }
}

// --- conditions ------------------------------------------------------------------------

TFIBCondition& TFIBConditions::AddCondition(const QString& name, const QString& text,
                                            bool enabled) {
    // Names match case-insensitively. Adding a name that already exists updates it in place, so
    // each name appears once and keeps its first position.
    if (auto* c = FindCondition(name)) {
        c->Value = text;
        c->Enabled = enabled;
        return *c;
    }
    m_items.push_back({name, text, enabled});
    // The returned reference is invalidated by any later push_back or erase on m_items.
    return m_items.back();
}

TFIBCondition* TFIBConditions::FindCondition(const QString& name) {
    for (auto& c : m_items)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

TFIBCondition& TFIBConditions::ByName(const QString& name) {
    if (auto* c = FindCondition(name)) return *c;
    throw EFIBClientError(QStringLiteral("Can't find Condition ") + name);
}

void TFIBConditions::Remove(const QString& name) {
    // Removes every case-insensitive match. A missing name is not an error.
    std::erase_if(m_items, [&](const TFIBCondition& c) {
        return c.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

void TFIBConditions::Clear() {
    m_items.clear();
}

// Calling CancelApply first restores the base text, so repeated Apply calls never stack WHERE
// clauses. Each enabled, non-blank condition is parenthesised, and they are joined with " and ":
// "a=1" and "b=2" become "(a=1) and (b=2)". With no such conditions the SQL stays unchanged, but
// m_applied is still set.
void TFIBConditions::Apply() {
    CancelApply();
    m_saved = m_q->m_sql;
    m_applied = true;
    QStringList parts;
    for (const auto& c : m_items)
        if (c.Enabled && !c.Value.trimmed().isEmpty()) parts << u'(' + c.Value + u')';
    if (!parts.isEmpty())
        m_q->setSQLText(sqltext::addWhere(m_saved, parts.join(QStringLiteral(" and "))));
}

void TFIBConditions::CancelApply() {
    if (!m_applied) return;
    m_applied = false;
    m_q->setSQLText(m_saved);
}

// --- fields ----------------------------------------------------------------------------

const QString& TFIBField::Name() const {
    // at() throws std::out_of_range when the columns were cleared after this field was made, for
    // example by FreeHandle.
    return m_q->m_columns.at(static_cast<size_t>(m_index)).Alias;
}
Variant TFIBField::AsVariant() const {
    return m_q->columnValue(m_index);
}
bool TFIBField::IsNull() const {
    // With no current row columnValue returns Null, so this is true.
    return AsVariant().isNullOrUnassigned();
}
int TFIBField::AsInteger() const {
    const Variant v = AsVariant();
    if (v.isNullOrUnassigned()) return 0;
    // Scaled numerics and date-times round half away from zero, so 2.5 gives 3 and -2.5 gives -3.
    if (v.type() == VarType::Double || v.type() == VarType::DateTime)
        return static_cast<int>(std::llround(v.toDouble()));
    return v.toInt();
}
qint64 TFIBField::AsInt64() const {
    const Variant v = AsVariant();
    if (v.isNullOrUnassigned()) return 0;
    if (v.type() == VarType::Double || v.type() == VarType::DateTime)
        return std::llround(v.toDouble());
    return v.toInt64();
}
double TFIBField::AsFloat() const {
    const Variant v = AsVariant();
    return v.isNullOrUnassigned() ? 0.0 : v.toDouble();
}
QString TFIBField::AsString() const {
    const Variant v = AsVariant();
    if (v.isNullOrUnassigned()) return {};
    // Bytes arrive from octets columns and binary blobs, and are turned into a string with
    // fromOctets instead of the database codec.
    if (v.type() == VarType::Bytes)
        return fbcharset::fromOctets(v.toBytes().constData(), static_cast<int>(v.toBytes().size()));
    return v.toString();
}
TDateTime TFIBField::AsDateTime() const {
    const Variant v = AsVariant();
    return v.isNullOrUnassigned() ? 0.0 : v.toDateTime();
}
QByteArray TFIBField::AsBytes() const {
    const auto& c = m_q->m_columns.at(static_cast<size_t>(m_index));
    // Blob columns skip Variant decoding, so a text blob comes back as its stored bytes and is not
    // decoded and then re-encoded.
    if (c.SQLType == fbsql::Blob) return m_q->blobBytes(m_index);
    const Variant v = AsVariant();
    if (v.isNullOrUnassigned()) return {};
    if (v.type() == VarType::Bytes) return v.toBytes();
    if (c.CharSet == fbsql::CharSetOctets) return fbcharset::toOctets(v.toString());
    // Text is re-encoded with the database codec, or with Win1252 when the query has no database.
    return fbcharset::encode(m_q->m_db ? m_q->m_db->codec() : fbcharset::Codec::Win1252,
                             v.toString());
}
void TFIBField::SaveToStream(QIODevice& stream) const {
    const QByteArray b = AsBytes();
    // A short write raises an error that carries the device's error message.
    if (stream.write(b) != b.size())
        throw EFIBClientError(QStringLiteral("Cannot write blob to stream: ") +
                              stream.errorString());
}

// --- query -----------------------------------------------------------------------------

TFIBQuery::TFIBQuery(TpFIBDatabase* db, TpFIBTransaction* tr) : d(std::make_unique<Impl>()) {
    setDatabase(db);
    // With no transaction given, the database's default transaction is used; with neither given,
    // both stay null until they are set.
    setTransaction(tr ? tr : (db ? db->DefaultTransaction() : nullptr));
}

TFIBQuery::~TFIBQuery() {
    // Engine failures while freeing must not leave the destructor. Unregistering still happens
    // afterwards.
    try {
        FreeHandle();
    } catch (const Exception&) {
    }
    if (m_tr) m_tr->unregisterQuery(this);
    if (m_db) m_db->unregisterQuery(this);
}

void TFIBQuery::setDatabase(TpFIBDatabase* db) {
    if (db == m_db) return;
    // The prepared statement belongs to the old database, so it is freed before switching.
    FreeHandle();
    if (m_db) m_db->unregisterQuery(this);
    m_db = db;
    if (m_db) m_db->registerQuery(this);
}

void TFIBQuery::setTransaction(TpFIBTransaction* tr) {
    if (tr == m_tr) return;
    // Switching transactions only closes the cursor; the prepared statement is kept.
    Close();
    if (m_tr) m_tr->unregisterQuery(this);
    m_tr = tr;
    if (m_tr) m_tr->registerQuery(this);
}

void TFIBQuery::setSQL(const QString& sql) {
    // Clearing m_applied stops a later CancelApply from writing the condition-free old text over
    // the new SQL.
    m_conditions.m_applied = false;
    setSQLText(sql);
}

void TFIBQuery::setSQLText(const QString& sql) {
    // Identical text keeps an already prepared statement. Unprepared identical text is still
    // reparsed.
    if (sql == m_sql && Prepared()) return;
    FreeHandle();
    m_sql = sql;
    reparse();
}

// parseParams returns positional SQL and every occurrence of a name in order, duplicates included.
// m_params gets one entry per distinct name, compared case-insensitively. Example: ":A, :b, :a"
// gives occurrences A, b, a and the params A and b.
void TFIBQuery::reparse() {
    const auto parsed = sqltext::parseParams(m_sql);
    m_parsedSql = parsed.sql;
    m_occurrences = parsed.names;
    std::vector<std::unique_ptr<TFIBParam>> params;
    for (const QString& name : parsed.names) {
        const bool seen = std::any_of(params.begin(), params.end(), [&](const auto& p) {
            return p->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (seen) continue;
        auto p = std::make_unique<TFIBParam>(name);
        // FindParam still searches the old list, because m_params is replaced only at the end, so
        // values survive by name across edits.
        if (auto* old = FindParam(name)) p->setValue(old->Value());
        params.push_back(std::move(p));
    }
    m_params = std::move(params);
}

QString TFIBQuery::OrderClause() const {
    return sqltext::orderClause(m_sql);
}

void TFIBQuery::setOrderClause(const QString& clause) {
    setSQLText(sqltext::setOrderClause(m_sql, clause));
}

TFIBParam& TFIBQuery::Params(int index) {
    if (index < 0 || index >= ParamCount())
        throw EFIBClientError(QStringLiteral("Parameter index %1 out of range").arg(index));
    return *m_params[static_cast<size_t>(index)];
}

TFIBParam* TFIBQuery::FindParam(const QString& name) {
    for (auto& p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

TFIBParam& TFIBQuery::ParamByName(const QString& name) {
    if (auto* p = FindParam(name)) return *p;
    throw EFIBClientError(QStringLiteral("Parameter \"%1\" not found").arg(name));
}

QStringList TFIBQuery::ParamNames() const {
    QStringList r;
    for (const auto& p : m_params)
        r << p->Name();
    return r;
}

bool TFIBQuery::Prepared() const {
    return static_cast<bool>(d->stmt);
}
bool TFIBQuery::Open() const {
    return static_cast<bool>(d->rs);
}

// Checks run in order: database set and connected, transaction set and, if qoStartTransaction is
// set, started, then active, then non-empty text.
void TFIBQuery::Prepare() {
    if (Prepared()) return;
    if (!m_db) throw EFIBClientError(QStringLiteral("Query has no database"));
    m_db->checkConnected();
    if (!m_tr) throw EFIBClientError(QStringLiteral("Query has no transaction"));
    if (!m_tr->Active() && (m_options & qoStartTransaction)) m_tr->StartTransaction();
    m_tr->checkActive();
    if (m_sql.trimmed().isEmpty()) throw EFIBClientError(QStringLiteral("Empty statement"));
    // The parameter-free text is sent, encoded with the database's codec.
    const QByteArray text = fbcharset::encode(m_db->codec(), m_parsedSql);
    IAttachment* att = m_db->attachment();
    try {
        d->stmt.reset(fb::callOn(m_db, [&](auto* st) {
            return att->prepare(st, m_tr->handle(), 0, text.constData(),
                                static_cast<unsigned>(m_db->SQLDialect()),
                                IStatement::PREPARE_PREFETCH_METADATA);
        }));
    } catch (const EFIBError& e) {
        // A statement the database refused is logged too: the log is where one looks for it.
        m_db->StatementLog().add(loggedStatement());
        m_db->StatementLog().failed(e.message());
        throw;
    }
    try {
        fb::call([&](auto* st) {
            d->hasCursor = (d->stmt->getFlags(st) & IStatement::FLAG_HAS_CURSOR) != 0;
            d->inMeta.reset(d->stmt->getInputMetadata(st));
            d->outMeta.reset(d->stmt->getOutputMetadata(st));
            const unsigned n = d->outMeta->getCount(st);
            m_columns.clear();
            d->offsets.assign(n, 0);
            d->nullOffsets.assign(n, 0);
            const auto name = [&](const char* s) {
                return fbcharset::decode(m_db->codec(), s, static_cast<int>(std::strlen(s)));
            };
            for (unsigned i = 0; i < n; ++i) {
                TFIBColumn c;
                c.Name = name(d->outMeta->getField(st, i));
                c.Alias = name(d->outMeta->getAlias(st, i));
                c.Relation = name(d->outMeta->getRelation(st, i));
                // The low bit of the type code only marks the column as nullable and is masked
                // off, so the type compares equal to the fbsql constants.
                c.SQLType = static_cast<int>(d->outMeta->getType(st, i) & ~1u);
                c.SubType = d->outMeta->getSubType(st, i);
                c.Scale = d->outMeta->getScale(st, i);
                c.Length = static_cast<int>(d->outMeta->getLength(st, i));
                c.CharSet = static_cast<int>(d->outMeta->getCharSet(st, i));
                c.Nullable = d->outMeta->isNullable(st, i);
                m_columns.push_back(c);
                d->offsets[i] = d->outMeta->getOffset(st, i);
                d->nullOffsets[i] = d->outMeta->getNullOffset(st, i);
            }
            // One buffer sized for a whole row. Every fetch overwrites it, so decoded values must
            // be taken before the next Next.
            d->outBuf.assign(d->outMeta->getMessageLength(st), 0);
        });
    } catch (...) {
        // Any failure here frees the statement, so Prepared() stays false instead of leaving
        // half-filled metadata behind.
        FreeHandle();
        throw;
    }
    // ExecQuery fills input slot i from occurrence i, so the server's slot count must equal the
    // number of occurrences.
    if (d->inMeta && fb::call([&](auto* st) { return d->inMeta->getCount(st); }) !=
                         static_cast<unsigned>(m_occurrences.size())) {
        FreeHandle();
        throw EFIBClientError(QStringLiteral("Parameter count does not match the statement"));
    }
}

const std::vector<TFIBColumn>& TFIBQuery::Columns() const {
    // Column metadata exists only after preparing, so the query is prepared here on first use.
    if (!Prepared()) const_cast<TFIBQuery*>(this)->Prepare();
    return m_columns;
}

void TFIBQuery::ExecQuery() {
    if (!Prepared()) Prepare();
    // Prepare returns early for an already prepared statement, so the transaction is checked again
    // here.
    if (!m_tr->Active() && (m_options & qoStartTransaction)) m_tr->StartTransaction();
    m_tr->checkActive();
    Close();
    const fbcharset::Codec codec = m_db->codec();
    IAttachment* att = m_db->attachment();
    ITransaction* tra = m_tr->handle();

    // Decide each slot's type from its value; the server converts to the declared type.
    const unsigned count = static_cast<unsigned>(m_occurrences.size());
    std::vector<InValue> values(count);
    std::vector<bool> nulls(count, false);
    fb::Ref<IMessageMetadata> meta;
    std::vector<unsigned char> buf;
    fb::call([&](auto* st) {
        // The builder starts from the prepared input metadata, so slots that are not retyped keep
        // their declared types.
        fb::Ref<IMetadataBuilder> b(d->inMeta->getBuilder(st));
        for (unsigned i = 0; i < count; ++i) {
            const Variant& v = ParamByName(m_occurrences[static_cast<int>(i)]).Value();
            const int dt = static_cast<int>(d->inMeta->getType(st, i) & ~1u);
            const int ds = d->inMeta->getScale(st, i);
            const int dcs = static_cast<int>(d->inMeta->getCharSet(st, i));
            InValue& iv = values[i];
            const VarType k = v.type();
            if (v.isNullOrUnassigned()) {
                nulls[i] = true;
                iv.keepDeclared = true;
            } else if (k == VarType::Array) {
                throw EFIBClientError(QStringLiteral("An array cannot be a parameter value"));
            } else if (dt == fbsql::Blob) {
                iv.type = fbsql::Blob;
                iv.keepDeclared = true;
                iv.bytes =
                    k == VarType::Bytes ? v.toBytes() : fbcharset::encode(codec, v.toString());
            } else if (k == VarType::String || k == VarType::Bytes || isText(dt)) {
                iv.type = fbsql::Varying;
                const bool octets = dcs == fbsql::CharSetOctets;
                iv.charSet = isText(dt) ? dcs : 0;
                if (k == VarType::Bytes)
                    iv.bytes = v.toBytes();
                else if (octets)
                    iv.bytes = fbcharset::toOctets(v.toString());
                else if (k == VarType::DateTime && isText(dt))
                    iv.bytes = fbcharset::encode(codec, v.toString());
                else
                    iv.bytes = fbcharset::encode(codec, v.toString());
            } else if (isInteger(dt)) {
                iv.type = fbsql::Int64;
                iv.scale = ds;
                if (v.isOrdinal())
                    iv.i64 = v.toInt64() * pow10(-ds);
                else
                    iv.i64 = std::llround(v.toDouble() * static_cast<double>(pow10(-ds)));
            } else if (isDate(dt)) {
                iv.type = fbsql::Timestamp;
                iv.ts = toFb(k == VarType::DateTime ? v.toDateTime() : v.toDouble());
            } else if (dt == fbsql::Boolean) {
                iv.type = fbsql::Boolean;
                iv.boolean = v.toBool();
            } else if (k == VarType::DateTime) {
                iv.type =
                    dt == fbsql::Double || dt == fbsql::Float ? fbsql::Double : fbsql::Timestamp;
                iv.dbl = v.toDateTime();
                iv.ts = toFb(iv.dbl);
            } else if (v.isOrdinal() && dt != fbsql::Double && dt != fbsql::Float) {
                iv.type = fbsql::Int64;
                iv.i64 = v.toInt64();
            } else {
                iv.type = fbsql::Double;
                iv.dbl = v.toDouble();
            }
            if (iv.keepDeclared) continue;
            // Setting the low bit declares the slot nullable, so the null flag written below is
            // honoured.
            b->setType(st, i, static_cast<unsigned>(iv.type) | 1u);
            b->setScale(st, i, iv.scale);
            switch (iv.type) {
            case fbsql::Varying:
                b->setCharSet(st, i, static_cast<unsigned>(iv.charSet));
                // An empty string still declares a length of 1; its actual length prefix is 0.
                b->setLength(st, i, static_cast<unsigned>(std::max<qsizetype>(iv.bytes.size(), 1)));
                break;
            case fbsql::Int64:
                b->setLength(st, i, sizeof(ISC_INT64));
                break;
            case fbsql::Double:
                b->setLength(st, i, sizeof(double));
                break;
            case fbsql::Timestamp:
                b->setLength(st, i, sizeof(ISC_TIMESTAMP));
                break;
            case fbsql::Boolean:
                b->setLength(st, i, 1);
                break;
            default:
                break;
            }
        }
        // Offsets come from the rebuilt metadata, not from inMeta, because retyping changes the
        // layout.
        meta.reset(b->getMetadata(st));
        buf.assign(meta->getMessageLength(st), 0);
        for (unsigned i = 0; i < count; ++i) {
            unsigned char* p = buf.data() + meta->getOffset(st, i);
            auto* nullFlag = reinterpret_cast<short*>(buf.data() + meta->getNullOffset(st, i));
            *nullFlag = nulls[i] ? -1 : 0;
            if (nulls[i]) continue;
            const InValue& iv = values[i];
            switch (iv.type) {
            case fbsql::Varying: {
                // A VARCHAR value is a 2-byte length prefix followed by the bytes.
                const auto len = static_cast<unsigned short>(iv.bytes.size());
                std::memcpy(p, &len, sizeof len);
                std::memcpy(p + 2, iv.bytes.constData(), len);
                break;
            }
            case fbsql::Int64:
                std::memcpy(p, &iv.i64, sizeof iv.i64);
                break;
            case fbsql::Double:
                std::memcpy(p, &iv.dbl, sizeof iv.dbl);
                break;
            case fbsql::Timestamp:
                std::memcpy(p, &iv.ts, sizeof iv.ts);
                break;
            case fbsql::Boolean:
                *p = iv.boolean ? 1 : 0;
                break;
            case fbsql::Blob: {
                ISC_QUAD id{};
                // The blob is created in the query's transaction and written in 32768-byte
                // segments, so 70000 bytes go as 32768, 32768 and 4464. After close, release gives
                // up the pointer that close freed, and the blob id goes into the slot.
                fb::Ref<IBlob> blob(att->createBlob(st, tra, &id, 0, nullptr));
                for (qsizetype off = 0; off < iv.bytes.size(); off += 32768) {
                    const auto n =
                        static_cast<unsigned>(std::min<qsizetype>(32768, iv.bytes.size() - off));
                    blob->putSegment(st, n, iv.bytes.constData() + off);
                }
                blob->close(st);
                blob.release();
                std::memcpy(p, &id, sizeof id);
                break;
            }
            default:
                break;
            }
        }
    });

    // The statement is logged before running, with its current parameter values, so a failure can
    // mark that entry.
    m_db->StatementLog().add(loggedStatement());

    // The state is reset before running, so a failing run leaves the query at EOF with no row and
    // no affected count.
    m_eof = true;
    m_hasRow = false;
    m_rowsAffected = 0;
    d->blobCache.assign(m_columns.size(), std::nullopt);
    d->blobsCached = false;
    try {
        run(meta.get(), buf.data());
    } catch (const EFIBError& e) {
        m_db->StatementLog().failed(e.message());
        throw;
    }
    // With m_goFirst set, a cursor's first row is fetched at once.
    if (d->hasCursor && m_goFirst) Next();
    // Auto-commit applies only when no cursor was opened.
    if (!d->hasCursor && (m_options & qoAutoCommit)) m_tr->CommitRetaining();
}

TLoggedStatement TFIBQuery::loggedStatement() const {
    TLoggedStatement entry;
    entry.sql = m_sql;
    for (const auto& p : m_params)
        entry.params.emplace_back(p->Name(), p->Value());
    return entry;
}

void TFIBQuery::run(IMessageMetadata* meta, unsigned char* buf) {
    ITransaction* tra = m_tr->handle();
    fb::callOn(m_db, [&](auto* st) {
        // Three outcomes are possible: a cursor, a single row of output written straight into
        // outBuf, or no output at all, in which case the affected-record count is kept.
        if (d->hasCursor) {
            d->rs.reset(d->stmt->openCursor(st, tra, meta, buf, d->outMeta.get(), 0));
            m_eof = false;
        } else if (!m_columns.empty()) {
            d->stmt->execute(st, tra, meta, buf, d->outMeta.get(), d->outBuf.data());
            m_hasRow = true;
            m_eof = false;
        } else {
            d->stmt->execute(st, tra, meta, buf, nullptr, nullptr);
            m_rowsAffected = static_cast<int>(d->stmt->getAffectedRecords(st));
        }
    });
}

bool TFIBQuery::Next() {
    if (!d->rs) {
        // The first Next after a single-row result ends it and returns false.
        if (m_hasRow && !d->hasCursor) { // the single row of EXECUTE PROCEDURE
            m_hasRow = false;
            m_eof = true;
            return false;
        }
        throw EFIBClientError(QStringLiteral("Query is not open"));
    }
    // A new row invalidates every cached blob. The flag avoids clearing the cache when nothing was
    // read.
    if (d->blobsCached) {
        d->blobCache.assign(m_columns.size(), std::nullopt);
        d->blobsCached = false;
    }
    int r = IStatus::RESULT_NO_DATA;
    try {
        // fetchStatus throws FbException on failure, so the conversion that fb::call would do is
        // repeated here inline.
        r = d->rs->fetchNext(&d->fetchStatus, d->outBuf.data());
    } catch (const FbException& e) {
        try {
            fb::raise(e.getStatus());
        } catch (const EFIBError& failure) {
            fb::noteFailure(m_db, failure);
            throw;
        }
    }
    // Any result other than RESULT_OK, including RESULT_NO_DATA, ends the rows.
    m_hasRow = r == IStatus::RESULT_OK;
    m_eof = !m_hasRow;
    return m_hasRow;
}

void TFIBQuery::Close() {
    m_hasRow = false;
    m_eof = true;
    if (!d->rs) return;
    // Moving the cursor into a local leaves d->rs empty even when close throws; the local Ref then
    // releases it on scope exit.
    fb::Ref<IResultSet> rs(d->rs.release());
    if (fb::engineDown()) {
        // After engine shutdown the pointer is dropped without any call into the engine.
        rs.release();
        return;
    }
    try {
        fb::call([&](auto* st) { rs->close(st); });
        rs.release();
    } catch (const EFIBError&) {
        // the cursor died with its transaction; dropping the reference is all that is left
    }
}

// Closes the cursor and clears metadata and columns before freeing the statement, following the
// same release pattern as Close.
void TFIBQuery::FreeHandle() {
    Close();
    d->inMeta.reset();
    d->outMeta.reset();
    m_columns.clear();
    if (!d->stmt) return;
    fb::Ref<IStatement> stmt(d->stmt.release());
    if (fb::engineDown()) {
        stmt.release();
        return;
    }
    try {
        fb::call([&](auto* st) { stmt->free(st); });
        stmt.release();
    } catch (const EFIBError&) {
    }
}

void TFIBQuery::transactionEnding() {
    try {
        // Errors are swallowed so the transaction can end even when closing the cursor fails.
        Close();
    } catch (const Exception&) {
    }
}

void TFIBQuery::databaseClosing() {
    try {
        // Errors are swallowed so the database can close even when freeing the statement fails.
        FreeHandle();
    } catch (const Exception&) {
    }
}

int TFIBQuery::FieldIndex(const QString& name) const {
    // Matches aliases case-insensitively; with duplicate aliases the first one wins.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Alias.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

TFIBField TFIBQuery::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EFIBClientError(QStringLiteral("Field index %1 out of range").arg(index));
    // A TFIBField holds only the query and the index, so it reads whatever row is current each
    // time it is used.
    return TFIBField(this, index);
}

TFIBField TFIBQuery::FieldByName(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0) throw EFIBClientError(QStringLiteral("Field \"%1\" not found").arg(name));
    return TFIBField(this, i);
}

Variant TFIBQuery::columnValue(int index) const {
    if (!m_hasRow) return Variant::Null();
    const auto i = static_cast<size_t>(index);
    const TFIBColumn& c = m_columns.at(i);
    const unsigned char* p = d->outBuf.data() + d->offsets[i];
    short nullFlag = 0;
    std::memcpy(&nullFlag, d->outBuf.data() + d->nullOffsets[i], sizeof nullFlag);
    if (nullFlag) return Variant::Null();
    const fbcharset::Codec codec = m_db ? m_db->codec() : fbcharset::Codec::Win1252;
    const bool octets = c.CharSet == fbsql::CharSetOctets;
    switch (c.SQLType) {
    case fbsql::Text: {
        const char* s = reinterpret_cast<const char*>(p);
        // Octets CHAR values keep their full declared length, padding included.
        if (octets) return Variant(fbcharset::fromOctets(s, c.Length));
        QString t = fbcharset::decode(codec, s, c.Length);
        // Only trailing blanks are stripped, so "AB  " becomes "AB".
        if (m_options & qoTrimCharFields) {
            qsizetype e = t.size();
            while (e > 0 && t.at(e - 1) == u' ')
                --e;
            t.truncate(e);
        }
        return Variant(t);
    }
    case fbsql::Varying: {
        unsigned short len = 0;
        std::memcpy(&len, p, sizeof len);
        const char* s = reinterpret_cast<const char*>(p + 2);
        return Variant(octets ? fbcharset::fromOctets(s, len) : fbcharset::decode(codec, s, len));
    }
    case fbsql::Short:
    case fbsql::Long:
    case fbsql::Int64: {
        qint64 v = 0;
        if (c.SQLType == fbsql::Short) {
            qint16 s;
            std::memcpy(&s, p, sizeof s);
            v = s;
        } else if (c.SQLType == fbsql::Long) {
            qint32 l;
            std::memcpy(&l, p, sizeof l);
            v = l;
        } else {
            std::memcpy(&v, p, sizeof v);
        }
        // Scaled integers become doubles: 12345 at scale -2 gives 123.45. Unscaled Short and Long
        // values become int.
        if (c.Scale < 0)
            return Variant(static_cast<double>(v) / static_cast<double>(pow10(-c.Scale)));
        if (c.SQLType == fbsql::Int64) return Variant(v);
        return Variant(static_cast<int>(v));
    }
    case fbsql::Float: {
        float f;
        std::memcpy(&f, p, sizeof f);
        return Variant(static_cast<double>(f));
    }
    case fbsql::Double:
    case fbsql::DFloat: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return Variant(v);
    }
    case fbsql::Timestamp: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return Variant::fromDateTime(fromFb(ts.timestamp_date, ts.timestamp_time));
    }
    case fbsql::Date: {
        ISC_DATE dt;
        std::memcpy(&dt, p, sizeof dt);
        return Variant::fromDateTime(fromFb(dt, 0));
    }
    case fbsql::Time: {
        ISC_TIME tm;
        std::memcpy(&tm, p, sizeof tm);
        // A TIME value has no date part: 432000000 ticks give 0.5.
        return Variant::fromDateTime(static_cast<double>(tm) / kTicksPerDay);
    }
    case fbsql::Boolean:
        return Variant(*p != 0);
    case fbsql::Blob: {
        const QByteArray b = blobBytes(index);
        if (c.SubType == 1)
            return Variant(fbcharset::decode(codec, b.constData(), static_cast<int>(b.size())));
        return Variant(b);
    }
    default:
        return Variant(); // arrays and other types have no value here
    }
}

// Reads the blob whose id is in outBuf, using the query's transaction, which must be active. The
// result is cached for this column until the next row.
QByteArray TFIBQuery::blobBytes(int index) const {
    if (!m_hasRow) return {};
    const auto i = static_cast<size_t>(index);
    if (m_columns.at(i).SQLType != fbsql::Blob) return {};
    // The size checks cover a cache that is not yet sized for these columns; reads are then not
    // cached.
    if (d->blobCache.size() > i && d->blobCache[i]) return *d->blobCache[i];
    short nullFlag = 0;
    std::memcpy(&nullFlag, d->outBuf.data() + d->nullOffsets[i], sizeof nullFlag);
    if (nullFlag) return {};
    ISC_QUAD id;
    std::memcpy(&id, d->outBuf.data() + d->offsets[i], sizeof id);
    if (!m_tr || !m_tr->Active())
        throw EFIBClientError(QStringLiteral("Transaction is not active"));
    QByteArray out;
    fb::callOn(m_db, [&](auto* st) {
        fb::Ref<IBlob> blob(m_db->attachment()->openBlob(st, m_tr->handle(), &id, 0, nullptr));
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            // Each call returns up to 32768 bytes into chunk; only RESULT_NO_DATA ends the loop.
            const int r = blob->getSegment(st, sizeof chunk, chunk, &got);
            if (r == IStatus::RESULT_NO_DATA) break;
            out.append(chunk, got);
        }
        blob->close(st);
        blob.release();
    });
    if (d->blobCache.size() > i) {
        d->blobCache[i] = out;
        d->blobsCached = true;
    }
    return out;
}

// --- scripts ---------------------------------------------------------------------------

QStringList SplitScript(const QString& script) {
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const qsizetype n = script.size();
    static const QRegularExpression setTerm(QStringLiteral(R"(^SET\s+TERM\s+(\S+)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto flush = [&] {
        const QString s = cur.trimmed();
        cur.clear();
        if (s.isEmpty()) return;
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = script.at(i);
        // Quoted text is copied verbatim, terminators included. A doubled quote character counts
        // as an escaped quote, and an unclosed quote runs to the end of the script.
        if (c == u'\'' || c == u'"') {
            const qsizetype start = i++;
            while (i < n) {
                if (script.at(i) == c) {
                    if (i + 1 < n && script.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            cur += script.mid(start, i - start);
        } else if (c == u'-' && i + 1 < n && script.at(i + 1) == u'-') {
            while (i < n && script.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            const qsizetype e = script.indexOf(QStringLiteral("*/"), i + 2);
            // A block comment becomes one space, so the tokens on either side stay apart. An
            // unclosed comment runs to the end of the script.
            cur += u' ';
            i = e < 0 ? n : e + 2;
        } else if (script.mid(i, term.size()) == term) {
            flush();
            i += term.size();
        } else {
            cur += c;
            ++i;
        }
    }
    // The last statement needs no terminator.
    flush();
    return out;
}

void ExecuteScript(TpFIBDatabase& db, const QString& script) {
    static const QRegularExpression skip(
        QStringLiteral(
            R"(^(SET\s+(SQL\s+DIALECT|NAMES|AUTODDL)\b|CREATE\s+DATABASE\b|COMMIT\b|CONNECT\b))"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : SplitScript(script)) {
        // Dialect, names and autoddl settings, as well as database creation, COMMIT and CONNECT
        // lines, are skipped. Everything else runs in order on db.
        if (skip.match(statement).hasMatch()) continue;
        db.ExecuteImmediate(statement);
    }
}

} // namespace quandor
