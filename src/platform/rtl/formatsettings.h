#pragma once

#include <QChar>
#include <QString>
#include <array>

namespace quandor {

// Process-wide number and date formats. They start German on every machine: the program is
// made for that locale, and "the locale" everywhere means these settings.
struct TFormatSettings {
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QChar DecimalSeparator = u',';
    QChar ThousandSeparator = u'.';
    QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    QString LongDateFormat = QStringLiteral("dd.mm.yyyy hh:nn:ss");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first, as DayOfWeek counts
    std::array<QString, 7> LongDayNames;

    static TFormatSettings German();
    static TFormatSettings US();
};

// The settings every conversion uses unless it is handed others.
TFormatSettings& FormatSettings();

// Swaps the process-wide settings for the lifetime of the guard (tests, US conversions).
class FormatSettingsScope {
  public:
    explicit FormatSettingsScope(const TFormatSettings& settings);
    ~FormatSettingsScope();
    FormatSettingsScope(const FormatSettingsScope&) = delete;
    FormatSettingsScope& operator=(const FormatSettingsScope&) = delete;

  private:
    TFormatSettings m_saved;
};

} // namespace quandor
