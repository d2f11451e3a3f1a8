/*
 * Provides the Firebird master interface, turns failure statuses into EFIBError, and wraps the XPB
 * builder used for parameter blocks. The first call to master registers a process shutdown hook
 * that shuts the engine down once and sets a flag. Ref, Xpb and the query code check that flag
 * through engineDown, so no interface is released after shutdown. KeepEngineOnSignals adds a
 * confirmation callback that vetoes shutdowns started by a signal.
 */
#include "platform/firebird/fbcore.h"

#include "platform/firebird/dberror.h"
#include "platform/firebird/engine.h"
#include "platform/rtl/shutdown.h"

#include <QByteArray>
#include <atomic>
#include <mutex>

namespace quandor::fb {

namespace {
// Set only by the shutdown hook. exchange turns a second run of the hook into a no-op.
std::atomic<bool> g_down{false};
std::once_flag g_once;
} // namespace

Firebird::IMaster* master() {
    // The hook is registered exactly once, even under concurrent first calls. Every call still
    // returns the engine's master interface.
    std::call_once(g_once, [] {
        // The engine must be stopped before static destruction: its own exit handlers
        // crash now and then.
        registerShutdownHook([] {
            if (g_down.exchange(true)) return;
            fb_shutdown(0, fb_shutrsn_app_stopped);
        });
    });
    return Firebird::fb_get_master_interface();
}

Firebird::IUtil* util() {
    return master()->getUtilInterface();
}

bool engineDown() {
    return g_down.load();
}

void raise(Firebird::IStatus* status) {
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, status);
    const QString text = QString::fromUtf8(buf).trimmed();
    const ISC_STATUS* v = status->getErrors();
    // A code is taken only from a vector that starts with isc_arg_gds; otherwise it stays 0, which
    // the classifier reports as Other.
    const int code = (v && v[0] == isc_arg_gds) ? static_cast<int>(v[1]) : 0;
    const int sqlCode = v ? static_cast<int>(isc_sqlcode(v)) : 0;
    // The German reconnect text replaces the plain message only for lost-connection codes. The
    // code and SQLCODE are carried in both cases.
    throw EFIBError(IsConnectionLost(code) ? ConnectionLostText(text) : text, code, sqlCode);
}

Xpb::Xpb(unsigned kind) {
    call([&](auto* st) { m_b = util()->getXpbBuilder(st, kind, nullptr, 0); });
}
Xpb::~Xpb() {
    // Once the engine is down the builder is not disposed, since nothing may call into the engine
    // any more.
    if (m_b && !engineDown()) m_b->dispose();
}
void Xpb::tag(unsigned char t) {
    call([&](auto* st) { m_b->insertTag(st, t); });
}
void Xpb::intValue(unsigned char t, int v) {
    call([&](auto* st) { m_b->insertInt(st, t, v); });
}
void Xpb::str(unsigned char t, const QByteArray& v) {
    call(
        [&](auto* st) { m_b->insertBytes(st, t, v.constData(), static_cast<unsigned>(v.size())); });
}
const unsigned char* Xpb::buffer() {
    return call([&](auto* st) { return m_b->getBuffer(st); });
}
unsigned Xpb::length() {
    return call([&](auto* st) { return m_b->getBufferLength(st); });
}

} // namespace quandor::fb

namespace quandor {

namespace {
// Confirmation step of the engine's shutdown: refuses the one a signal started.
int refuseSignalShutdown(const int reason, const int, void*) {
    // Only a signal-started shutdown is refused. The app-stopped shutdown from the exit hook still
    // goes through.
    return reason == fb_shutrsn_signal ? 1 : 0;
}
} // namespace

void KeepEngineOnSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        // master registers the exit hook first, so the engine is still shut down at program exit.
        fb::master();
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
    });
}

} // namespace quandor
