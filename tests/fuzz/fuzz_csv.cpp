// The in-memory table's CSV stream format: definitions, header and records from any bytes.
#include "fuzzinput.h"

#include "platform/data/csvformat.h"
#include "platform/data/memtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    TkbmMemTable table;
    TkbmCSVStreamFormat csv;
    try {
        table.LoadFromByteArray(fuzz::bytesOf(data, size), csv);
    } catch (const Exception&) {
    }
    // What was read (all of it or the rows before a bad line) must write out again.
    if (table.Active()) table.SaveToByteArray(csv);
    return 0;
}
