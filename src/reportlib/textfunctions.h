#pragma once

#include <QString>

namespace quandor {

// Rounds to nk decimals with a bias of 0.501 at the wanted scale, so that amounts stored a
// hair below a 5 (2.345 is 2.34499...) still go up. Gives 0 when the arithmetic fails.
double RoundDecimals(double value, int nk);

QString FillCharText(int count, const QString& code);
QString InsertText(const QString& part, const QString& text, int position);
QString DeleteText(const QString& text, int position, int count);
QString StrReplace(const QString& text, const QString& oldText, const QString& newText);
QString StrReplaceAll(const QString& text, const QString& oldText, const QString& newText);
int RPos(const QString& part, const QString& text);
QString TrimLeftText(const QString& text);
QString TrimRightText(const QString& text);
QString SpaceText(const QString& text, int gap);

// Amounts for forms: BgVal whole units, StVal and StSum with the decimal comma replaced by
// three blanks; BgVal and StVal leave zero and negative amounts blank.
QString BgVal(double value);
QString StVal(double value);
QString StSum(double value);

} // namespace quandor
