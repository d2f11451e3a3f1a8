// A program process for the multi-user tests: one connection and one TsTable, driven by
// commands on standard input (one line each, words separated by tabs); every command is
// answered by one JSON line on standard output:
//   {"ok": true|false, "aborted": bool, "error": text, "value": ..., "boxes": [...]}
// "boxes" lists the message boxes the user would have seen meanwhile. Nothing waits for a
// person: a box is answered from the queued answers, else with its default button.
// A quit request of the program ends the event loop, and so the process, as it would end
// the program.
#include "basis/basisdef.h"
#include "platform/firebird/database.h"
#include "platform/rtl/shutdown.h"
#include "platform/ui/messagebox.h"
#include "tabledata/stable.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <deque>
#include <sys/prctl.h>
#include <unistd.h>

using namespace quandor;

namespace {

class Driver {
  public:
    Driver()
        : m_responder([this](QMessageBox& box) {
              m_boxes.append(QJsonObject{{QStringLiteral("title"), box.windowTitle()},
                                         {QStringLiteral("text"), box.text()},
                                         {QStringLiteral("icon"), static_cast<int>(box.icon())}});
              if (!m_answers.empty()) {
                  const int a = m_answers.front();
                  m_answers.pop_front();
                  return a;
              }
              const int d = ButtonModalResult(box.defaultButton());
              return d == mrNone ? static_cast<int>(mrOk) : d;
          }) {
        m_table.SetDatabase(&m_db);
        m_db.setSQLDialect(1);
    }
    ~Driver() {
        try {
            m_table.Close();
            m_db.Close();
        } catch (const Exception&) {
            // the server may be gone; the process ends anyway
        }
    }

    QJsonObject run(const QStringList& w) {
        QJsonObject out{{QStringLiteral("ok"), true}};
        try {
            out[QStringLiteral("value")] = command(w);
        } catch (const EAbort&) {
            out[QStringLiteral("ok")] = false;
            out[QStringLiteral("aborted")] = true;
        } catch (const Exception& e) {
            out[QStringLiteral("ok")] = false;
            out[QStringLiteral("error")] = e.message();
        }
        out[QStringLiteral("boxes")] = m_boxes;
        m_boxes = {};
        return out;
    }

  private:
    QString arg(const QStringList& w, int i) const {
        if (i >= w.size()) throw Exception(QStringLiteral("argument %1 missing").arg(i));
        return w[i];
    }
    QString key() const { return m_table.FieldByName(m_keyField).AsString(); }

    // Moves n records (negative: back) and returns the key of each record reached.
    QJsonValue move(int n) {
        QJsonArray keys;
        for (int i = 0; i < std::abs(n); ++i) {
            n > 0 ? m_table.Next() : m_table.Prior();
            if (n > 0 ? m_table.Eof() : m_table.Bof()) break;
            keys.append(key());
            m_maxMemory = std::max(m_maxMemory, m_table.MemoryRecordCount());
        }
        return keys;
    }

    // Adds 1 to `field` of the rows 1 .. rows in turn, beginning after row `start`, `posts`
    // times, as a user would: a lock refused because another program holds the row is asked
    // for again a moment later. Returns the posts made.
    QJsonValue increment(const QString& field, int posts, int rows, int start) {
        int made = 0;
        while (made < posts) {
            const int nr = (start + made) % rows + 1;
            if (!m_table.Locate(m_keyField, Variant(nr), 0))
                throw Exception(QStringLiteral("row %1 missing").arg(nr));
            try {
                m_table.Edit();
            } catch (const EAbort&) {
                QThread::msleep(5);
                continue;
            }
            TField& counter = m_table.FieldByName(field);
            counter.SetAsInteger(counter.AsInteger() + 1);
            m_table.Post();
            ++made;
        }
        m_boxes = {}; // the refusals' boxes
        return made;
    }

