#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"

#include <QString>

namespace quandor {

// Reads a decimal number written with a point; a comma where the reading stops is taken as
// the decimal separator once, and whatever still cannot be read ends the number. Never fails:
// '12,5' -> 12.5, '1.234,56' -> 1.234, '3,5 kg' -> 3.5, 'kg' -> 0.
double LeadingFloat(const QString& text);

// Texts the functions build (fill, padding, gaps) are capped: a width typed by mistake in a
// report must end in an error, not in a process that runs out of memory.
inline constexpr qint64 MaxResultLength = 1 << 20;
void CheckResultLength(qint64 length); // raises "Zu wenig Arbeitsspeicher" beyond the cap

// Argument conversions of the report functions. Each raises the run time's conversion error
// for values it cannot handle (a Null above all), which the dispatcher reports.
namespace arg {

const Variant& At(const Variant& args, int index);
QString Text(const Variant& value);       // the ordinary variant-to-text conversion
int Integer(const Variant& value);        // LeadingInt of the text form
double Float(const Variant& value);       // LeadingFloat of the text form
double Number(const Variant& value);      // numeric conversion, text read in the locale
int Whole(const Variant& value);          // numeric conversion to a 32-bit integer
bool Truth(const Variant& value);         // numbers are true when not zero
TDateTime DateText(const Variant& value); // ParseDateTimeText of the text form

} // namespace arg

} // namespace quandor
