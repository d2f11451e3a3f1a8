// The report file reader: XML, property stream, lists; what it reads is written back.
#include "fuzzinput.h"

#include "platform/report/io/reportfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    try {
        TfrxXMLDocument document;
        document.LoadFromBytes(fuzz::bytesOf(data, size), QStringLiteral("fuzz.fr3"));
        TfrxReport report;
        TfrxReportFile::read(report, std::move(document));
        TfrxReportFile::write(report).toBytes();
    } catch (const Exception&) {
    }
    return 0;
}
