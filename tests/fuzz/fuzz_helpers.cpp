// The shared helpers' lenient readers and splitters over any text.
#include "basis/helpers.h"
#include "fuzzinput.h"

#include "platform/rtl/exception.h"

// Every result is discarded, so the target looks only for crashes, hangs and sanitizer reports on
// the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    const QString text = fuzz::textOf(data, size);
    LeadingInt(text);
    LeadingFloatLocal(text);
    LooseDateTime(text);
    TStringList list;
    // One list is reused across all four splits, which also exercises clearing the previous
    // split's items.
    SplitText(text, list, u';', false);
    SplitText(text, list, u',', true);
    SplitQuoted(text, u'|', list, true);
    SplitQuoted(text, u';', list, false);
    // Item 3 is asked for, since the split examples show that an index past the end is a case the
    // helper handles.
    TextItem(text, 3, u';', true);
    TextAfter(text, u'=');
    TextBefore(text, u'=');
    ValueOfName(text, QStringLiteral("Reportpfad"));
    IncrementText(text);
    return 0;
}
