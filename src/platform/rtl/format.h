#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/formatsettings.h"

#include <QString>

namespace quandor {

// Shortest general form with up to 15 significant digits, the decimal separator of the
// settings, no thousands separators ("0,1", "1E20", "-1,5E-10").
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());

// Reads an optionally signed decimal number with the settings' decimal separator and an
// optional exponent; leading and trailing blanks are allowed.
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs = FormatSettings());
double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings()); // EConvertError
bool TryStrToInt(const QString& text, int& value);
int StrToInt(const QString& text); // EConvertError
bool TryStrToInt64(const QString& text, qint64& value);

// Date, then a blank and the long time format; no time at midnight, no date when it is 0.
QString DateTimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings& fs = FormatSettings());

// Picture formats: "dd.mm.yyyy hh:nn:ss", "ddd", "mmmm", "am/pm", quoted text, "c", "t" ...
QString FormatDateTime(const QString& format, TDateTime value,
                       const TFormatSettings& fs = FormatSettings());

// "0", "#", ".", ",", "E+00", quoted text and up to three sections (positive;negative;zero).
QString FormatFloat(const QString& format, double value,
                    const TFormatSettings& fs = FormatSettings());

// Strict reading of a date, a time or both under the settings' short date format.
bool TryStrToDateTime(const QString& text, TDateTime& value,
                      const TFormatSettings& fs = FormatSettings());
TDateTime StrToDateTime(const QString& text, const TFormatSettings& fs = FormatSettings());
bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());
bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& fs = FormatSettings());

} // namespace quandor
