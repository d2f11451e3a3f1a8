#pragma once

#include <QDateTime>
#include <QString>

namespace quandor {

// Days since 1899-12-30; the time of day is the fraction. Negative values count back from
// that day with a positive fraction, as the original run time does.
using TDateTime = double;

inline constexpr TDateTime DateDelta = 693594; // days from 0001-01-01 to 1899-12-30
inline constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int msec);

// Raise EConvertError "Ungültiges Argument zum Codieren des Datums" (or "...der Zeit").
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Values that are no date (NaN, infinite, far beyond year 9999) decode as 0/0/0, midnight.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
int DayOfWeek(TDateTime value); // 1 = Sunday ... 7 = Saturday
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
TDateTime IncMonth(TDateTime value, int months = 1);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Overridable clock so that tests can fix "today" (two-digit years, age functions).
void SetClockForTesting(const QDateTime& fixed); // invalid QDateTime restores the real clock

TDateTime FromQDateTime(const QDateTime& dt);
QDateTime ToQDateTime(TDateTime value);

} // namespace quandor
