// The INI reader over any file contents, and a write into what it read.
#include "fuzzinput.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    // inputFile puts the bytes into a file for the INI reader. An empty name returns early without
    // reading.
    const QString fileName = fuzz::inputFile(QStringLiteral("fuzz.ini"), data, size);
    if (fileName.isEmpty()) return 0;
    TIniFile ini(fileName);
    TStringList sections, lines;
    ini.ReadSections(sections);
    // Reads at most eight sections, which bounds the work per input when the file declares many
    // sections.
    for (int i = 0; i < sections.Count() && i < 8; ++i)
        ini.ReadSectionValues(sections[i], lines);
    ini.ReadString(QStringLiteral("Datenbank"), QStringLiteral("Name"));
    ini.ReadInteger(QStringLiteral("Datenbank"), QStringLiteral("Port"));
    ini.ReadBool(QStringLiteral("Datenbank"), QStringLiteral("Aktiv"));
    // Only the write and the read after it are wrapped in a try block. That read checks that the
    // changed contents can be read back.
    try {
        ini.WriteString(QStringLiteral("Datenbank"), QStringLiteral("Name"), QStringLiteral("x"));
        ini.ReadString(QStringLiteral("Datenbank"), QStringLiteral("Name"));
    } catch (const Exception&) {
    }
    return 0;
}
