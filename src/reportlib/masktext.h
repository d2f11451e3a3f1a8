#pragma once

#include "platform/rtl/variant.h"

#include <QString>
#include <array>

namespace quandor {

// German digit words for amounts written out on cheques, indexed by digit.
extern const std::array<QString, 10> DigitWords;

// Item i (from 0) of a comma- and blank-delimited text with double-quoted items; "" when
// there are not that many.
QString DelimitedItem(const QString& text, int index);

// The mask language of printed forms: one letter selects the operation (S width, F/N fixed
// point, O hundredths, W amount in words, D date, T time ...), numbers follow.
QString ApplyMask(const QString& mask, const QString& value);

// Null mask and Null value read as the empty text.
QString MaskText(const Variant& mask, const Variant& value);

} // namespace quandor
