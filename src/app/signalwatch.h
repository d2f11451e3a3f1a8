#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace quandor {

// SIGINT, SIGTERM and SIGHUP as calls on the event loop. The handlers only write the signal's
// number into a pipe; a socket notifier reads it on the main thread, where the window may close
// as if the user had closed it.
class TSignalWatch : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers (once per process); the three signals then no longer end the
    // process by themselves. Call before the first database attachment.
    static void InstallHandlers();

    explicit TSignalWatch(QObject* parent = nullptr);
    ~TSignalWatch() override;

    std::function<void(int signal)> OnSignal;

  private:
    void readSignals();
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quandor
