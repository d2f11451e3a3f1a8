/*
 * Fixture for write-back tests on top of TableTest. The constructor stores the operator's system
 * values in BasisDef and fixes the clock. It also counts quit requests and installs a message-box
 * responder that records each box and returns scripted answers. The destructor undoes these
 * settings. Tests open KUNDEN through openKunden, read results through a fresh attachment with
 * check and count, and inspect the database's statement log with logged and lastLogged.
 */
#pragma once

#include "basis/basisdef.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/messagebox.h"
#include "tabledata/quitrequest.h"
#include "tablefixture.h"

#include <QDateTime>
#include <QMessageBox>
#include <deque>

namespace quandor::tabletest {

// One message box as the user would have seen it.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// A table on the demo database with the operator's system values set, a fixed clock, the
// user's answers to message boxes scripted and quit requests counted.
class WriteTest : public TableTest {
  protected:
    // Answers are taken from the front of the queue; once it is empty, every box gets mrOk.
    explicit WriteTest(int customers = 20)
        : TableTest(customers), responder([this](QMessageBox& box) {
              seen.push_back({box.windowTitle(), box.text(), box.icon(),
                              static_cast<int>(box.buttons().size())});
              if (answers.empty()) return static_cast<int>(mrOk);
              const int a = answers.front();
              answers.pop_front();
              return a;
          }) {
        setOperator(u""_s, u"PC1"_s);
        system(u"Bedname"_s, u"MEIER"_s);
        system(u"ProgTitle"_s, u"KELO Test"_s);
        // The previous handler is kept so the destructor can restore it.
        savedQuit = SetQuitRequestHandler([this] { ++quitRequests; });
        SetClockForTesting(QDateTime(QDate(2026, 3, 2), QTime(10, 30, 15)));
    }
    // Clearing the clock and the five system values keeps one test's settings out of the next.
    ~WriteTest() override {
        SetClockForTesting(QDateTime());
        SetQuitRequestHandler(savedQuit);
        for (const QString& n :
             {u"Bedname"_s, u"Bed_Prog"_s, u"ClientName"_s, u"ProgTitle"_s, u"StartDatum"_s})
            BasisDef().SetValue(n, QString());
    }

    static void system(const QString& name, const QString& value) {
        BasisDef().SetValue(name, value);
    }
    static void setOperator(const QString& bediener, const QString& rechner, TDateTime start = 0) {
        system(u"Bed_Prog"_s, bediener);
        system(u"ClientName"_s, rechner);
        // A start of 0 clears StartDatum instead of storing a date.
        if (start == 0)
            system(u"StartDatum"_s, QString());
        else
            BasisDef().SetDateTime(u"StartDatum"_s, start);
    }
    static TDateTime now() { return Now(); }

    // The first row of a statement, read through an attachment of its own.
    std::vector<Variant> check(const QString& sql,
                               const std::vector<std::pair<QString, Variant>>& params = {}) {
        // Each call opens and commits its own attachment, so it sees only data the table has
        // committed.
        testdb::Connection c(file.path());
        auto r = c.row(sql, params);
        c.tr->Commit();
        return r;
    }
    // Takes the first column of the first row as an integer, which suits count(*) queries.
    int count(const QString& sql) { return check(sql).at(0).toInt(); }

    // Logged statements whose text starts with the given word.
    std::vector<TLoggedStatement> logged(const QString& prefix) const {
        std::vector<TLoggedStatement> out;
        for (const auto& e : db->StatementLog().Entries())
            if (e.sql.trimmed().startsWith(prefix, Qt::CaseInsensitive)) out.push_back(e);
        return out;
    }
    TLoggedStatement lastLogged(const QString& prefix) const {
        auto all = logged(prefix);
        // A missing statement fails the test but returns an empty entry, so the test goes on.
        if (all.empty()) {
            ADD_FAILURE() << "no statement starting with " << prefix.toStdString();
            return {};
        }
        return all.back();
    }

    // An empty sql leaves the SQL text as it was; locking is always switched off and the key set
    // to NR.
    void openKunden(const QString& sql = QString()) {
        table.SetLocking(false);
        table.SetTablename(u"KUNDEN"_s);
        table.SetKeyFields(u"NR"_s);
        if (!sql.isEmpty()) table.SetSQLText(sql);
        table.Open();
    }

    std::deque<int> answers;
    std::vector<SeenBox> seen;
    DialogResponderScope responder;
    int quitRequests = 0;
    QuitRequestHandler savedQuit;
};

} // namespace quandor::tabletest
