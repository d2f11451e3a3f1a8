#pragma once

// What the object inspector knows of report objects: their properties with a kind each (so
// it offers the fitting editor), the defaults that files leave out, the values of
// enumerations, and the events. Attributes an object carries that the catalogue does not
// know are offered as text, so nothing of a file is out of reach.

#include <QString>
#include <QStringList>
#include <vector>

namespace quandor {

class TfrxComponent;

enum class PropertyKind {
    Text,
    Lines,       // several lines ("SQL.Text", "Items.Text")
    MemoText,    // text with [expressions]
    Expression,  // one expression without brackets
    Length,      // pixels at 96 dpi, shown in the designer's unit
    Millimetres, // paper sizes and margins
    Number,      // a plain number (zoom, frame width)
    Integer,
    Bool,
    Enum,
    Color, // 0x00BBGGRR as a decimal number; negative: a system colour
    Font,  // the "Font.*" group
    FontName,
    FontSize,      // shown in points, stored as the negative pixel height ("Font.Height")
    FontStyle,     // bit mask: 1 bold, 2 italic, 4 underline, 8 strikeout
    DisplayFormat, // the "DisplayFormat.*" group
    FormatString,  // "DisplayFormat.FormatStr"
    DataSet,       // user name of a dataset
    DataField,     // field of the object's dataset
};

struct PropertyInfo {
    QString name; // attribute name ("Font.Height"); a group's prefix ("Font")
    PropertyKind kind = PropertyKind::Text;
    QString defaultValue; // what a file that does not write the attribute means
    QStringList values;   // identifiers of an enumeration
    QString parent;       // the group a member belongs to ("Font"), empty for top level
};

// The properties of an object in inspector order: what the catalogue knows for its class
// (group members after their group), then the attributes it carries beyond that.
std::vector<PropertyInfo> propertiesOf(const TfrxComponent& object);
// The events an object offers ("OnBeforePrint" ...), those it carries included.
QStringList eventsOf(const TfrxComponent& object);
// Adds a property to the catalogue entry of a class that other libraries bring (report data
// components); made once at program start.
void registerClassProperty(const QString& className, const PropertyInfo& property);
// Whether an attribute name is an event ("On" + capital letter).
bool isEventName(const QString& name);

// Units the designer measures lengths in.
enum class DesignUnits { Centimetres, Millimetres, Inches, Pixels };
QString unitSuffix(DesignUnits units); // " cm"
double pixelsPerUnit(DesignUnits units);

} // namespace quandor
