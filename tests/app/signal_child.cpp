// The program as a child process for the signal tests: it connects to the database named by
// QUANDOR_TEST_DATABASE (if set) once the window is shown, and when the window closes it asks the
// database once more, so the parent sees whether the engine was still up after the signal.
#include "app/mainform.h"
#include "app/program.h"

#include <QCloseEvent>
#include <cstdio>

namespace {

class CloseProbe : public QObject {
  public:
    explicit CloseProbe(quandor::TMainform& form) : QObject(&form), m_form(form) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && m_form.IB_Main.Connected()) {
            try {
                m_form.IB_Main.GetTableNames();
                std::printf("Abfrage beim Schliessen: ok\n");
            } catch (const quandor::Exception& e) {
                std::printf("Abfrage beim Schliessen: %s\n", qPrintable(e.message()));
            }
            std::fflush(stdout);
        }
        return false;
    }

  private:
    quandor::TMainform& m_form;
};

} // namespace

int main(int argc, char** argv) {
    return quandor::RunProgram(argc, argv, [](quandor::TMainform& form) {
        const QString database = qEnvironmentVariable("QUANDOR_TEST_DATABASE");
        if (database.isEmpty()) {
            std::printf("bereit\n");
            std::fflush(stdout);
            return;
        }
        form.ED_Datenpfad->setText(database);
        const bool ok = form.OpenDatabase() && form.IB_Main.Connected();
        form.installEventFilter(new CloseProbe(form));
        std::printf("%s\n", ok ? "verbunden" : "nicht verbunden");
        std::fflush(stdout);
    });
}
