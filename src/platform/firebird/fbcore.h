#pragma once

// Internal glue over the Firebird OO API; only the client's own sources include this.

#include "platform/firebird/fiberror.h"

#include <firebird/Interface.h>
#include <utility>

namespace quandor {
class TpFIBDatabase;
}

namespace quandor::fb {

// The master interface; the first call registers the engine shutdown with the process
// shutdown hooks.
Firebird::IMaster* master();
Firebird::IUtil* util();
// True once the engine was shut down: nothing may call into it any more.
bool engineDown();

[[noreturn]] void raise(Firebird::IStatus* status);

// A status wrapper that throws FbException, disposed at scope end.
class Status {
  public:
    Status() : m_wrapper(master()->getStatus()) {}
    ~Status() { m_wrapper.dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

  private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Runs f(ThrowStatusWrapper*) and turns a Firebird failure into EFIBError.
template <class F> decltype(auto) call(F&& f) {
    Status st;
    try {
        return std::forward<F>(f)(&st);
    } catch (const Firebird::FbException& e) {
        raise(e.getStatus());
    }
}

// Like call, and a failure that says the connection broke is told to the database's
// listeners (db may be null).
void noteFailure(TpFIBDatabase* db, const EFIBError& e);
template <class F> decltype(auto) callOn(TpFIBDatabase* db, F&& f) {
    try {
        return call(std::forward<F>(f));
    } catch (const EFIBError& e) {
        noteFailure(db, e);
        throw;
    }
}

// Owns one reference of an OO API interface.
template <class T> class Ref {
  public:
    Ref() = default;
    explicit Ref(T* p) : m_p(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }
    void reset(T* p = nullptr) {
        if (m_p && !engineDown()) m_p->release();
        m_p = p;
    }
    T* release() { return std::exchange(m_p, nullptr); } // after detach/commit/close freed it
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

  private:
    T* m_p = nullptr;
};

// Builds a parameter block (DPB, TPB).
class Xpb {
  public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;
    void tag(unsigned char t);
    void intValue(unsigned char t, int v);
    void str(unsigned char t, const QByteArray& v);
    const unsigned char* buffer();
    unsigned length();

  private:
    Firebird::IXpbBuilder* m_b = nullptr;
};

} // namespace quandor::fb
