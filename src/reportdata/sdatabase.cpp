/*
 * Implements the registry of package objects and the Firebird connection component. Package
 * objects add themselves to a static list when built and remove themselves when destroyed; Current
 * returns the newest survivor. TfrxSDatabase keeps two sides: stored attributes, which go into the
 * report file, and a live TpFIBDatabase with its transaction. takeUpStoredProperties copies the
 * stored side to the live one and moves password lines into m_secretLines. SetConnected takes up
 * the stored properties, fills in login defaults, opens the connection and starts the transaction.
 */
#include "reportdata/sdatabase.h"

#include "platform/firebird/datapath.h"
#include "reportdata/sdataset.h"

#include <QRegularExpression>
#include <algorithm>

namespace quandor {

namespace {

// Package objects alive, in creation order: the last one is current.
std::vector<TfrxSComponents*>& packageObjects() {
    // A function-local static exists before the first package object is constructed, whatever the
    // order of static initialization.
    static std::vector<TfrxSComponents*> objects;
    return objects;
}

QString lineKey(const QString& line) {
    // The key is the text before the first '=', trimmed and lower-cased, so " Password = x" gives
    // "password". A line without '=' is its own key.
    return line.section(u'=', 0, 0).trimmed().toLower();
}

bool isPasswordLine(const QString& line) {
    return lineKey(line) == u"password";
}

// The value is everything after the first '=', untrimmed, so "user_name= bob" gives " bob". A
// missing key and an empty value both return an empty string.
QString lineValue(const QStringList& lines, const QString& key) {
    for (const QString& line : lines)
        if (lineKey(line) == key) return line.section(u'=', 1);
    return QString();
}

// Sets the value of the first line of that key, or appends a line.
void setLineValue(QStringList& lines, const QString& key, const QString& value) {
    for (QString& line : lines)
        if (lineKey(line) == key) {
            // Only the first matching line changes, and it is rewritten in the "key=value" form
            // with the lower-case key.
            line = key + u'=' + value;
            return;
        }
    lines << key + u'=' + value;
}

} // namespace

QString TfrxSScriptObject::scriptClassName() const {
    return m_component.className();
}

QString messageNaming(const QString& componentName, const QString& message) {
    // With the name "DB1", "DB1: x" comes back unchanged and "x" becomes "DB1: x".
    if (message.startsWith(componentName + QStringLiteral(": "))) return message;
    return componentName + QStringLiteral(": ") + message;
}

// ---------------------------------------------------------------- package object

TfrxSComponents::TfrxSComponents() {
    packageObjects().push_back(this);
}

TfrxSComponents::~TfrxSComponents() {
    auto& objects = packageObjects();
    // Removing from the middle keeps creation order. With A, B, C, destroying B leaves A, C with C
    // current; destroying C then makes A current.
    objects.erase(std::remove(objects.begin(), objects.end(), this), objects.end());
}

TfrxSComponents* TfrxSComponents::Current() {
    const auto& objects = packageObjects();
    return objects.empty() ? nullptr : objects.back();
}

// ---------------------------------------------------------------- connection component

TfrxSDatabase::TfrxSDatabase()
    : TfrxCustomDatabase(QStringLiteral("TfrxSDatabase")),
      m_database(std::make_unique<TpFIBDatabase>()),
      m_transaction(std::make_unique<TpFIBTransaction>(m_database.get())),
      m_scriptObject(*this, *this) {
    // m_database is declared before m_transaction, so it exists when the transaction is built with
    // its pointer.
    m_database->setDefaultTransaction(m_transaction.get());
    // the connection's initial values; a file that says otherwise replaces them
    setBoolProp(QStringLiteral("LoginPrompt"), false);
    // Dialect 1 matches the fallback of SQLDialect() when the attribute is missing.
    setIntProp(QStringLiteral("SQLDialect"), 1);
}

TfrxSDatabase::~TfrxSDatabase() {
    // The loop runs over a copy, so m_users may change during the databaseRemoved calls.
    for (TfrxSDataset* user : std::vector<TfrxSDataset*>(m_users))
        user->databaseRemoved(this);
    // The connection is detached from its transaction, and the transaction is destroyed, before
    // m_database goes.
    m_database->setDefaultTransaction(nullptr);
    m_transaction.reset();
}

void TfrxSDatabase::SetDatabaseName(const QString& name) {
    setProp(QStringLiteral("DatabaseName"), name);
    // Both sides change at once, even while connected.
    m_database->setDatabaseName(name);
}

void TfrxSDatabase::SetLoginPrompt(bool on) {
    // true is the file's default and is not written
    if (on)
        removeProp(QStringLiteral("LoginPrompt"));
    else
        setBoolProp(QStringLiteral("LoginPrompt"), false);
    m_database->setUseLoginPrompt(on);
}

QStringList TfrxSDatabase::Params() const {
    // Lines are CRLF-separated with empty ones dropped, and password lines are filtered out so
    // this getter never returns one.
    QStringList lines = paramsText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.removeIf(isPasswordLine);
    return lines;
}

void TfrxSDatabase::SetParams(const QStringList& lines) {
    // New lines are added to the present ones. With stored "user_name=a" and input
    // "lc_ctype=UTF8", "password=x", the stored text becomes "user_name=a" and "lc_ctype=UTF8",
    // and "password=x" is added to m_secretLines.
    QStringList stored = Params();
    for (const QString& line : lines) {
        if (isPasswordLine(line))
            m_secretLines << line;
        else
            stored << line;
    }
    setProp(QStringLiteral("Params.Text"), stored.join(QStringLiteral("\r\n")));
    // While connected, the live connection keeps its old parameters until the next connect.
    if (!Connected()) takeUpStoredProperties();
}

void TfrxSDatabase::SetSQLDialect(int dialect) {
    setIntProp(QStringLiteral("SQLDialect"), dialect);
    m_database->setSQLDialect(dialect);
}

void TfrxSDatabase::SetLogin(const QString& user, const QString& password) {
    // All stored parameter lines are replaced by one user_name line, and the password replaces
    // every earlier secret line.
    setProp(QStringLiteral("Params.Text"), QStringLiteral("user_name=") + user);
    m_secretLines = QStringList{QStringLiteral("password=") + password};
    if (!Connected()) takeUpStoredProperties();
}

// The stored form (attributes, possibly just read from a file) goes to the live connection.
// A password line a file brought along moves to the live side and is not written again.
void TfrxSDatabase::takeUpStoredProperties() {
    QStringList stored = paramsText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : stored)
        if (isPasswordLine(line)) m_secretLines = QStringList{line};
    // The attribute is rewritten only when a password line was removed, so from then on the file
    // no longer holds it.
    if (stored.removeIf(isPasswordLine) > 0)
        setProp(QStringLiteral("Params.Text"), stored.join(QStringLiteral("\r\n")));
    m_database->setDatabaseName(DatabaseName());
    m_database->setUseLoginPrompt(LoginPrompt());
    m_database->setSQLDialect(SQLDialect());
    // Live parameters are the stored lines followed by the secret lines; defaults filled in on an
    // earlier connect are discarded.
    m_database->DBParams() = stored + m_secretLines;
}

