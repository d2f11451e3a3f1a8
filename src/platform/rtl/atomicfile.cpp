/*
 * Writes a target through a hidden, randomly named temporary file beside it and renames that file
 * over the target on commit. open() creates the temporary with O_EXCL and holds a shared flock on
 * it from just after creation until commit or discard. forEachStale counts a temporary as
 * abandoned only when it can take an exclusive lock and the name still refers to the file it
 * locked. commit() flushes, fsyncs and renames while still locked, then releases the lock and
 * removes leftovers of the same target.
 */
#include "platform/rtl/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quandor {

namespace {

constexpr int kRandomChars = 6;
const QString kSuffix = QStringLiteral(".tmp");

// A symbolic link is replaced by its target path, so the rename replaces the linked file and
// leaves the link itself in place.
QString resolved(const QString& target) {
    const QFileInfo info(target);
    return info.isSymLink() ? info.symLinkTarget() : target;
}

// ".<name>." before the random part.
QString temporaryPrefix(const QString& target) {
    return u'.' + QFileInfo(target).fileName() + u'.';
}

// Six characters from a per-process random start and a counter (splitmix64).
QString temporaryName(const QString& target) {
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static const quint64 seed =
        (quint64(std::random_device{}()) << 32) ^ std::random_device{}() ^ quint64(::getpid());
    static std::atomic<quint64> counter{0};
    quint64 z = seed + ++counter * 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    QString random;
    // Takes six base-62 digits from the mixed value, lowest first; each division by 62 drops the
    // digit just used.
    for (int i = 0; i < kRandomChars; ++i, z /= 62)
        random += QLatin1Char(chars[z % 62]);
    return QFileInfo(target).absolutePath() + u'/' + temporaryPrefix(target) + random + kSuffix;
}

bool isTemporaryOf(const QString& entry, const QString& prefix) {
    // Matches only the shape temporaryName produces: for Kunden.fr3 the prefix is .Kunden.fr3., so
    // .Kunden.fr3.Ab3xYz.tmp matches, while a shorter random part or one containing '-' does not.
    if (entry.size() != prefix.size() + kRandomChars + kSuffix.size() ||
        !entry.startsWith(prefix) || !entry.endsWith(kSuffix))
        return false;
    for (const QChar c : QStringView(entry).mid(prefix.size(), kRandomChars))
        if (!(c.isDigit() || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
    return true;
}

// Compares device and inode of the open descriptor with those of the name; lstat does not follow
// links. False when either call fails, as when the name was unlinked.
bool sameFile(int fd, const QByteArray& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int lock(int fd, int operation) {
    int r;
    do
        r = ::flock(fd, operation);
    while (r != 0 && errno == EINTR);
    return r;
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Calls `stale` for each temporary file of the target nobody holds, with that file locked.
template <class F> void forEachStale(const QString& target, F&& stale) {
    const QString file = resolved(target);
    const QString prefix = temporaryPrefix(file);
    const QDir folder = QFileInfo(file).absoluteDir();
    for (const QString& entry :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!isTemporaryOf(entry, prefix)) continue;
        const QByteArray path = QFile::encodeName(folder.filePath(entry));
        // O_NOFOLLOW skips links named like a temporary, and O_NONBLOCK keeps a FIFO from blocking
        // the open; entries that cannot be opened are skipped.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // The exclusive non-blocking lock fails while a writer holds its shared one. The later
        // sameFile check catches a name removed and reused between open and lock. The callback
        // runs with the lock held, and close releases it.
        struct stat st {};
        // A writer holds its lock shared from before its name exists until after the rename.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lock(fd, LOCK_EX | LOCK_NB) == 0 &&
            sameFile(fd, path))
            stale(folder.filePath(entry), path);
        ::close(fd);
    }
}

} // namespace

AtomicFile::AtomicFile(const QString& target) : m_target(resolved(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::open(OpenMode mode) {
    if (m_lock >= 0 || isOpen()) return false;
    // Up to 100 names are tried. EEXIST or a name lost to a cleaner uses up an attempt; any other
    // open error ends at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = temporaryName(m_target);
        const QByteArray path = QFile::encodeName(name);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            setErrorString(systemError());
            return false;
        }
        // A cleaner that took the file before the lock has removed it: take another name.
        if (lock(fd, LOCK_SH) != 0 || !sameFile(fd, path)) {
            ::close(fd);
            continue;
        }
        // Copies the permission bits of an existing target so the rename keeps them; a new target
        // keeps its creation mode.
        struct stat existing {};
        if (::stat(QFile::encodeName(m_target).constData(), &existing) == 0)
            ::fchmod(fd, existing.st_mode & 07777);
        m_lock = fd;
        setFileName(name);
        if (!QFile::open(mode)) {
            // Saved before discard() so the caller sees why QFile::open failed.
            const QString cause = errorString();
            discard();
            setErrorString(cause);
            return false;
        }
        return true;
    }
    setErrorString(QStringLiteral("Keine temporäre Datei neben %1 frei")
                       .arg(QDir::toNativeSeparators(m_target)));
    return false;
}

bool AtomicFile::commit() {
    if (m_lock < 0) return false;
    const QByteArray path = QFile::encodeName(fileName());
    // A writer that wrote by name and never opened this QFile leaves nothing to flush.
    bool ok = !isOpen() || (flush() && error() == NoError);
    if (ok) {
        // A writer that opened the name itself may have put another file there.
        int fd = m_lock;
        const bool replaced = !sameFile(fd, path);
        // If another file now holds the name, it is opened only to fsync it, because that file is
        // what the rename publishes.
        if (replaced) fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && ::fsync(fd) == 0;
        if (replaced && fd >= 0) ::close(fd);
    }
    // Renamed while the lock is held, so no cleaner can take the file meanwhile.
    ok = ok && ::rename(path.constData(), QFile::encodeName(m_target).constData()) == 0;
    if (!ok) {
        // A QFile error is reported first, otherwise errno from the failing system call.
        const QString cause = error() != NoError ? errorString() : systemError();
        discard();
        setErrorString(cause);
        return false;
    }
    close();
    ::close(m_lock);
    m_lock = -1;
    removeStaleTemporaries(m_target);
    return true;
}

void AtomicFile::cancelWriting() {
    discard();
}

void AtomicFile::discard() {
    // Returns at once when no temporary is held, so the destructor after a successful commit does
    // nothing.
    if (m_lock < 0) return;
    ::unlink(QFile::encodeName(fileName()).constData()); // still locked: still ours
    close();
    ::close(m_lock);
    m_lock = -1;
}

QStringList AtomicFile::staleTemporaries(const QString& target) {
    QStringList names;
    forEachStale(target, [&](const QString& name, const QByteArray&) { names << name; });
    return names;
}

int AtomicFile::removeStaleTemporaries(const QString& target) {
    int removed = 0;
    forEachStale(target, [&](const QString&, const QByteArray& path) {
        if (::unlink(path.constData()) == 0) ++removed;
    });
    return removed;
}

} // namespace quandor
