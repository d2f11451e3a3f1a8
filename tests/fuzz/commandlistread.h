#pragma once
// What the command-list run reads of a list, for the command-file and clipboard targets.

#include "app/commandlist.h"
#include "platform/rtl/stringlist.h"

namespace quandor::fuzz {

inline void readCommandList(const TStringList& list) {
    for (const QStringList& section : SplitSections(list.lines())) {
        SectionHeading(section);
        SectionValue(section, QStringLiteral("Datenpfad"));
        for (const QString& line : section)
            if (IsBelegLine(line)) ParseBelegLine(line);
    }
}

} // namespace quandor::fuzz
