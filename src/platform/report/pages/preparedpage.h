#pragma once

#include <QByteArray>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>
#include <vector>

// Prepared pages: what a report run produced, as plain values. A screen, a printer, a PDF
// writer and the exports each draw or read them without knowing the engine. Positions are
// page-absolute report units (pixels at 96 dpi, 1 mm = 96 / 25.4); paper and margins in mm.
// Colours are QRgb with alpha; alpha 0 means "none" (no fill, no line).
namespace quandor::pages {

constexpr QRgb kNoColor = 0;

// A resolved font: the engine has applied parent fonts and styles.
struct Font {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false, italic = false, underline = false, strikeout = false;
    bool operator==(const Font&) const = default;
};

enum class PenStyle : std::uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Double };

struct Pen {
    double width = 1; // report units
    QRgb color = 0xFF000000;
    PenStyle style = PenStyle::Solid;
    bool operator==(const Pen&) const = default;
};

// The frame lines around an object (sides as in report files: 1 left, 2 right, 4 top,
// 8 bottom) and an optional drop shadow to the right and below.
struct Frame {
    enum Side : std::uint8_t { Left = 1, Right = 2, Top = 4, Bottom = 8, All = 15 };
    std::uint8_t sides = 0;
    Pen pen;
    double shadowWidth = 0; // 0: no shadow
    QRgb shadowColor = 0xFF000000;
    bool operator==(const Frame&) const = default;
};

enum class GradientStyle : std::uint8_t {
    None,        // plain colour
    Horizontal,  // from left to right
    Vertical,    // from top to bottom
    Elliptic,    // from the centre outwards, elliptic
    Rectangle,   // from the centre outwards, rectangular
    VertCenter,  // end colour in the middle row
    HorizCenter, // end colour in the middle column
};

struct Fill {
    QRgb color = kNoColor; // start colour of a gradient
    QRgb endColor = kNoColor;
    GradientStyle gradient = GradientStyle::None;
    bool operator==(const Fill&) const = default;
};

// Where a primitive came from: the design object and the band that printed it (the
// designer, the outline and the preview's search use it). Empty for engine-made parts.
struct Source {
    QString object;
    QString band;
    bool operator==(const Source&) const = default;
};

enum class HAlign : std::uint8_t { Left, Right, Center, Block };

// Where a text prints the page count while the count is not yet known (a report prepared in
// one pass): the prepared report puts the count in before it hands the page out.
constexpr char16_t kPageCountMark = 0xE000;
enum class VAlign : std::uint8_t { Top, Bottom, Center };

// Text with its line breaks already made: `lines` are drawn one below the other.
struct Text {
    QRectF rect;
    QStringList lines;
    Font font;
    QRgb color = 0xFF000000;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    int rotation = 0; // degrees counter-clockwise
    bool wordWrap = true;
    bool htmlTags = false;  // lines hold simple <b>, <i>, <u>, <font ...> tags
    bool pageCount = false; // lines hold kPageCountMark where the page count goes
    Frame frame;
    Fill fill;
    QMarginsF padding;      // between the rectangle and the text
    double lineSpacing = 0; // extra space between lines
    Source source;
    bool operator==(const Text&) const = default;
};

// A line between two points (a design line's diagonal flag is already resolved into them).
struct Line {
    QLineF line;
    Pen pen;
    Source source;
    bool operator==(const Line&) const = default;
};

enum class ShapeKind : std::uint8_t {
    Rectangle,
    RoundRectangle,
    Ellipse,
    Triangle,  // apex at the top centre
    Diamond,   // corners at the middle of each side
    Diagonal1, // from bottom left to top right
    Diagonal2, // from top left to bottom right
};

struct Shape {
    QRectF rect;
    ShapeKind kind = ShapeKind::Rectangle;
    Pen pen;
    Fill fill;
    double curve = 0; // corner radius of a rounded rectangle
    Source source;
    bool operator==(const Shape&) const = default;
};

// An image as encoded file bytes (PNG, JPEG, BMP, ...), placed in its rectangle.
struct Picture {
    QRectF rect;
    QByteArray image;
    bool stretch = true;     // scale to the rectangle, otherwise drawn at its own size
    bool keepAspect = false; // when stretched: keep the proportions
    bool center = false;     // centre in the rectangle
    Frame frame;
    Fill fill;
    Source source;
    bool operator==(const Picture&) const = default;
};

// A bar code as vector modules: the bars (or 2-D modules) as filled rectangles, plus the
// human-readable text drawn centred in `textRect` (empty when it is not shown).
struct Barcode {
    QRectF rect;
    std::vector<QRectF> modules;
    QRgb color = 0xFF000000;
    QString text;
    QRectF textRect;
    Font font;
    Frame frame;
    Fill fill;
    Source source;
    bool operator==(const Barcode&) const = default;
};

enum class CheckMark : std::uint8_t { None, Check, Cross, LineCross, Plus, Minus };

struct CheckBox {
    QRectF rect;
    bool checked = false;
    CheckMark mark = CheckMark::None; // what to draw, resolved from the checked state
    QRgb color = 0xFF000000;
    Frame frame;
    Fill fill;
    Source source;
    bool operator==(const CheckBox&) const = default;
};

// An object the program cannot draw (chart, plug-in class): a framed box naming it.
struct Placeholder {
    QRectF rect;
    QString className;
    Source source; // source.object is the object's name
    bool operator==(const Placeholder&) const = default;
};

// One primitive. Renderers switch on index() (see ItemKind) or use std::visit.
using Item = std::variant<Text, Line, Shape, Picture, Barcode, CheckBox, Placeholder>;
enum class ItemKind : std::uint8_t { Text, Line, Shape, Picture, Barcode, CheckBox, Placeholder };
inline ItemKind kindOf(const Item& item) {
    return static_cast<ItemKind>(item.index());
}

enum class Orientation : std::uint8_t { Portrait, Landscape };

struct Page {
    double paperWidth = 210, paperHeight = 297; // mm, already oriented
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // mm
    int paperSize = 9;                 // Windows paper code (9 = A4, 256 = custom)
    int number = 1;                    // the page number printed on it
    int total = 1;                     // the page count printed with it
    QString designPage;                // name of the report page it was made from
    std::vector<Item> items;           // in drawing order
    bool operator==(const Page&) const = default;
};

// Puts the page's `total` into its texts where they print the page count; false when no
// text waited for it.
bool fillPageCount(Page& page);

// Paper size in report units.
inline double mmToUnits(double mm) {
    return mm * 96.0 / 25.4;
}

} // namespace quandor::pages
