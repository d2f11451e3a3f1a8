#pragma once
// Writing a file so that its name always holds the complete old or the complete new contents.

#include <QFile>
#include <QString>
#include <QStringList>

namespace quandor {

// The contents go to a hidden temporary file beside the target (".Kunden.fr3.Ab3xYz.tmp"),
// which commit() syncs to disk and renames over the target. The writing process holds a lock
// on its temporary file as long as it has it open, so a temporary file of the target that
// nobody holds was left by a process that died while writing (killed, crashed, power cut).
// Every successful commit removes such leftovers of its target; another process's temporary
// file that it still writes is never touched. A file that is not committed (an error, the
// user's cancel) removes its temporary file when it is destroyed.
class AtomicFile : public QFile {
  public:
    explicit AtomicFile(const QString& target);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; mode is WriteOnly or ReadWrite, with or without Text.
    // False with errorString() when it cannot be made (missing folder, no rights).
    bool open(OpenMode mode) override;
    // Writers that open the file themselves by name write to fileName() after open().
    // Flushes, syncs and renames over the target, with the target's permissions when it
    // existed. False with errorString() on any failure: the target keeps what it held.
    bool commit();
    // Drops what was written; the target keeps what it held.
    void cancelWriting();
    // The file that commit() replaces (a symbolic link's target).
    const QString& targetName() const { return m_target; }

    // Temporary files of `target` that no living process holds.
    static QStringList staleTemporaries(const QString& target);
    // Removes them; the number removed.
    static int removeStaleTemporaries(const QString& target);

  private:
    void discard();

    QString m_target;
    int m_lock = -1; // the temporary file, locked shared while this file writes it
};

} // namespace quandor