    QJsonValue command(const QStringList& w) {
        const QString c = arg(w, 0);
        if (c == u"connect") {
            m_db.setDatabaseName(arg(w, 1));
            m_db.Open();
            return true;
        }
        if (c == u"reconnect") {
            // A dead connection cannot be detached cleanly; it is dropped either way.
            try {
                m_db.Close();
            } catch (const Exception&) {
            }
            m_db.Open();
            return true;
        }
        if (c == u"operator") {
            // The operator's session, as the program takes it at start.
            BasisDef().SetValue(QStringLiteral("Bed_Prog"), arg(w, 1));
            BasisDef().SetValue(QStringLiteral("Bedname"), arg(w, 1));
            BasisDef().SetValue(QStringLiteral("ClientName"), arg(w, 2));
            BasisDef().SetValue(QStringLiteral("ProgTitle"), QStringLiteral("KELO Test"));
            return m_table.LockRecord(QStringLiteral("$BEDIENER$"), QString());
        }
        if (c == u"open") {
            m_table.SetTablename(arg(w, 1));
            m_keyField = arg(w, 2);
            m_table.SetKeyFields(m_keyField);
            if (w.size() > 3) m_table.SetBufferchunks(w[3].toInt());
            m_table.Open();
            return key();
        }
        if (c == u"reopen") return m_table.Close(), m_table.Open(), key();
        if (c == u"locking") {
            m_table.SetLocking(arg(w, 1) == u"1");
            return true;
        }
        if (c == u"locate") return m_table.Locate(arg(w, 1), Variant(arg(w, 2).toInt()), 0);
        if (c == u"edit") return m_table.Edit(), true;
        if (c == u"post") return m_table.Post(), true;
        if (c == u"cancel") return m_table.Cancel(), true;
        if (c == u"delete") return m_table.Delete(), true;
        if (c == u"refresh") return m_table.Refresh(), key();
        if (c == u"first") return m_table.First(), key();
        if (c == u"last") return m_table.Last(), key();
        if (c == u"move") return move(arg(w, 1).toInt());
        if (c == u"memory") return m_maxMemory;
        if (c == u"matchcode") {
            m_table.SetMatchcode(arg(w, 1), w.value(2));
            return m_table.IsEmpty() ? QString() : key();
        }
        if (c == u"run") {
            // A direct statement of the program (committed at once).
            Variant result;
            m_table.RunStatement(arg(w, 1), QString(), result, Variant());
            return true;
        }
        if (c == u"increment")
            return increment(arg(w, 1), arg(w, 2).toInt(), arg(w, 3).toInt(), w.value(4).toInt());
        if (c == u"set") return m_table.FieldByName(arg(w, 1)).SetAsString(w.value(2)), true;
        if (c == u"get") return m_table.FieldByName(arg(w, 1)).AsString();
        if (c == u"state") return static_cast<int>(m_table.State());
        if (c == u"answers") {
            for (int i = 1; i < w.size(); ++i)
                m_answers.push_back(w[i].toInt());
            return true;
        }
        if (c == u"numbers") {
            // New records numbered from KELODEF, one after the other as fast as possible.
            QJsonArray given, failed;
            const int n = arg(w, 1).toInt();
            m_table.SetShowMessages(false);
            m_db.StatementLog().Clear();
            m_db.StatementLog().setActive(true);
            for (int i = 0; i < n; ++i) {
                QString value;
                try {
                    if (m_table.InsertNewRecord(arg(w, 2), value))
                        given.append(value);
                    else
                        failed.append(value);
                } catch (const Exception& e) {
                    failed.append(e.message());
                }
            }
            m_db.StatementLog().setActive(false);
            int inserts = 0;
            for (const TLoggedStatement& e : m_db.StatementLog().Entries())
                inserts += e.sql.startsWith(QStringLiteral("Insert"));
            m_db.StatementLog().Clear();
            return QJsonObject{{QStringLiteral("given"), given},
                               {QStringLiteral("failed"), failed},
                               {QStringLiteral("attempts"), inserts}};
        }
        throw Exception(QStringLiteral("unknown command %1").arg(c));
    }

    TpFIBDatabase m_db;
    TsTable m_table;
    QString m_keyField;
    int m_maxMemory = 0;
    QJsonArray m_boxes;
    std::deque<int> m_answers;
    DialogResponderScope m_responder;
};

} // namespace

int main(int argc, char** argv) {
    // Ends with the test that started it, whatever becomes of that.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        auto driver = std::make_unique<Driver>();
        QByteArray pending;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buf[4096];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                input.setEnabled(false);
                QCoreApplication::quit();
                return;
            }
            pending.append(buf, n);
            qsizetype eol;
            while ((eol = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(eol));
                pending.remove(0, eol + 1);
                const QJsonObject answer = driver->run(line.split(u'\t'));
                std::fputs(QJsonDocument(answer).toJson(QJsonDocument::Compact).constData(),
                           stdout);
                std::fputc('\n', stdout);
                std::fflush(stdout);
            }
        });
        rc = app.exec();
        driver.reset();
    }
    runShutdownHooks();
    return rc;
}
