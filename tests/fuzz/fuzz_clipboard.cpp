// The host's clipboard text as the CLIPBOARD and OPEN modes read it: the text as lines, the
// single values of the modes and the command list it may hold.
#include "commandlistread.h"
#include "fuzzinput.h"

#include "platform/rtl/exception.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    // Clipboard text arrives as UTF-16, lone surrogates included: an odd first byte takes the
    // rest as UTF-16, an even one as UTF-8.
    QString text;
    if (size > 0 && (data[0] & 1)) {
        text.resize(static_cast<qsizetype>((size - 1) / 2));
        std::memcpy(text.data(), data + 1, static_cast<size_t>(text.size()) * 2);
    } else {
        text = fuzz::textOf(data, size);
    }
    TStringList list;
    try {
        ReadClipboardText(text, list);
    } catch (const Exception&) {
        return 0;
    }
    for (const char* name : {"ReportName", "Reportpfad", "Reportname", "Datenpfad", "DateiFilter"})
        list.Values(QString::fromLatin1(name));
    fuzz::readCommandList(list);
    return 0;
}
