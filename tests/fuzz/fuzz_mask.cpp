// The masks of printed forms: first line the mask, the rest the value.
#include "fuzzinput.h"

#include "reportlib/masktext.h"

#include "platform/rtl/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    const auto [mask, value] = fuzz::twoTexts(fuzz::textOf(data, size));
    try {
        ApplyMask(mask, value);
    } catch (const Exception&) {
    }
    DelimitedItem(mask, 0);
    DelimitedItem(value, 2);
    return 0;
}
