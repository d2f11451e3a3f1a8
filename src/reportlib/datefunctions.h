#pragma once

#include "platform/rtl/datetime.h"

#include <QString>

namespace quandor {

class TStringList;

enum class TDateOrder { MDY, DMY, YMD }; // month-day-year, day-month-year, year-month-day

// The first of D, M, Y or E in a date format decides; none of them means month-day-year.
TDateOrder DateOrder(const QString& dateFormat);

// Lenient readers shared by the date functions and the date and time masks: they pick the
// digit groups out of a date or time text as typed on forms and give 0 for anything unusable.
// Two-digit years fall into the hundred years that begin 50 years before the current one.
TDateTime ParseDateTimeText(const QString& text);
TDateTime ParseTimeText(const QString& text);

TDateTime IncDayValue(TDateTime value, int days);
TDateTime IncMonthValue(TDateTime value, int months);
TDateTime IncYearValue(TDateTime value, int years); // no cutting: 29 February can fail
TDateTime ReplaceTimeValue(TDateTime value, TDateTime newTime);
TDateTime ReplaceDateValue(TDateTime value, TDateTime newDate);

// 1 is Sunday for the day names, 1 is January for the month names; others give "".
QString ShortDayName(int number);
QString LongDayName(int number);
QString ShortMonthName(int number);
QString LongMonthName(int number);

// The name=value list that System() reads; not owned. At program start it is the system
// values of the environment object; none attached means System() answers "".
extern const TStringList* SystemValues;
QString SystemValue(const QString& name);

} // namespace quandor
