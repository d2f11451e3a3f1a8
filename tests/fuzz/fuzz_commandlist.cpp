// Command lists as a file or the clipboard hands them over: decoded, cut into sections, the
// section values and document lines read.
#include "app/commandlist.h"
#include "basis/helpers.h"
#include "fuzzinput.h"

#include "platform/rtl/stringlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    TStringList list;
    list.SetText(DecodeHostText(fuzz::bytesOf(data, size)));
    for (const QStringList& section : SplitSections(list.lines())) {
        SectionHeading(section);
        SectionValue(section, QStringLiteral("Datenpfad"));
        for (const QString& line : section)
            if (IsBelegLine(line)) ParseBelegLine(line);
    }
    // The OPEN and MATCHCODE modes read single values of the clipboard text.
    ValueOfName(list.Text(), QStringLiteral("Reportpfad"));
    return 0;
}
