#pragma once

// Calls of the report functions with their expected results; the direct dispatch test and
// the script test run the same rows.

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variant.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace quandor::testing {

enum class Loc { German, US };

struct Call {
    Loc loc;
    QString name; // as the engine hands it over (upper case, but BgVal/StVal/StSum as written)
    std::vector<Variant> args;
    Variant expected;
};

struct FailingCall {
    Loc loc;
    QString name;
    std::vector<Variant> args;
    QString message;
};

inline Variant Dt(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
    const TDateTime date = EncodeDate(y, m, d);
    const TDateTime time = EncodeTime(hh, mm, ss, 0);
    return Variant::fromDateTime(date >= 0 ? date + time : date - time);
}

inline TFormatSettings Settings(Loc loc) {
    return loc == Loc::US ? TFormatSettings::US() : TFormatSettings::German();
}

// Two-digit years and dates without a year are read against this day.
inline QDateTime FixedNow() {
    return QDateTime(QDate(2026, 6, 15), QTime(10, 0));
}

const std::vector<Call>& FunctionCalls();
const std::vector<FailingCall>& FailingCalls();

// Script text of a call: Runden(2.345, 2), MaskText('S5', Null).
QString CallExpression(const QString& name, const std::vector<Variant>& args);

} // namespace quandor::testing
