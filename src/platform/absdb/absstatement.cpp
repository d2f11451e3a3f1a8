// The common statement interface over SQLite.
#include "platform/absdb/absdatabase.h"
#include "platform/rtl/datetime.h"

#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

namespace quandor {

namespace {

// Dates are written and parsed as text in this one format, so values bound by bind read back as
// dates in Value.
constexpr auto kDateFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// The caller passes the declaration upper-cased; DATETIME and TIMESTAMP match as well as DATE and
// TIME.
bool isDateDecl(const QString& decl) {
    return decl.contains(u"DATE") || decl.contains(u"TIME");
}

// The field type of a declared column type, by the same rules SQLite gives it affinity.
TDbColumn columnOf(sqlite3* db, sqlite3_stmt* st, int i) {
    TDbColumn c;
    c.Name = QString::fromUtf8(sqlite3_column_name(st, i));
    const char* table = sqlite3_column_table_name(st, i);
    c.Table = table ? QString::fromUtf8(table) : QString();
    const char* declared = sqlite3_column_decltype(st, i);
    const QString decl = QString::fromUtf8(declared ? declared : "").toUpper();
    // Captures the size and an optional scale: VARCHAR(40) gives 40 in group 1, NUMERIC(15,2)
    // gives 15 and 2.
    static const QRegularExpression size(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const auto m = size.match(decl);
    // INT is tested first, so any declaration containing it, such as BIGINT, is an integer before
    // the text or float rules are tried.
    if (decl.contains(u"INT")) {
        c.DataType = decl.contains(u"BIG") ? ftLargeint : ftInteger;
    } else if (decl.contains(u"CHAR") || decl.contains(u"CLOB") || decl.contains(u"TEXT")) {
        c.DataType = ftString;
        // A text column without a size, such as TEXT, gets 255.
        c.Size = m.hasMatch() ? m.captured(1).toInt() : 255;
    } else if (decl.contains(u"BLOB")) {
        c.DataType = ftBlob;
    } else if (isDateDecl(decl)) {
        // Only the exact declaration TIME becomes a time field; DATE, DATETIME and TIMESTAMP all
        // become date-time.
        c.DataType =
            decl == u"TIME" ? ftTime : ftDateTime; // a date keeps its time, as in dialect 1
    } else if (decl.contains(u"REAL") || decl.contains(u"FLOA") || decl.contains(u"DOUB")) {
        c.DataType = ftFloat;
    } else if (decl.contains(u"NUMERIC") || decl.contains(u"DECIMAL")) {
        const int scale = m.hasMatch() ? m.captured(2).toInt() : 0;
        // No scale gives a large integer and scale 1 to 4 gives BCD; for example NUMERIC(15,2) is
        // BCD with Size 2, NUMERIC(18,6) is float, NUMERIC(10) is large integer.
        c.DataType = scale == 0 ? ftLargeint : scale <= 4 ? ftBCD : ftFloat;
        if (c.DataType == ftBCD) c.Size = scale;
    } else if (decl.contains(u"BOOL")) {
        c.DataType = ftBoolean;
    }
    // Nullability is looked up only for result columns that come straight from a table column;
    // expressions keep the default of TDbColumn.
    const char* origin = sqlite3_column_origin_name(st, i);
    int notNull = 0;
    if (table && origin &&
        sqlite3_table_column_metadata(db, sqlite3_column_database_name(st, i), table, origin,
                                      nullptr, nullptr, &notNull, nullptr, nullptr) == SQLITE_OK)
        c.Nullable = notNull == 0;
    return c;
}

// Wraps one prepared statement. SetSQL compiles the text and collects parameter names and column
// descriptions, SetParam stores values under upper-cased names, Execute binds them and takes the
// first step, and Next and Value hand out rows. The statement keeps a reference to its database,
// so that object must outlive it.
class TABSStatement : public TDbStatement {
  public:
    explicit TABSStatement(TABSDatabase& db) : m_db(db) {}
    ~TABSStatement() override { sqlite3_finalize(m_st); }

    void SetSQL(const QString& sql) override {
        sqlite3_finalize(m_st);
        m_st = nullptr;
        m_columns.clear();
        m_names.clear();
        m_dates.clear();
        m_row = false;
        const QByteArray text = sql.toUtf8();
        // Only the first statement in the text is compiled; any text after it is ignored.
        if (sqlite3_prepare_v2(handle(), text.constData(), static_cast<int>(text.size()), &m_st,
                               nullptr) != SQLITE_OK)
            fail();
        // Text holding only whitespace or comments compiles without error but yields no statement.
        if (!m_st) throw EABSError(QStringLiteral("Leere Anweisung"));
        for (int i = 1; i <= sqlite3_bind_parameter_count(m_st); ++i) {
            const char* raw = sqlite3_bind_parameter_name(m_st, i);
            if (!raw) throw EABSError(QStringLiteral("Parameter ohne Namen in: %1").arg(sql));
            // The leading character (colon, at sign or dollar) is skipped; SQLite gives repeated
            // uses of one name a single index, and names differing only in case are listed once.
            const QString name = QString::fromUtf8(raw + 1);
            if (!m_names.contains(name, Qt::CaseInsensitive)) m_names << name;
        }
        // Values of names the new text no longer has are dropped.
        QHash<QString, Variant> kept;
        for (const QString& n : m_names)
            if (m_values.contains(n.toUpper()))
                kept.insert(n.toUpper(), m_values.value(n.toUpper()));
        m_values = std::move(kept);
        for (int i = 0; i < sqlite3_column_count(m_st); ++i) {
            m_columns.push_back(columnOf(handle(), m_st, i));
            const char* declared = sqlite3_column_decltype(m_st, i);
            // Kept parallel to m_columns so Value can tell, per column, whether stored text should
            // be parsed as a date.
            m_dates.push_back(isDateDecl(QString::fromUtf8(declared ? declared : "").toUpper()));
        }
    }
    QStringList ParamNames() const override { return m_names; }
    // A value stays set across later Execute calls until SetSQL drops its name.
    void SetParam(const QString& name, const Variant& value) override {
        if (!m_names.contains(name, Qt::CaseInsensitive))
            throw EABSError(QStringLiteral("Parameter \"%1\" nicht gefunden").arg(name));
        m_values.insert(name.toUpper(), value);
    }
    void Execute() override {
        if (!m_st) throw EABSError(QStringLiteral("Keine Anweisung vorbereitet"));
        // Reset and clearing the bindings let the same statement run again; a name never set binds
        // whatever Variant the hash returns for a missing key.
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        for (int i = 1; i <= sqlite3_bind_parameter_count(m_st); ++i)
            bind(i, m_values.value(
                        QString::fromUtf8(sqlite3_bind_parameter_name(m_st, i) + 1).toUpper()));
        // The change counter's difference gives the rows changed by this run; a select leaves it
        // unchanged and reports 0.
        const int before = sqlite3_total_changes(handle());
        // One step runs now so that data-changing statements take effect within Execute; a row it
        // returns waits in m_pending for the first Next.
        m_pending = step();
        m_row = false;
        m_affected = sqlite3_total_changes(handle()) - before;
    }
    const std::vector<TDbColumn>& Columns() const override { return m_columns; }
    bool Next() override {
        if (m_pending) {
            m_pending = false;
            m_row = true;
        } else {
            // Once a step has returned no row, m_row stays false and the statement is not stepped
            // again.
            m_row = m_row && step();
        }
        return m_row;
    }
    // Types follow the value actually stored in the row, not the declared column type; without a
    // current row or for an out-of-range column the result is Null.
    Variant Value(int column) const override {
        if (!m_row || column < 0 || column >= static_cast<int>(m_columns.size()))
            return Variant::Null();
        switch (sqlite3_column_type(m_st, column)) {
        case SQLITE_NULL:
            return Variant::Null();
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(m_st, column);
            // Integers that fit 32 bits come back as int, larger ones as 64-bit: 5 gives int,
            // 5000000000 gives qint64.
            if (v >= INT_MIN && v <= INT_MAX) return Variant(static_cast<int>(v));
            return Variant(v);
        }
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(m_st, column));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(m_st, column));
            return Variant(QByteArray(p, sqlite3_column_bytes(m_st, column)));
        }
        default: {
            const QString text =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, column)),
                                  sqlite3_column_bytes(m_st, column));
            // Only text in a date or time column is parsed; text that does not match kDateFormat
            // is returned unchanged as a string.
            if (m_dates[static_cast<size_t>(column)]) {
                const QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(kDateFormat));
                if (dt.isValid()) return Variant::fromDateTime(FromQDateTime(dt));
            }
            return Variant(text);
        }
        }
    }
    int RowsAffected() const override { return m_affected; }
    // Resetting releases the statement's hold on the database but keeps the compiled text and
    // parameter values, so Execute can run it again.
    void Close() override {
        m_pending = false;
        m_row = false;
        if (m_st) sqlite3_reset(m_st);
    }

  private:
    // Throws once the database has been closed, so a statement outliving its connection fails
    // instead of using a dead handle.
    sqlite3* handle() const {
        if (!m_db.handle()) throw EABSError(QStringLiteral("Database nicht angeschlossen"));
        return m_db.handle();
    }
    [[noreturn]] void fail() const { throw EABSError(QString::fromUtf8(sqlite3_errmsg(handle()))); }
    bool step() {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // The message is read before the reset so the error text of the failed step is what gets
        // thrown; the reset leaves the statement ready to run again.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(handle()));
        sqlite3_reset(m_st);
        throw EABSError(msg);
    }
    void bind(int i, const Variant& v) {
        int rc = SQLITE_OK;
        switch (v.type()) {
        case VarType::Unassigned:
        case VarType::Null:
            rc = sqlite3_bind_null(m_st, i);
            break;
        case VarType::Boolean:
        case VarType::Integer:
        case VarType::Int64:
            // Booleans are stored as the integers 0 and 1.
            rc = sqlite3_bind_int64(m_st, i, v.toInt64());
            break;
        case VarType::Double:
            rc = sqlite3_bind_double(m_st, i, v.toDouble());
            break;
        case VarType::DateTime: {
            const QByteArray t =
                ToQDateTime(v.toDateTime()).toString(QString::fromLatin1(kDateFormat)).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the buffer, needed because the local byte array
            // is destroyed right after the call.
            rc = sqlite3_bind_text(m_st, i, t.constData(), static_cast<int>(t.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case VarType::Bytes: {
            const QByteArray b = v.toBytes();
            rc = sqlite3_bind_blob(m_st, i, b.constData(), static_cast<int>(b.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        case VarType::Array:
            throw EABSError(QStringLiteral("Ein Array kann kein Parameterwert sein"));
        default: {
            // Every other variant type is bound as its string form.
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_st, i, t.constData(), static_cast<int>(t.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) fail();
    }

    TABSDatabase& m_db;
    sqlite3_stmt* m_st = nullptr;
    std::vector<TDbColumn> m_columns;
    std::vector<bool> m_dates;
    QStringList m_names;
    QHash<QString, Variant> m_values;
    bool m_pending = false; // the first row, read by Execute, not yet handed out
    // True while a row is current and Value may read it.
    bool m_row = false;
    int m_affected = 0;
};

} // namespace

// Refuses to create statements on a closed connection; the statement holds a reference to this
// database.
std::unique_ptr<TDbStatement> TABSDatabase::NewStatement() {
    if (!m_db) throw EABSError(QStringLiteral("Database nicht angeschlossen"));
    return std::make_unique<TABSStatement>(*this);
}

} // namespace quandor
