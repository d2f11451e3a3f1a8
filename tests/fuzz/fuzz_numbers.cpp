// The run-time library's strict number and date readers, its format pictures (report files
// carry them) and the host-text decoding.
#include "fuzzinput.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/stringlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quandor;
    const QString text = DecodeHostText(fuzz::bytesOf(data, size));
    double d = 0;
    int i = 0;
    qint64 i64 = 0;
    TDateTime dt = 0;
    TryStrToFloat(text, d);
    TryStrToInt(text, i);
    TryStrToInt64(text, i64);
    TryStrToDateTime(text, dt);
    TryStrToDate(text, dt);
    TryStrToTime(text, dt);
    FormatFloat(text, 1234.5678);
    FormatFloat(text, -0.004);
    FormatDateTime(text, 45000.75);
    try {
        Format(text, {Variant(42), Variant(QStringLiteral("x")), Variant(2.5)});
    } catch (const Exception&) {
    }
    return 0;
}
