// The catalogue's reader of a report file's root tag (author and description) over any file
// contents: it reads the file in growing pieces until the root tag ends.
#include "fuzzinput.h"

#include "platform/report/io/fr3xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    const QString fileName = fuzz::inputFile(QStringLiteral("fuzz.fr3"), data, size);
    if (fileName.isEmpty()) return 0;
    try {
        ReadReportRootInfo(fileName);
    } catch (const EReportError&) {
    }
    return 0;
}
