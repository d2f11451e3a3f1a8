// Cost of evaluating a parsed report expression against calling the same report functions
// directly through their dispatcher.

#include "platform/report/script/script.h"
#include "reportlib/functions.h"
#include "reportlib/registration.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

using namespace quandor;

namespace {

// Total wall time on the steady clock for f(0) to f(rounds - 1).
template <class F> double secondsFor(int rounds, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        f(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Cycles through 1000 values from 10.0 to 379.63; i = 1500 gives 500 and 10 + 185 = 195.0.
double xFor(int i) {
    return 10.0 + (i % 1000) * 0.37;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterReportFunctions();
    const int rounds = 200000;
    const QString mask = QStringLiteral("N010.2");

    // Parsed once, outside the timed loops, so only evaluation is measured.
    const ScriptExpression expression =
        ScriptExpression::parse(QStringLiteral("MaskText('N010.2', Runden(X * 1.19, 2))"));
    ScriptContext context;
    context.setVariable(QStringLiteral("X"), Variant(0.0));

    // both ways must agree before their times mean anything
    for (int i = 0; i < 1000; ++i) {
        context.setVariable(QStringLiteral("X"), Variant(xFor(i)));
        const QString viaScript = context.evaluate(expression).toString();
        // The direct path calls the same two functions by their upper-case names and feeds
        // RUNDEN's result into MASKTEXT with the same mask.
        const Variant rounded =
            DispatchFunction(QStringLiteral("RUNDEN"), VarArrayOf({xFor(i) * 1.19, 2}));
        const QString direct =
            DispatchFunction(QStringLiteral("MASKTEXT"), VarArrayOf({mask, rounded})).toString();
        if (viaScript != direct) {
            std::printf("mismatch for %g: %s <> %s\n", xFor(i), qPrintable(viaScript),
                        qPrintable(direct));
            return 1;
        }
    }

    volatile qsizetype sink = 0;
    const double direct = secondsFor(rounds, [&](int i) {
        const Variant rounded =
            DispatchFunction(QStringLiteral("RUNDEN"), VarArrayOf({xFor(i) * 1.19, 2}));
        sink = sink + DispatchFunction(QStringLiteral("MASKTEXT"), VarArrayOf({mask, rounded}))
                          .toString()
                          .size();
    });
    // Setting X is counted in every call, just as the direct loop counts building its argument
    // arrays.
    const double script = secondsFor(rounds, [&](int i) {
        context.setVariable(QStringLiteral("X"), Variant(xFor(i)));
        sink = sink + context.evaluate(expression).toString().size();
    });
    UnregisterReportFunctions();

    std::printf("direct_us_per_call: %.3f\n", direct / rounds * 1e6);
    std::printf("script_us_per_call: %.3f\n", script / rounds * 1e6);
    // Evaluation cost per call against direct dispatch; the target allows up to five times.
    std::printf("ratio: %.2f (target <= 5)\n", script / direct);
    return 0;
}
