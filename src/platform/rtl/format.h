#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <vector>

namespace quandor {

// Shortest general form with up to 15 significant digits, the decimal separator of the
// settings, no thousands separators ("0,1", "1E20", "-1,5E-10").
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());
// The same with another number of significant digits (1..18).
QString FloatToStrGeneral(double value, int precision,
                          const TFormatSettings& fs = FormatSettings());

// Reads an optionally signed decimal number with the settings' decimal separator and an
// optional exponent; leading and trailing blanks are allowed.
bool TryStrToFloat(const QString& text, double& value,
                   const TFormatSettings& fs = FormatSettings());
double StrToFloat(const QString& text,
                  const TFormatSettings& fs = FormatSettings()); // EConvertError
// Integer texts of the original run time: "$1F", "0x1F" and "x1F" are hexadecimal.
// ReadRadixPrefix skips such a prefix at i and gives the base; DigitValue is -1 for a non-digit.
int ReadRadixPrefix(QStringView text, qsizetype& i);
int DigitValue(QChar c, int base);
bool TryStrToInt(const QString& text, int& value);
int StrToInt(const QString& text); // EConvertError
bool TryStrToInt64(const QString& text, qint64& value);

// Short date, then a blank and the long time format unless the time is midnight ("c").
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());

// Picture formats: "dd.mm.yyyy hh:nn:ss", "ddd", "mmmm", "am/pm", quoted text, "c", "t" ...
QString FormatDateTime(const QString& format, TDateTime value,
                       const TFormatSettings& fs = FormatSettings());

// Number pictures: "0" (digit always shown), "#" (digit when significant), "." (decimal
// separator of the settings), "," left of the point (thousands separators), "E+00"/"E-00"/"e+0"
// (exponent), '...' and "..." (text), up to three sections positive;negative;zero. An empty
// negative section means the positive one with a minus; the zero section serves values that
// round to zero. Halves round away from zero at 15 significant digits; a value that rounds to
// zero never shows a minus. An empty picture gives FloatToStr.
QString FormatFloat(const QString& format, double value,
                    const TFormatSettings& fs = FormatSettings());

// Strict reading of a date, a time or both under the settings' short date format: day,
// month and year in the order of that format with the date separator (two numbers: this
// year; two-digit years within 50 years of today), then after a blank a time with the time
// separator and an optional am/pm marker. Anything else fails; a failure leaves value alone.
bool TryStrToDateTime(const QString& text, TDateTime& value,
                      const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs = FormatSettings());
bool TryStrToDate(const QString& text, TDateTime& value,
                  const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const QString& text, TDateTime& value,
                  const TFormatSettings& fs = FormatSettings());

// Text with placeholders: %[index:][-][width][.precision]type, type one of d u x e f g n m s
// (any case), "*" taking width or precision from the arguments, "%%" for a percent sign.
// A placeholder without argument or with an argument of the wrong kind raises EFormatError;
// surplus arguments are ignored.
QString Format(const QString& format, const std::vector<Variant>& args,
               const TFormatSettings& fs = FormatSettings());
QString Format(const QString& format, std::initializer_list<Variant> args,
               const TFormatSettings& fs = FormatSettings());

} // namespace quandor
