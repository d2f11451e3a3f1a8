/*
 * Builds the German and US presets of TFormatSettings and holds the single process-wide instance
 * that conversions fall back to. That instance starts as the German preset on first use.
 * FormatSettingsScope swaps it for a given set and puts the saved copy back when the guard ends,
 * so nested scopes must end in reverse order.
 */
#include "platform/rtl/formatsettings.h"

namespace quandor {

TFormatSettings TFormatSettings::German() {
    // The struct's default members already carry the German separators and date and time formats,
    // so only the names are filled here.
    TFormatSettings s;
    s.ShortMonthNames = {u"Jan"_qs, u"Feb"_qs, u"Mrz"_qs, u"Apr"_qs, u"Mai"_qs, u"Jun"_qs,
                         u"Jul"_qs, u"Aug"_qs, u"Sep"_qs, u"Okt"_qs, u"Nov"_qs, u"Dez"_qs};
    s.LongMonthNames = {u"Januar"_qs,    u"Februar"_qs, u"März"_qs,     u"April"_qs,
                        u"Mai"_qs,       u"Juni"_qs,    u"Juli"_qs,     u"August"_qs,
                        u"September"_qs, u"Oktober"_qs, u"November"_qs, u"Dezember"_qs};
    s.ShortDayNames = {u"So"_qs, u"Mo"_qs, u"Di"_qs, u"Mi"_qs, u"Do"_qs, u"Fr"_qs, u"Sa"_qs};
    s.LongDayNames = {u"Sonntag"_qs,    u"Montag"_qs,  u"Dienstag"_qs, u"Mittwoch"_qs,
                      u"Donnerstag"_qs, u"Freitag"_qs, u"Samstag"_qs};
    return s;
}

TFormatSettings TFormatSettings::US() {
    TFormatSettings s;
    // Every field the German defaults set is overwritten, along with the AM/PM strings the German
    // preset leaves empty.
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.ShortDateFormat = u"M/d/yyyy"_qs;
    s.LongDateFormat = u"dddd, MMMM d, yyyy"_qs;
    s.ShortTimeFormat = u"h:mm AMPM"_qs;
    s.LongTimeFormat = u"h:mm:ss AMPM"_qs;
    s.TimeAMString = u"AM"_qs;
    s.TimePMString = u"PM"_qs;
    s.ShortMonthNames = {u"Jan"_qs, u"Feb"_qs, u"Mar"_qs, u"Apr"_qs, u"May"_qs, u"Jun"_qs,
                         u"Jul"_qs, u"Aug"_qs, u"Sep"_qs, u"Oct"_qs, u"Nov"_qs, u"Dec"_qs};
    s.LongMonthNames = {u"January"_qs,   u"February"_qs, u"March"_qs,    u"April"_qs,
                        u"May"_qs,       u"June"_qs,     u"July"_qs,     u"August"_qs,
                        u"September"_qs, u"October"_qs,  u"November"_qs, u"December"_qs};
    s.ShortDayNames = {u"Sun"_qs, u"Mon"_qs, u"Tue"_qs, u"Wed"_qs, u"Thu"_qs, u"Fri"_qs, u"Sat"_qs};
    s.LongDayNames = {u"Sunday"_qs,   u"Monday"_qs, u"Tuesday"_qs, u"Wednesday"_qs,
                      u"Thursday"_qs, u"Friday"_qs, u"Saturday"_qs};
    return s;
}

TFormatSettings& FormatSettings() {
    // Initialised once, on the first call, and returned by reference, so assignments through it
    // change what every later conversion sees.
    static TFormatSettings settings = TFormatSettings::German();
    return settings;
}

// The copy in m_saved is taken before the assignment below replaces the settings.
FormatSettingsScope::FormatSettingsScope(const TFormatSettings& settings)
    : m_saved(FormatSettings()) {
    FormatSettings() = settings;
}

FormatSettingsScope::~FormatSettingsScope() {
    // Restores the whole saved copy, so any change made to the settings while the guard was alive
    // is discarded too.
    FormatSettings() = m_saved;
}

} // namespace quandor
