// The script language: the same text parsed as a program, a memo text and an expression, and
// each that parses run with a small step limit (so endless loops end quickly): the main
// block, every routine without arguments, the memo text and the expression.
#include "fuzzinput.h"

#include "platform/report/script/script.h"

namespace {

constexpr qint64 kSteps = 20'000;

template <class F> void attempt(F&& f) {
    try {
        f();
    } catch (const quandor::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    const QString text = fuzz::textOf(data, size);
    ScriptContext context;
    context.setStepLimit(kSteps);
    attempt([&] {
        const ScriptProgram program = ScriptProgram::parse(text);
        attempt([&] { context.setProgram(program); });
        attempt([&] { context.runMain(); });
        for (const QString& name : program.routineNames())
            attempt([&] { context.call(name); });
    });
    attempt([&] { context.evaluate(MemoText::parse(text)); });
    attempt([&] { context.evaluate(ScriptExpression::parse(text)); });
    InlineFormat::parse(text);
    return 0;
}
