/*
 * Puts export output on disk by one of two paths, chosen by isSpecialFile. An existing target that
 * is neither a regular file nor a folder is opened and written directly; anything else goes
 * through an AtomicFile that is committed only after the writer returned. saveFile hands the
 * writer an open device, while saveFileByName hands it only a path. checkFolder reports a folder
 * problem before anything is opened, and an ExportError from the writer is rethrown with the
 * target's name.
 */
#include "savefile.h"

#include "platform/rtl/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace quandor::exporting {

namespace {

ExportError writeError(const QString& target, const QString& cause) {
    return ExportError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(target), cause));
}

// A target that does not exist yet is not special, so a new file always takes the AtomicFile path.
bool isSpecialFile(const QString& target) {
    const QFileInfo info(target);
    return info.exists() && !info.isFile() && !info.isDir();
}

// A target that is missing but whose folder exists passes, so the checks only explain failures
// that opening would otherwise report less clearly.
void checkFolder(const QString& target) {
    const QFileInfo info(target);
    if (info.isDir()) throw writeError(target, QStringLiteral("Das Ziel ist ein Ordner."));
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        throw writeError(target, QStringLiteral("Der Ordner \"%1\" existiert nicht.")
                                     .arg(QDir::toNativeSeparators(folder.filePath())));
    if (!folder.isDir())
        throw writeError(target, QStringLiteral("\"%1\" ist kein Ordner.")
                                     .arg(QDir::toNativeSeparators(folder.filePath())));
}

} // namespace

// A short write counts as a failure. The message carries only the device's error text, and
// saveFile adds the file name when it rewraps it.
void writeAll(QIODevice& out, const QByteArray& bytes) {
    if (out.write(bytes) != bytes.size())
        throw ExportError(QStringLiteral("Schreibfehler: %1").arg(out.errorString()));
}

void saveFile(const QString& target, const std::function<void(QIODevice&)>& write) {
    if (isSpecialFile(target)) {
        QFile device(target);
        // Unbuffered, so each write goes to the device at once and a device error shows up in
        // writeAll's count rather than later.
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw writeError(target, device.errorString());
        try {
            write(device);
        } catch (const ExportError& e) {
            // Only ExportError is rewrapped with the target name; any other exception, such as a
            // cancel, passes on unchanged.
            throw writeError(target, e.message());
        }
        // The flush and error check catch failures that the device reports only after the last
        // write.
        if (!device.flush() || device.error() != QFileDevice::NoError)
            throw writeError(target, device.errorString());
        return;
    }
    checkFolder(target);
    AtomicFile file(target);
    if (!file.open(QIODevice::WriteOnly)) throw writeError(target, file.errorString());
    try {
        write(file);
    } catch (const ExportError& e) {
        throw writeError(target, e.message());
    }
    // Commit is reached only when write returned normally; an exception above skips it.
    if (!file.commit()) throw writeError(target, file.errorString());
}

void saveFileByName(const QString& target,
                    const std::function<void(const QString& tempPath)>& write) {
    if (isSpecialFile(target)) {
        // A device cannot be renamed onto: write beside it in the temporary folder, then copy.
        QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/quandor-export-XXXXXX"));
        // The temporary file is opened once so that its unique name exists, then closed for the
        // writer to open by name; QTemporaryFile removes it when it goes out of scope.
        if (!temp.open()) throw writeError(target, temp.errorString());
        temp.close();
        write(temp.fileName());
        QFile in(temp.fileName());
        if (!in.open(QIODevice::ReadOnly)) throw writeError(target, in.errorString());
        // The finished temporary content is copied through saveFile, so the direct-device path and
        // its error messages apply.
        saveFile(target, [&](QIODevice& out) { writeAll(out, in.readAll()); });
        return;
    }
    checkFolder(target);
    AtomicFile file(target);
    if (!file.open(QIODevice::WriteOnly)) throw writeError(target, file.errorString());
    file.close(); // the writer opens the name itself; the lock on it stays ours
    try {
        write(file.fileName());
    } catch (const ExportError& e) {
        throw writeError(target, e.message());
    }
    if (!file.commit()) throw writeError(target, file.errorString());
}

} // namespace quandor::exporting
