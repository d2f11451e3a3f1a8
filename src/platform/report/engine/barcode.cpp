/*
 * Turns a report's bar type name and text into libzint vector output, then scales the dark
 * rectangles into a view of the given width and height so drawing needs no further encoding. The
 * name table gives the symbology. A failed encode may be retried under a fallback, either as plain
 * Code 128 or with the text's last character dropped. Errors come back in the result's error field
 * and are never thrown. Linear codes stretch their bars to full height above an optional text
 * strip. 2D codes are scaled evenly and centred.
 */
#include "platform/report/engine/barcode.h"

#include <zint.h>

#include <QHash>
#include <memory>

namespace quandor {

// Keys are lowercase, so "bcCodeEAN13" matches "bccodeean13". Several names share one symbology,
// such as the Code 128 and EAN-128 variants.
int barcodeSymbology(const QString& barType) {
    static const QHash<QString, int> types = {
        {QStringLiteral("bccode_2_5_interleaved"), BARCODE_C25INTER},
        {QStringLiteral("bccode_2_5_industrial"), BARCODE_C25IND},
        {QStringLiteral("bccode_2_5_matrix"), BARCODE_C25STANDARD},
        {QStringLiteral("bccode39"), BARCODE_CODE39},
        {QStringLiteral("bccode39extended"), BARCODE_EXCODE39},
        {QStringLiteral("bccode128"), BARCODE_CODE128},
        {QStringLiteral("bccode128a"), BARCODE_CODE128},
        {QStringLiteral("bccode128b"), BARCODE_CODE128B},
        {QStringLiteral("bccode128c"), BARCODE_CODE128},
        {QStringLiteral("bccode93"), BARCODE_CODE93},
        {QStringLiteral("bccode93extended"), BARCODE_CODE93},
        {QStringLiteral("bccodemsi"), BARCODE_MSI_PLESSEY},
        {QStringLiteral("bccodepostnet"), BARCODE_POSTNET},
        {QStringLiteral("bccodecodabar"), BARCODE_CODABAR},
        {QStringLiteral("bccodeean8"), BARCODE_EANX},
        {QStringLiteral("bccodeean13"), BARCODE_EANX},
        {QStringLiteral("bccodeupc_a"), BARCODE_UPCA},
        {QStringLiteral("bccodeupc_e0"), BARCODE_UPCE},
        {QStringLiteral("bccodeupc_e1"), BARCODE_UPCE},
        {QStringLiteral("bccodeean128"), BARCODE_GS1_128},
        {QStringLiteral("bccodeean128a"), BARCODE_GS1_128},
        {QStringLiteral("bccodeean128b"), BARCODE_GS1_128},
        {QStringLiteral("bccodeean128c"), BARCODE_GS1_128},
        {QStringLiteral("bccodeqr"), BARCODE_QRCODE},
        {QStringLiteral("bccodedatamatrix"), BARCODE_DATAMATRIX},
        {QStringLiteral("bccodepdf417"), BARCODE_PDF417},
        {QStringLiteral("bccodeaztec"), BARCODE_AZTEC},
        {QStringLiteral("bccodemaxicode"), BARCODE_MAXICODE},
    };
    // Returns 0 for any unknown name, and callers treat 0 as "no such bar type".
    return types.value(barType.toLower(), 0);
}

namespace {

bool is2D(int symbology) {
    return symbology == BARCODE_QRCODE || symbology == BARCODE_DATAMATRIX ||
           symbology == BARCODE_PDF417 || symbology == BARCODE_AZTEC ||
           symbology == BARCODE_MAXICODE;
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// Sets the symbology, turns off libzint's own human-readable text and chooses the input mode.
// GS1-128 reads application identifiers in parentheses, and every other symbology reads the text
// as Unicode.
int encode(zint_symbol* symbol, int symbology, const QByteArray& data) {
    symbol->symbology = symbology;
    symbol->show_hrt = 0;
    symbol->input_mode = symbology == BARCODE_GS1_128 ? GS1_MODE | GS1PARENS_MODE : UNICODE_MODE;
    // Renders into symbol->vector with rotation 0. Return values below ZINT_ERROR are warnings,
    // and callers accept them.
    return ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<int>(data.size()), 0);
}

} // namespace

BarcodeSymbol encodeBarcode(const QString& barType, const QString& text, double width,
                            double height, bool showText) {
    BarcodeSymbol out;
    int symbology = barcodeSymbology(barType);
    if (!symbology) {
        out.error = QStringLiteral("Unbekannte Strichcodeart %1").arg(barType);
        return out;
    }
    if (text.isEmpty()) {
        out.error = QStringLiteral("Kein Text für den Strichcode");
        return out;
    }
    // The deleter frees each symbol, including the ones that reset replaces during a retry.
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    QByteArray data = text.toUtf8();
    int rc = encode(symbol.get(), symbology, data);
    // EAN-128 texts without application identifiers, EAN texts with a check digit of their own
    if (rc >= ZINT_ERROR && symbology == BARCODE_GS1_128) {
        // Switching the symbology also matters later: is2D and the EAN retry below see Code 128,
        // not GS1-128.
        symbology = BARCODE_CODE128;
        symbol.reset(ZBarcode_Create());
        rc = encode(symbol.get(), symbology, data);
    }
    if (rc >= ZINT_ERROR && (symbology == BARCODE_EANX || symbology == BARCODE_UPCA) &&
        data.size() > 7) {
        // Retries only texts longer than 7 characters, on a newly created symbol, without their
        // last character.
        data.chop(1);
        symbol.reset(ZBarcode_Create());
        rc = encode(symbol.get(), symbology, data);
    }
    // The error text comes from the last attempt's symbol, so it describes the fallback when one
    // ran.
    if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0) {
        out.error = QString::fromUtf8(symbol->errtxt);
        return out;
    }
    const zint_vector& v = *symbol->vector;
    const bool twoD = is2D(symbology);
    if (!twoD && showText) out.humanText = text;
    // The text strip is a third of the height, capped at 12. A height of 30 gives 10, and a height
    // of 60 gives 12.
    out.textHeight = out.humanText.isEmpty() ? 0 : std::min(height / 3, 12.0);
    const double textHeight = out.textHeight;
    // The scale factors map libzint's units onto the view. Linear codes scale each axis
    // independently.
    double sx = width / v.width;
    double sy = (height - textHeight) / v.height;
    double dx = 0, dy = 0;
    // 2D codes take the smaller factor and centre the result. Take a 25×25 symbol in a 100×50
    // view: sx = 4 and sy = 2, so both become 2. That gives dx = (100 − 50) / 2 = 25 and dy = 0.
    if (twoD) {
        sx = sy = std::min(sx, sy);
        dx = (width - v.width * sx) / 2;
        dy = (height - v.height * sy) / 2;
    }
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue; // only the dark modules
        // A linear bar always spans from the top down to the text strip, whatever height libzint
        // gave it.
        const double rh = twoD ? r->height * sy : (height - textHeight);
        const double ry = twoD ? dy + r->y * sy : 0;
        out.modules.emplace_back(dx + r->x * sx, ry, r->width * sx, rh);
    }
    return out;
}

} // namespace quandor
