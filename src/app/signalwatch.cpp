#include "app/signalwatch.h"

#include "platform/firebird/engine.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace quandor {

namespace {

int g_pipe[2] = {-1, -1}; // [0] read on the main thread, [1] written by the handler

void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pipe full the signal is already on its way.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

void TSignalWatch::InstallHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
            return;
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            ::sigaction(s, &action, nullptr);
        // The client library chains its own handler to ours at the first attachment and would
        // shut the engine down under the running program.
        KeepEngineOnSignals();
    });
}

TSignalWatch::TSignalWatch(QObject* parent) : QObject(parent) {
    if (g_pipe[0] < 0) return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TSignalWatch::readSignals);
}

TSignalWatch::~TSignalWatch() = default;

void TSignalWatch::readSignals() {
    unsigned char numbers[16];
    ssize_t n;
    while ((n = ::read(g_pipe[0], numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            if (OnSignal) OnSignal(numbers[i]);
}

} // namespace quandor
