// Command files as the host writes them: decoded, cut into sections, the section values and
// document lines read (the clipboard's text has its own target).
#include "commandlistread.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    TStringList list;
    list.SetText(DecodeHostText(fuzz::bytesOf(data, size)));
    fuzz::readCommandList(list);
    return 0;
}
