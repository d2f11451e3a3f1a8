#pragma once

// Bar codes encoded once while preparing, so that whoever draws a page only fills rectangles.

#include <QRectF>
#include <QString>
#include <vector>

namespace quandor {

struct BarcodeSymbol {
    std::vector<QRectF> modules; // dark bars and squares, in pixels inside the view
    QString humanText;           // the text printed under linear codes; empty when none
    double textHeight = 0;       // the strip at the bottom that holds it
    QString error;               // why nothing could be encoded (the view then prints a frame)
};

// The libzint symbology for a bar type name of report files ("bcCodeEAN13", "bcCodeQR"...);
// 0 when the name is unknown.
int barcodeSymbology(const QString& barType);
// Encodes the text and scales the modules into the view's size (linear codes fill its
// height, less the human-readable line when shown; 2D codes keep square modules).
BarcodeSymbol encodeBarcode(const QString& barType, const QString& text, double width,
                            double height, bool showText);

} // namespace quandor