void TfrxSDatabase::fillLoginDefaults() {
    // Only the live parameters are changed, so the defaults never reach the stored attributes.
    QStringList& lines = m_database->DBParams();
    // An empty value counts as missing, so "user_name=" becomes "user_name=SYSDBA".
    if (lineValue(lines, QStringLiteral("user_name")).isEmpty())
        setLineValue(lines, QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    if (lineValue(lines, QStringLiteral("password")).isEmpty()) {
        // the password of the installation: ISC_PASSWORD or the owner-only password file
        const QString file = m_database->PasswordFile().isEmpty() ? DefaultPasswordFile()
                                                                  : m_database->PasswordFile();
        const TServerLogin login = ReadServerLogin(file);
        // When no password is found, the line stays missing or empty.
        if (login.found && !login.password.isEmpty())
            setLineValue(lines, QStringLiteral("password"), login.password);
    }
    if (lineValue(lines, QStringLiteral("lc_ctype")).isEmpty())
        setLineValue(lines, QStringLiteral("lc_ctype"), QStringLiteral("WIN1252"));
}

void TfrxSDatabase::SetConnected(bool on) {
    // The order is take up, fill defaults, open, start the transaction. If Open throws, no
    // transaction starts and the Connected attribute below is not changed.
    if (on && !Connected()) {
        takeUpStoredProperties();
        fillLoginDefaults();
        m_database->Open();
        m_transaction->StartTransaction();
    } else if (!on && Connected()) {
        // An active transaction is rolled back before closing, so uncommitted work is discarded.
        if (m_transaction->Active()) m_transaction->Rollback();
        m_database->Close();
    }
    // The attribute follows the requested state; false is removed rather than written.
    if (on)
        setBoolProp(QStringLiteral("Connected"), true);
    else
        removeProp(QStringLiteral("Connected"));
}

void TfrxSDatabase::beforeStartReport() {
    // The live side takes up the stored values even when no connect follows.
    if (!Connected()) takeUpStoredProperties();
    // It connects only when the base class's connected() is true and the live connection is
    // closed.
    if (connected() && !Connected()) {
        try {
            SetConnected(true);
        } catch (const Exception& e) {
            // The error gains the component's name once, so "x" from DB1 becomes "DB1: x".
            throw Exception(messageNaming(name(), e.message()));
        }
    }
}

bool TfrxSDatabase::getPublished(const QString& n, Variant& value) const {
    // Names are case-insensitive, so "databasename" matches.
    const auto is = [&n](QStringView s) { return nameIs(n, s); };
    if (is(u"DatabaseName"))
        value = DatabaseName();
    else if (is(u"LoginPrompt"))
        value = LoginPrompt();
    else if (is(u"Params"))
        value = Params().join(QStringLiteral("\r\n"));
    else if (is(u"SQLDialect"))
        value = SQLDialect();
    else if (is(u"Connected"))
        value = Connected();
    else if (is(u"Name"))
        value = name();
    else
        return false;
    return true;
}

bool TfrxSDatabase::setPublished(const QString& n, const Variant& value) {
    const auto is = [&n](QStringView s) { return nameIs(n, s); };
    if (is(u"DatabaseName"))
        SetDatabaseName(value.toString());
    else if (is(u"LoginPrompt"))
        SetLoginPrompt(value.toBool());
    else if (is(u"Params"))
        SetParams(value.toString().split(QRegularExpression(QStringLiteral("\r?\n")),
                                         Qt::SkipEmptyParts));
    else if (is(u"SQLDialect"))
        SetSQLDialect(value.toInt());
    else if (is(u"Connected"))
        SetConnected(value.toBool());
    else
        return false;
    return true;
}

void TfrxSDatabase::addUser(TfrxSDataset* user) {
    // A user that is already listed is not added again.
    if (std::find(m_users.begin(), m_users.end(), user) == m_users.end()) m_users.push_back(user);
}

void TfrxSDatabase::removeUser(TfrxSDataset* user) {
    // Every occurrence is removed; an unknown user changes nothing.
    m_users.erase(std::remove(m_users.begin(), m_users.end(), user), m_users.end());
}

} // namespace quandor
