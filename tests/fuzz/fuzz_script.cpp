// The script language: the same text parsed as a program, a memo text and an expression.
#include "fuzzinput.h"

#include "platform/report/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    const QString text = fuzz::textOf(data, size);
    try {
        ScriptProgram::parse(text);
    } catch (const Exception&) {
    }
    try {
        MemoText::parse(text);
    } catch (const Exception&) {
    }
    try {
        ScriptExpression::parse(text);
    } catch (const Exception&) {
    }
    InlineFormat::parse(text);
    return 0;
}
