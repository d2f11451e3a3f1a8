#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <ostream>

// Readable failure messages for Qt texts and variants.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace quandor {
inline void PrintTo(const Variant& v, std::ostream* os) {
    *os << (v.isNullOrUnassigned() ? std::string("<null>") : v.toString().toStdString());
}
} // namespace quandor
