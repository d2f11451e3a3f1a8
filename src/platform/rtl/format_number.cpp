#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace quandor {

QString FloatToStr(double value, const TFormatSettings& fs) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15E", value); // d.dddddddddddddddE+xxx
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'E');
    QString mant = s.left(e);
    int exp = s.mid(e + 1).toInt();
    const bool neg = mant.startsWith(u'-');
    if (neg) mant.remove(0, 1);
    QString digits = mant.left(1) + mant.mid(2);
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    QString out;
    if (exp >= 15 || exp < -5) {
        out = digits.left(1);
        if (digits.size() > 1) out += fs.DecimalSeparator + digits.mid(1);
        out += u'E';
        if (exp < 0) out += u'-';
        out += QString::number(std::abs(exp));
    } else if (exp >= 0) {
        if (digits.size() <= exp + 1) {
            out = digits + QString(exp + 1 - digits.size(), u'0');
        } else {
            out = digits.left(exp + 1) + fs.DecimalSeparator + digits.mid(exp + 1);
        }
    } else {
        out = QStringLiteral("0") + fs.DecimalSeparator + QString(-exp - 1, u'0') + digits;
    }
    return neg ? u'-' + out : out;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& fs) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    QByteArray ascii;
    ascii.reserve(t.size());
    qsizetype i = 0;
    auto digits = [&] {
        qsizetype start = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ascii += static_cast<char>(t[i++].unicode());
        return i - start;
    };
    if (t[i] == u'+' || t[i] == u'-') ascii += static_cast<char>(t[i++].unicode());
    qsizetype n = digits();
    if (i < t.size() && t[i] == fs.DecimalSeparator) {
        ascii += '.';
        ++i;
        n += digits();
    }
    if (n == 0) return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ascii += static_cast<char>(t[i++].unicode());
        if (digits() == 0) return false;
    }
    if (i != t.size()) return false;
    bool ok = false;
    const double d = ascii.toDouble(&ok);
    if (!ok && !std::isinf(d)) return false;
    value = d;
    return std::isfinite(d);
}

double StrToFloat(const QString& text, const TFormatSettings& fs) {
    double d = 0;
    if (!TryStrToFloat(text, d, fs))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
    return d;
}

bool TryStrToInt64(const QString& text, qint64& value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool neg = false;
    if (t[0] == u'+' || t[0] == u'-') {
        neg = t[0] == u'-';
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith(u'x', Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 1);
    }
    if (t.isEmpty()) return false;
    bool ok = false;
    const quint64 u = t.toULongLong(&ok, base);
    if (!ok || t.startsWith(u'+') || t.startsWith(u'-')) return false;
    if (neg) {
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()) + 1) return false;
        value = static_cast<qint64>(0 - u);
    } else {
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max())) return false;
        value = static_cast<qint64>(u);
    }
    return true;
}

bool TryStrToInt(const QString& text, int& value) {
    qint64 v = 0;
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const QString& text) {
    int v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
    return v;
}

} // namespace quandor
