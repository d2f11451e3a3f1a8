#pragma once

#include "../tabledata/qtprint.h"
#include "fbserver.h"
#include "testdb.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace quandor::servertest {

using namespace Qt::StringLiterals;

// One program process (the table driver) with its own connection and TsTable.
class Program {
  public:
    // `env` replaces variables of the test's environment for this process ("" removes one).
    explicit Program(const std::vector<std::pair<QString, QString>>& env = {});
    ~Program();
    // Sends one command (words) and returns its answer; a command that gets no answer within
    // 60 s fails the test and kills the process.
    QJsonObject call(const QStringList& words);
    // The two halves of call, for commands that run side by side in several programs.
    void send(const QStringList& words);
    QJsonObject receive(int ms = 60000);
    // Like call, but fails the test unless the command succeeded; returns its value.
    QJsonValue ok(const QStringList& words);
    // Whether the process ends within the time (it must not hang).
    bool ends(int ms = 20000);
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }

  private:
    QProcess m_process;
    QString m_last; // the last command sent
};

// Texts of the message boxes in an answer.
QStringList boxTexts(const QJsonObject& answer);
QStringList strings(const QJsonValue& array);

// Tests against the demo database on the run's Firebird server (the ctest fixture).
class ServerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;

    static const testserver::ServerFolder& server() { return *s_server; }
    static QString kelo() { return s_server->dataPath(u"KELO.FDB"_s); }
    // An attachment of the administrator (the test itself), committed after each call.
    void exec(const QString& sql, const std::vector<std::pair<QString, Variant>>& params = {});
    std::vector<Variant> row(const QString& sql,
                             const std::vector<std::pair<QString, Variant>>& params = {});
    int count(const QString& sql) { return row(sql).at(0).toInt(); }
    // A program process connected to the demo database.
    std::unique_ptr<Program> program();

  private:
    static std::unique_ptr<testserver::ServerFolder> s_server;
    std::unique_ptr<testdb::Connection> m_admin;
};

} // namespace quandor::servertest
