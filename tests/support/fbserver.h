#pragma once

#include <QString>
#include <sys/types.h>

namespace quandor::testserver {

// A folder prepared for a Firebird server of the test run: its own configuration, security
// database and SYSDBA password, lock and temp folders, and a free port on 127.0.0.1. The
// password is kept only in the program's owner-only password file inside the folder.
struct ServerFolder {
    QString folder;
    int port = 0;

    QString passwordFile() const; // <folder>/quandor/firebird.conf (user_name=, password=)
    QString password() const;
    QString databaseFile(const QString& name) const; // <folder>/db/<name>
    // The data path a program is given: "127.0.0.1/<port>:<folder>/db/<name>".
    QString dataPath(const QString& name) const;

    // A folder prepared before (by another process); throws when it is not.
    static ServerFolder load(const QString& folder);
};

// Empties `folder` and prepares it; throws std::runtime_error with the reason.
ServerFolder PrepareServerFolder(const QString& folder);

// Debian's server binary as a plain process on a prepared folder. It runs under `timeout`,
// so that a test run killed before it stops the server leaves none behind for long; its
// process id is kept in the folder, so that another process can stop it.
class ServerProcess {
  public:
    explicit ServerProcess(ServerFolder folder) : m_folder(std::move(folder)) {}
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Returns once the server accepts connections; throws when it does not within 30 s.
    void start(int lifetimeSeconds);
    // Orderly stop (SIGTERM), SIGKILL after 15 s; returns when the process is gone.
    void stop();
    bool running() const;
    // Leaves the server running past this object (another process stops it).
    void detach() { m_pid = 0; }
    const ServerFolder& folder() const { return m_folder; }

  private:
    ServerFolder m_folder;
    pid_t m_pid = 0;
};

// Stops the server recorded in the folder, if one runs.
void StopServerOf(const QString& folder);

} // namespace quandor::testserver
