#pragma once

// The inspector's own editors, one per property kind.

#include "platform/report/designer/panels/propertyeditorregistry.h"

namespace quandor {

QWidget* createTypedEditor(const PropertyEditorContext& context, QWidget* parent);

// The text a row shows for a stored value ("2,5" for 94.48825 pixels in cm, "10 pt").
QString shownValue(const PropertyEditorContext& context);

// Stored forms of edited values, as report files write them.
QString lengthToStored(double shown, DesignUnits units, QChar decimalSeparator);
QString fontSizeToHeight(double points);
double heightToFontSize(const QString& height);

} // namespace quandor
