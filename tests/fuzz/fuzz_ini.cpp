// The INI reader over any file contents, and a write into what it read.
#include "fuzzinput.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    // Every call reads the file and a write syncs it: in memory when the system offers that.
    static const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                    ? QStringLiteral("/dev/shm")
                                    : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/quandor-fuzz-ini-XXXXXX"));
    const QString fileName = folder.filePath(QStringLiteral("fuzz.ini"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(fuzz::bytesOf(data, size));
    }
    TIniFile ini(fileName);
    TStringList sections, lines;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count() && i < 8; ++i)
        ini.ReadSectionValues(sections[i], lines);
    ini.ReadString(QStringLiteral("Datenbank"), QStringLiteral("Name"));
    ini.ReadInteger(QStringLiteral("Datenbank"), QStringLiteral("Port"));
    ini.ReadBool(QStringLiteral("Datenbank"), QStringLiteral("Aktiv"));
    try {
        ini.WriteString(QStringLiteral("Datenbank"), QStringLiteral("Name"), QStringLiteral("x"));
        ini.ReadString(QStringLiteral("Datenbank"), QStringLiteral("Name"));
    } catch (const Exception&) {
    }
    return 0;
}
